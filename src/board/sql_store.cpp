// The store in SQL that both databases understand; where they differ, the dialect says.
#include <string>

#include "board/connection_pool.h"
#include "board/database.h"
#include "board/group_commit.h"
#include "board/schema.h"
#include "board/store.h"

namespace {

// Keeps NULL apart from zero: a pending run has no score, which is not a score of 0.
std::optional<int64_t> optionalInteger(const std::optional<std::string>& column) {
    if (!column) {
        return std::nullopt;
    }
    return integerOf(column);
}

// NULL and empty text become the same here, which suits columns such as reason and pref_table
// where both mean none.
std::string textOf(const std::optional<std::string>& column) {
    return column.value_or("");
}

// Reads by position, so the indexes must follow the order of EntryColumns. The rank is not a
// column and stays 0 unless the caller sets it.
BoardEntry entryOf(const SqlRow& row) {
    BoardEntry entry;
    entry.stage = static_cast<int>(integerOf(row[0])); // 0..19
    entry.run = integerOf(row[1]);
    entry.player = integerOf(row[2]);
    entry.name = textOf(row[3]);
    entry.score = integerOf(row[4]);
    entry.frames = integerOf(row[5]);
    entry.verified = integerOf(row[6]);
    return entry;
}

// Ends in a space because callers append their WHERE clause directly.
constexpr const char* EntryColumns =
    "SELECT b.stage, b.run, b.player, p.name, b.score, b.frames, b.verified FROM bests b "
    "JOIN players p ON p.id = b.player ";

// Keeps its records in the database alone, and each method takes a connection for the length of
// its call. Methods that change several tables do so in one transaction, so that runs, jobs and
// bests agree with each other at every commit.
class SqlStore final : public Store {
  public:
    // Migrating on the first connection means the tables exist before any other method can run.
    explicit SqlStore(ConnectionPool::Opener opener) : pool(std::move(opener)) {
        auto connection = pool.take();
        migrate(*connection);
    }

    int64_t addPlayer(const std::string& name, const std::string& tokenHash, int64_t now) override {
        auto connection = pool.take();
        return insertPlayer(*connection, name, tokenHash, now);
    }

    std::optional<PlayerRecord> player(int64_t id) override {
        auto connection = pool.take();
        // Banned players are returned as well, with the flag set; the query does not filter them
        // out.
        const auto rows = connection->query(
            "SELECT id, name, token_hash, banned FROM players WHERE id = $1", {id});
        if (rows.empty()) {
            return std::nullopt;
        }
        return PlayerRecord{integerOf(rows[0][0]), textOf(rows[0][1]), textOf(rows[0][2]),
                            integerOf(rows[0][3]) != 0};
    }

    std::pair<int64_t, int64_t> addRun(const NewRun& run) override {
        std::pair<int64_t, int64_t> stored;
        // The lambda fills stored through a reference, so the ids are read only after write has
        // returned.
        commits.write([&](Connection& connection) { stored = insertRun(connection, run); });
        return stored;
    }

    std::optional<RunRecord> run(int64_t id) override {
        auto connection = pool.take();
        // The inner join supplies the name. Score, frames and verified stay empty while the run is
        // pending, and a NULL reason reads as empty text.
        const auto rows = connection->query(
            "SELECT r.id, r.player, p.name, r.stage, r.claimed, r.state, r.score, r.frames, "
            "r.reason, r.submitted, r.verified FROM runs r JOIN players p ON p.id = r.player "
            "WHERE r.id = $1 AND r.hidden = 0",
            {id});
        if (rows.empty()) {
            return std::nullopt;
        }
        const SqlRow& row = rows[0];
        RunRecord record;
        record.id = integerOf(row[0]);
        record.player = integerOf(row[1]);
        record.playerName = textOf(row[2]);
        record.stage = static_cast<int>(integerOf(row[3])); // 0..19
        record.claimed = integerOf(row[4]);
        record.state = textOf(row[5]);
        record.score = optionalInteger(row[6]);
        record.frames = optionalInteger(row[7]);
        record.reason = textOf(row[8]);
        record.submitted = integerOf(row[9]);
        record.verified = optionalInteger(row[10]);
        return record;
    }

    std::optional<std::string> recording(int64_t id) override {
        auto connection = pool.take();
        // Uses the same hidden filter as run(), so a hidden run's recording disappears along with
        // its record.
        const auto rows =
            connection->query("SELECT recording FROM runs WHERE id = $1 AND hidden = 0", {id});
        if (rows.empty()) {
            return std::nullopt;
        }
        return textOf(rows[0][0]);
    }

    std::vector<BoardEntry> board(int stage, int limit, int offset) override {
        auto connection = pool.take();
        // The order matches the index bests_by_rank, and the run id at the end makes it total, so
        // pages do not shuffle equal entries. Bans are applied here through the join, which is why
        // banning a player leaves bests untouched.
        const auto rows =
            connection->query(std::string(EntryColumns) +
                                  "WHERE b.stage = $1 AND p.banned = 0 "
                                  "ORDER BY b.score DESC, b.verified, b.run LIMIT $2 OFFSET $3",
                              {int64_t{stage}, int64_t{limit}, int64_t{offset}});
        std::vector<BoardEntry> entries;
        for (const SqlRow& row : rows) {
            entries.push_back(entryOf(row));
            // The size is taken after the push, so ranks start at 1: with offset 50 the third row
            // gets 53. Tied scores still get different ranks.
            entries.back().rank = offset + static_cast<int64_t>(entries.size());
        }
        return entries;
    }

    // Unlike board(), this does not filter banned players, and it leaves every rank at 0.
    std::vector<BoardEntry> playerBests(int64_t player) override {
        auto connection = pool.take();
        const auto rows = connection->query(
            std::string(EntryColumns) + "WHERE b.player = $1 ORDER BY b.stage", {player});
        std::vector<BoardEntry> entries;
        entries.reserve(rows.size());
        for (const SqlRow& row : rows) {
            entries.push_back(entryOf(row));
        }
        return entries;
    }

    // Picking the job and writing its lease share one transaction, so that two workers do not get
    // the same job. The job row stays until finishJob deletes it: if a worker dies, its lease runs
    // out and the next claim takes the run again, with attempts one higher.
    std::optional<Job> claimJob(const std::string& worker, int64_t now,
                                int64_t leaseUntil) override {
        auto connection = pool.take();
        Transaction transaction(*connection);
        // The dialect's locking clause is appended to the very end, so it has to be valid after
        // LIMIT. The comparison includes equality: a lease ending at 1000 can be claimed when now
        // is 1000.
        const auto picked = connection->query(
            std::string("SELECT run FROM jobs WHERE lease_until <= $1 ORDER BY run LIMIT 1") +
                connection->dialect().lockForClaim,
            {now});
        if (picked.empty()) {
            transaction.commit();
            return std::nullopt;
        }
        const int64_t run = integerOf(picked[0][0]);
        connection->query(
            "UPDATE jobs SET lease_until = $2, worker = $3, attempts = attempts + 1 WHERE run = $1",
            {run, leaseUntil, worker});
        const auto rows = connection->query(
            "SELECT stage, claimed, recording, pref_table FROM runs WHERE id = $1", {run});
        transaction.commit();
        // The foreign key from jobs to runs means the row exists; at() would throw if it did not.
        const SqlRow& row = rows.at(0);
        return Job{run, static_cast<int>(integerOf(row[0])), integerOf(row[1]), textOf(row[2]),
                   textOf(row[3])};
    }

    // Settles a run by deleting its job, writing the result and offering it to bests, all in one
    // transaction.
    bool finishJob(int64_t run, const std::string& worker, const Outcome& outcome) override {
        auto connection = pool.take();
        Transaction transaction(*connection);
        // The delete is also the ownership test: it matches only while the job exists under this
        // worker's name. The lease time is not compared, so a late result still counts if no other
        // worker has claimed the run since.
        if (connection
                ->query("DELETE FROM jobs WHERE run = $1 AND worker = $2 RETURNING run",
                        {run, worker})
                .empty()) {
            return false;
        }
        // A missing score is stored as NULL rather than 0.
        const SqlValue score = outcome.score ? SqlValue{*outcome.score} : SqlValue{};
        const auto rows = connection->query(
            "UPDATE runs SET state = $2, score = $3, frames = $4, reason = $5, verified = $6, "
            "verifier = $7 WHERE id = $1 RETURNING player, stage, hidden",
            {run, std::string(outcome.verified ? "verified" : "rejected"), score, outcome.frames,
             outcome.reason, outcome.at, worker});
        const SqlRow& row = rows.at(0);
        // A run can be hidden while its job is waiting or being replayed. Its result is still
        // recorded, but it must not enter bests.
        if (outcome.verified && integerOf(row[2]) == 0) {
            offerBest(*connection, integerOf(row[1]), integerOf(row[0]), run, outcome);
        }
        transaction.commit();
        return true;
    }

    // Returns false only when no run has this id; hiding a run twice gives true both times. The
    // job is left alone, so a pending run is still verified after it is hidden.
    bool hideRun(int64_t run) override {
        auto connection = pool.take();
        Transaction transaction(*connection);
        const auto rows = connection->query(
            "UPDATE runs SET hidden = 1 WHERE id = $1 RETURNING player, stage", {run});
        if (rows.empty()) {
            return false;
        }
        const int64_t player = integerOf(rows[0][0]);
        const int64_t stage = integerOf(rows[0][1]);
        // The old row has to go before another is offered, since offerBest replaces a row only for
        // a higher score. If the hidden run had 900 and the next best has 700, the 700 would be
        // turned down while the 900 was still there. A run that was not the player's best deletes
        // nothing, and bests stays as it is.
        if (!connection->query("DELETE FROM bests WHERE run = $1 RETURNING run", {run}).empty()) {
            // The player's next best run on the stage takes its place.
            const auto next = connection->query(
                "SELECT id, score, frames, verified FROM runs WHERE player = $1 AND stage = $2 "
                "AND state = 'verified' AND hidden = 0 ORDER BY score DESC, verified, id LIMIT 1",
                {player, stage});
            // With no other verified run the player simply leaves this stage's board.
            if (!next.empty()) {
                // Carries over the run's own verification time, so it keeps its old place among
                // equal scores.
                Outcome outcome{true, integerOf(next[0][1]), integerOf(next[0][2]), "",
                                integerOf(next[0][3])};
                offerBest(*connection, stage, player, integerOf(next[0][0]), outcome);
            }
        }
        transaction.commit();
        return true;
    }

    bool banPlayer(int64_t player) override {
        auto connection = pool.take();
        // Only the flag changes. RETURNING tells whether the player exists, so banning someone
        // already banned also gives true.
        return !connection
                    ->query("UPDATE players SET banned = 1 WHERE id = $1 RETURNING id", {player})
                    .empty();
    }

    StoreStats stats(int64_t now) override {
        auto connection = pool.take();
        // One statement gathers all the counts, so they describe the same moment. Hidden runs are
        // counted under their state as well as under hidden, and a job whose lease has run out
        // does not count as leased.
        const auto rows = connection->query(
            "SELECT (SELECT COUNT(*) FROM players), "
            "(SELECT COUNT(*) FROM players WHERE banned <> 0), "
            "(SELECT COUNT(*) FROM runs WHERE state = 'pending'), "
            "(SELECT COUNT(*) FROM runs WHERE state = 'verified'), "
            "(SELECT COUNT(*) FROM runs WHERE state = 'rejected'), "
            "(SELECT COUNT(*) FROM runs WHERE hidden <> 0), "
            "(SELECT COUNT(*) FROM jobs WHERE worker IS NOT NULL AND lease_until > $1)",
            {now});
        const SqlRow& row = rows.at(0);
        return StoreStats{integerOf(row[0]), integerOf(row[1]), integerOf(row[2]),
                          integerOf(row[3]), integerOf(row[4]), integerOf(row[5]),
                          integerOf(row[6])};
    }

  private:
    // Takes the caller's connection so that insertRun can create the player inside its own
    // transaction.
    static int64_t insertPlayer(Connection& connection, const std::string& name,
                                const std::string& tokenHash, int64_t now) {
        const auto rows = connection.query(
            "INSERT INTO players (name, token_hash, created) VALUES ($1, $2, $3) RETURNING id",
            {name, tokenHash, now});
        return integerOf(rows.at(0).at(0));
    }

    // The order follows the foreign keys: the run needs the player's id and the job needs the
    // run's id.
    static std::pair<int64_t, int64_t> insertRun(Connection& connection, const NewRun& run) {
        int64_t player = run.player;
        // A new name takes precedence over run.player, and the player's creation time is then the
        // run's submission time.
        if (!run.newName.empty()) {
            player = insertPlayer(connection, run.newName, run.newTokenHash, run.submitted);
        }
        // An empty table is stored as NULL, which claimJob turns back into empty text.
        const SqlValue table = run.table.empty() ? SqlValue{} : SqlValue{run.table};
        const auto rows = connection.query(
            "INSERT INTO runs (player, stage, claimed, recording, pref_table, submitted) "
            "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
            {player, int64_t{run.stage}, run.claimed, run.recording, table, run.submitted});
        const int64_t id = integerOf(rows.at(0).at(0));
        // The defaults do the rest: lease_until is 0, so the job can be claimed at once.
        connection.query("INSERT INTO jobs (run) VALUES ($1)", {id});
        return {player, id};
    }

    // A newly verified run becomes the player's best on the stage only with a higher score:
    // on a tie the earlier verification keeps its place.
    static void offerBest(Connection& connection, int64_t stage, int64_t player, int64_t run,
                          const Outcome& outcome) {
        // The primary key allows one row for each stage and player, so a second insert becomes a
        // conditional update. Against a stored 500, another 500 changes nothing, while 501
        // replaces run, score, frames and time together. A missing score counts as 0.
        connection.query(
            "INSERT INTO bests (stage, player, run, score, frames, verified) "
            "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (stage, player) DO UPDATE SET "
            "run = excluded.run, score = excluded.score, frames = excluded.frames, "
            "verified = excluded.verified WHERE excluded.score > bests.score",
            {stage, player, run, outcome.score.value_or(0), outcome.frames, outcome.at});
    }

    // Must be declared before commits, which is built from it and must be destroyed first.
    ConnectionPool pool;
    GroupCommit commits{pool};
};

} // namespace

// The lambdas copy location because the pool may open connections after this call has returned.
std::unique_ptr<Store> openStore(const std::string& location) {
    if (namesPostgres(location)) {
        return std::make_unique<SqlStore>([location] { return openPostgres(location); });
    }
    return std::make_unique<SqlStore>([location] { return openSqlite(location); });
}
