/*
 * Runs the board's SQL on one SQLite file. A query looks up or prepares its statement by the SQL
 * text, binds the parameters by name, steps through all the rows and returns them as text. Errors
 * from preparing, binding and stepping meet in fail, which separates a database that is
 * unavailable from a statement that is wrong and marks the connection broken in the first case.
 * The handle is opened without SQLite's own mutex, so only one thread may use a connection at a
 * time.
 */
#include <sqlite3.h>

#include <map>

#include "board/database.h"

namespace {

// BEGIN IMMEDIATE takes the write lock at the start, so a transaction that reads first and writes
// later cannot lose the lock to another writer in between.
constexpr SqlDialect SqliteDialect{"INTEGER PRIMARY KEY", "BEGIN IMMEDIATE", "", ""};

// Codes that say the file cannot be written or read now, rather than that a statement is wrong.
bool isUnavailable(int code) {
    // The low byte holds the primary code and the higher bits refine it: 266, a failed read, is
    // 0x10A and reduces to 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

class SqliteConnection final : public Connection {
  public:
    explicit SqliteConnection(const std::string& path) {
        const int code = sqlite3_open_v2(
            path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        // SQLite usually supplies a handle even when opening fails. It must be closed here,
        // because the destructor does not run after a constructor throws, and the message must be
        // copied first because it belongs to the handle.
        if (code != SQLITE_OK) {
            const std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
            sqlite3_close(db);
            db = nullptr;
            throw StoreUnavailable(path + ": " + why);
        }
        sqlite3_busy_timeout(db, 5000);
        // WAL lets readers go on while a run is written; FULL makes every commit durable before
        // the 202 goes out.
        query("PRAGMA journal_mode=WAL", {});
        query("PRAGMA synchronous=FULL", {});
        // SQLite needs this on each connection; without it the REFERENCES clauses may not be
        // enforced.
        query("PRAGMA foreign_keys=ON", {});
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() override {
        // Statements go first, since sqlite3_close refuses to close a handle that still has any.
        for (auto& [sql, statement] : statements) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }

    const SqlDialect& dialect() const override { return SqliteDialect; }
    bool healthy() const override { return !broken; }

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = prepared(sql);
        // An earlier query that failed may have left this cached statement partway through, and
        // SQLite rejects new bindings until it is reset. Clearing them makes any parameter not
        // given now NULL instead of its last value.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (size_t i = 0; i < params.size(); ++i) {
            // Appended, not "$" + ...: g++ 12 at -O2 misreads that concatenation (-Wrestrict).
            std::string key(1, '$');
            key += std::to_string(i + 1);
            bind(statement, key, params[i]);
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int code = sqlite3_step(statement);
            if (code == SQLITE_DONE) {
                break;
            }
            if (code != SQLITE_ROW) {
                fail(code);
            }
            rows.push_back(rowOf(statement));
        }
        // Ends the statement's read at once, so that a cached statement does not hold a lock or an
        // old snapshot.
        sqlite3_reset(statement);
        return rows;
    }

  private:
    // The cache is keyed by the full text and is not trimmed, so values belong in parameters and
    // not in the SQL. A statement that fails to prepare is not stored.
    sqlite3_stmt* prepared(const std::string& sql) {
        auto found = statements.find(sql);
        if (found != statements.end()) {
            return found->second;
        }
        sqlite3_stmt* statement = nullptr;
        const int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        if (code != SQLITE_OK) {
            fail(code);
        }
        statements.emplace(sql, statement);
        return statement;
    }

    void bind(sqlite3_stmt* statement, const std::string& name, const SqlValue& value) {
        // SQLite treats $1 as a name and numbers parameters by first appearance. In "SET
        // lease_until = $2, worker = $3 ... WHERE run = $1" the name $1 has index 3, so binding by
        // position would mix up the values.
        const int index = sqlite3_bind_parameter_index(statement, name.c_str());
        if (index == 0) {
            return; // the statement does not use this one
        }
        int code = SQLITE_OK;
        if (const auto* number = std::get_if<int64_t>(&value)) {
            code = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive
            // the call.
            code = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                     SQLITE_TRANSIENT);
        } else {
            code = sqlite3_bind_null(statement, index);
        }
        if (code != SQLITE_OK) {
            fail(code);
        }
    }

    static SqlRow rowOf(sqlite3_stmt* statement) {
        SqlRow row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            // Tested before the text is fetched, because fetching may convert the value. NULL
            // becomes an empty optional, distinct from empty text.
            if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                row.emplace_back();
                continue;
            }
            // The text has to be fetched before its size: an integer column is converted to text
            // here, and the byte count then describes that text.
            const auto* text = sqlite3_column_text(statement, c);
            const int bytes = sqlite3_column_bytes(statement, c);
            row.emplace_back(
                std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)));
        }
        return row;
    }

    // Once set, broken is never cleared, so healthy() stays false and migrate does not attempt a
    // ROLLBACK on this connection.
    [[noreturn]] void fail(int code) {
        const std::string why = std::string("sqlite: ") + sqlite3_errmsg(db);
        if (isUnavailable(code)) {
            broken = true;
            throw StoreUnavailable(why);
        }
        throw std::runtime_error(why);
    }

    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
    bool broken = false;
};

} // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}
