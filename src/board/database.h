// One connection to the board's database, SQLite or PostgreSQL, behind the few calls the store
// makes: statements with $1, $2, ... parameters, rows of text, transactions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The database cannot be reached or cannot take a write (gone, restarting, disk full, busy):
// the request fails with 503 and the connection is dropped, so the next one starts afresh.
class StoreUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

// Where the two kinds differ in what they are told.
struct SqlDialect {
    const char* identity;      // the column type of a generated primary key
    const char* beginWrite;    // starts a transaction that will write
    const char* lockForClaim;  // appended to the query that picks a job
    const char* migrationLock; // run first in the migration's transaction, or empty
};

class Connection {
  public:
    virtual ~Connection() = default;
    virtual const SqlDialect& dialect() const = 0;
    // Runs one statement; the rows it returns, each column as text or null.
    virtual std::vector<SqlRow> query(const std::string& sql,
                                      const std::vector<SqlValue>& params = {}) = 0;
    // Whether the connection can still be used after a StoreUnavailable.
    virtual bool healthy() const = 0;
};

std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgres(const std::string& url);
// A libpq URL ("postgresql://..." or "postgres://...") names PostgreSQL, anything else a file.
bool namesPostgres(const std::string& location);

// Reads a column known to hold an integer.
int64_t integerOf(const std::optional<std::string>& column);
