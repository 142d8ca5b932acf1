/*
 * Brings a database up to the newest table layout by running numbered lists of SQL statements in
 * order. Each pass of the loop in migrate opens a write transaction, reads the recorded version,
 * runs the one list at that index with the dialect's key type filled in, records the next version
 * and commits. A process stopped halfway therefore resumes at the first list that was not
 * committed. The version is read again inside every transaction, so processes that open the same
 * database together do not apply a list twice.
 */
#include "board/schema.h"

#include <string>
#include <vector>

namespace {

// {ID} stands for the dialect's generated primary key. Times are microseconds since 1970.
// bests holds each player's best verified run on each stage, kept as runs are verified or
// hidden, so that a board page is one index range.
const std::vector<std::vector<std::string>> Migrations = {
    {
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): long statements span lines
        "CREATE TABLE players (id {ID}, name TEXT NOT NULL, token_hash TEXT NOT NULL, "
        "banned INTEGER NOT NULL DEFAULT 0, created BIGINT NOT NULL)",
        "CREATE TABLE runs (id {ID}, player BIGINT NOT NULL REFERENCES players (id), "
        "stage INTEGER NOT NULL, claimed BIGINT NOT NULL, recording TEXT NOT NULL, "
        "pref_table TEXT, state TEXT NOT NULL DEFAULT 'pending', score BIGINT, frames BIGINT, "
        "reason TEXT, submitted BIGINT NOT NULL, verified BIGINT, verifier TEXT, "
        "hidden INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX runs_by_player ON runs (player, stage)",
        "CREATE TABLE jobs (run BIGINT PRIMARY KEY REFERENCES runs (id), "
        "lease_until BIGINT NOT NULL DEFAULT 0, worker TEXT, attempts INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX jobs_by_lease ON jobs (lease_until, run)",
        "CREATE TABLE bests (stage INTEGER NOT NULL, player BIGINT NOT NULL REFERENCES players "
        "(id), "
        "run BIGINT NOT NULL REFERENCES runs (id), score BIGINT NOT NULL, frames BIGINT NOT NULL, "
        "verified BIGINT NOT NULL, PRIMARY KEY (stage, player))",
        "CREATE INDEX bests_by_rank ON bests (stage, score DESC, verified, run)",
        "CREATE INDEX bests_by_player ON bests (player, stage)",
    },
};

// Each search starts again from the front, so the dialect's text must not contain the mark itself
// or the loop would not end. With SQLite "id {ID}, name" becomes "id INTEGER PRIMARY KEY, name".
std::string withDialect(std::string sql, const SqlDialect& dialect) {
    const std::string mark = "{ID}";
    for (size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark)) {
        sql.replace(at, mark.size(), dialect.identity);
    }
    return sql;
}

// No row means the version table has only just been made, which counts as version 0.
int currentVersion(Connection& connection) {
    const auto rows = connection.query("SELECT version FROM schema_version");
    return rows.empty() ? 0 : static_cast<int>(integerOf(rows[0][0])); // a small count
}

} // namespace

int schemaVersion() {
    return static_cast<int>(Migrations.size());
}

void migrate(Connection& connection) {
    for (;;) {
        connection.query(connection.dialect().beginWrite);
        try {
            if (*connection.dialect().migrationLock != '\0') {
                connection.query(connection.dialect().migrationLock);
            }
            connection.query(
                "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            const int version = currentVersion(connection);
            // The throw passes through the handler below, so a version table created in this pass
            // is rolled back too.
            if (version > schemaVersion()) {
                throw std::runtime_error("the database is of a newer board (schema " +
                                         std::to_string(version) + ")");
            }
            // Also the normal way out after work: a new database applies list 0 and records 1,
            // then comes round again and finds nothing left.
            if (version == schemaVersion()) {
                connection.query("COMMIT");
                return;
            }
            // The stored version is the number of lists applied and so the index of the next one.
            // Lists may be appended, but moving or editing one would leave existing databases
            // different from new ones.
            for (const std::string& statement : Migrations[static_cast<size_t>(version)]) {
                connection.query(withDialect(statement, connection.dialect()));
            }
            connection.query(version == 0 ? "INSERT INTO schema_version (version) VALUES ($1)"
                                          : "UPDATE schema_version SET version = $1",
                             {int64_t{version + 1}});
            connection.query("COMMIT");
        } catch (...) {
            // On a broken connection the ROLLBACK could throw as well and hide the first error.
            if (connection.healthy()) {
                connection.query("ROLLBACK");
            }
            throw;
        }
    }
}
