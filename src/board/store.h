// What the board keeps: players, runs with their recordings, the verification jobs and each
// player's best run on each stage. One interface; SQLite and PostgreSQL behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct PlayerRecord {
    int64_t id = 0;
    std::string name;
    std::string tokenHash;
    bool banned = false;
};

struct NewRun {
    int64_t player = 0;  // ignored when a new player comes with the run
    std::string newName; // a player made with the run, in the same transaction
    std::string newTokenHash;
    int stage = 0;
    int64_t claimed = 0;
    std::string recording;
    std::string table; // base64 of the pref.dat the run started from; empty: none
    int64_t submitted = 0;
};

struct RunRecord {
    int64_t id = 0;
    int64_t player = 0;
    std::string playerName;
    int stage = 0;
    int64_t claimed = 0;
    std::string state; // pending, verified or rejected
    std::optional<int64_t> score;
    std::optional<int64_t> frames;
    std::string reason;
    int64_t submitted = 0;
    std::optional<int64_t> verified;
};

struct BoardEntry {
    int64_t rank = 0;
    int stage = 0;
    int64_t run = 0;
    int64_t player = 0;
    std::string name;
    int64_t score = 0;
    int64_t frames = 0;
    int64_t verified = 0;
};

// A run waiting for its replay, held by one verifier until its lease ends.
struct Job {
    int64_t run = 0;
    int stage = 0;
    int64_t claimed = 0;
    std::string recording;
    std::string table;
};

struct Outcome {
    bool verified = false;
    std::optional<int64_t> score;
    int64_t frames = 0;
    std::string reason;
    int64_t at = 0;
};

struct StoreStats {
    int64_t players = 0;
    int64_t banned = 0;
    int64_t pending = 0;
    int64_t verified = 0;
    int64_t rejected = 0;
    int64_t hidden = 0;
    int64_t leased = 0; // jobs a verifier holds now
};

// Every call may throw StoreUnavailable (503) when the database cannot be reached or written.
class Store {
  public:
    virtual ~Store() = default;
    virtual int64_t addPlayer(const std::string& name, const std::string& tokenHash,
                              int64_t now) = 0;
    virtual std::optional<PlayerRecord> player(int64_t id) = 0;
    // Stores the run, its job and a new player if it brings one in one transaction; returns
    // the player and the run once they are durable.
    virtual std::pair<int64_t, int64_t> addRun(const NewRun& run) = 0;
    // Hidden runs are not found.
    virtual std::optional<RunRecord> run(int64_t id) = 0;
    virtual std::optional<std::string> recording(int64_t id) = 0;
    // Best verified run of each player not banned, highest score first, then the earlier
    // verification, then the earlier run.
    virtual std::vector<BoardEntry> board(int stage, int limit, int offset) = 0;
    // The player's best verified run on each stage, by stage.
    virtual std::vector<BoardEntry> playerBests(int64_t player) = 0;
    // Takes the oldest job whose lease has run out (or never began) for the worker until
    // leaseUntil.
    virtual std::optional<Job> claimJob(const std::string& worker, int64_t now,
                                        int64_t leaseUntil) = 0;
    // Records the outcome if the worker still holds the job; false when another has it now or
    // it is done (the outcome is then dropped, so each run is settled once).
    virtual bool finishJob(int64_t run, const std::string& worker, const Outcome& outcome) = 0;
    virtual bool hideRun(int64_t run) = 0;
    virtual bool banPlayer(int64_t player) = 0;
    virtual StoreStats stats(int64_t now) = 0;
};

// A path opens SQLite (made if missing), a postgresql:// URL PostgreSQL; the schema is
// migrated before it returns.
std::unique_ptr<Store> openStore(const std::string& location);
