// What the board's tests share: private directories, programs run as an ordinary user when the
// tests run as root (the board and PostgreSQL refuse root), a PostgreSQL of the test's own, a
// board process, and runs recorded by the real game.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace boardtest {

// A directory that the user the programs run as may use; removed with what it holds.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& path() const { return dir; }
    std::string operator/(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string dir;
};

// Ends the tests with 77 (not run) and says why.
[[noreturn]] void cannotRun(const std::string& why);

// Starts a program, as "nobody" when the tests are root, with its standard error to errFile
// (empty: inherited) and the environment given added to a clean one. Returns its pid.
// fileLimit, when not 0, caps the size of any file it writes (RLIMIT_FSIZE).
pid_t spawn(const std::vector<std::string>& argv, const std::string& errFile,
            const std::vector<std::string>& environment = {}, uint64_t fileLimit = 0);
// Waits for it; the exit code, or 128 + signal.
int waitFor(pid_t pid);
// Runs it to its end; the exit code. Standard output goes to outFile when given.
int runProgram(const std::vector<std::string>& argv, const std::string& outFile = "",
               const std::vector<std::string>& environment = {});

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A free TCP port on 127.0.0.1 now.
int freePort();

// A PostgreSQL 15 server of the test's own in a private directory, on a Unix socket there.
class Postgres {
  public:
    Postgres();
    Postgres(const Postgres&) = delete;
    Postgres& operator=(const Postgres&) = delete;
    ~Postgres();
    // A libpq URL of a fresh database on it.
    std::string newDatabase();
    void stop();
    void start();

  private:
    TempDir dir;
    int port;
    int databases = 0;
};

// rings-board serve on a free port of 127.0.0.1.
class Board {
  public:
    explicit Board(const std::vector<std::string>& arguments, uint64_t fileLimit = 0);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    ~Board();
    int port() const { return listenPort; }
    std::string log() const;
    // SIGTERM and the exit code.
    int stop();
    void kill();

    pid_t processId() const { return pid; }

  private:
    TempDir dir;
    int listenPort;
    pid_t pid = -1;
};

// A rings-board work process.
class Worker {
  public:
    explicit Worker(const std::vector<std::string>& arguments);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();
    pid_t processId() const { return pid; }
    void kill();
    std::string log() const;

  private:
    TempDir dir;
    pid_t pid = -1;
};

std::string boardProgram();
std::string runDirectory();
std::string sourceDirectory();

// The game plays the script headless with --record; the recording, and the highest tally
// total that its trace shows on the stage (-1: none).
struct Recorded {
    std::string recording;
    int64_t best = -1;
    uint64_t frames = 0;
};
Recorded recordRun(const std::string& scriptText, int stage);

} // namespace boardtest
