/*
 * Starts and stops the programs the tests drive and looks after the files they use. Processes
 * begin in spawn, which runProgram, Board and Worker go through, and waitFor collects the child
 * and turns its status into a code. programUser picks the account, and TempDir and writeFile hand
 * what they create to it, since a program running as nobody could not otherwise use it. The
 * process classes hold a TempDir, and their destructors end the process before that directory is
 * removed.
 */
#include "board_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace boardtest {

namespace {

struct User {
    uid_t uid;
    gid_t gid;
};

// Root runs the programs as nobody; anyone else as themselves.
User programUser() {
    if (geteuid() != 0) {
        return User{geteuid(), getegid()};
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        cannotRun("the tests run as root and there is no user 'nobody' to run the board as");
    }
    return User{nobody->pw_uid, nobody->pw_gid};
}

int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return remove(path);
}

} // namespace

void cannotRun(const std::string& why) {
    std::fprintf(stderr, "cannot run: %s\n", why.c_str());
    std::exit(77);
}

TempDir::TempDir() {
    std::string pattern = "/tmp/rings-board-test-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be a writable buffer. It makes the
    // directory for its owner alone, hence the chown when root runs the tests.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir = pattern;
    const User user = programUser();
    if (chown(dir.c_str(), user.uid, user.gid) != 0) {
        throw std::runtime_error("cannot give " + dir + " to the test user");
    }
}

TempDir::~TempDir() {
    // The walk is depth first because a directory must be empty to be removed. FTW_PHYS has a
    // symbolic link itself removed instead of followed.
    nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& errFile,
            const std::vector<std::string>& environment, uint64_t fileLimit) {
    const User user = programUser();
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());
    // execve wants arrays of char pointers that end in null. These point into argv and env, and
    // are built before the fork to leave the child little to do.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    const bool drop = geteuid() == 0;
    const pid_t pid = fork();
    if (pid == 0) {
        // A process group of its own keeps signals meant for the tests' group, such as Ctrl-C at
        // the terminal, from reaching the program.
        setpgid(0, 0);
        if (!errFile.empty()) {
            const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(fd, STDERR_FILENO);
        }
        if (fileLimit != 0) {
            const rlimit limit{fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Groups go first, then the gid, and the uid last: once setuid has given up root, the
        // other two calls would be refused.
        if (drop &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
            _exit(126);
        }
        execve(args[0], args.data(), envp.data());
        // Reached when execve fails. _exit skips the exit handlers and the buffered output that
        // the child copied from the tests.
        _exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    // A wait interrupted by a signal is taken up again; other errors give -1. A child killed by
    // SIGKILL, signal 9, gives 137.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runProgram(const std::vector<std::string>& argv, const std::string& outFile,
               const std::vector<std::string>& environment) {
    if (outFile.empty()) {
        return waitFor(spawn(argv, "", environment));
    }
    // With sh -c the first word after the script is $0, here the program, and the rest are $@, so
    // the arguments need no quoting. exec puts the program in the shell's place, so the exit code
    // is the program's own.
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > " + outFile};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return waitFor(spawn(shell, "", environment));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    const User user = programUser();
    if (chown(path.c_str(), user.uid, user.gid) != 0) {
        throw std::runtime_error("cannot give " + path + " to the test user");
    }
}

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays 0 from the zeroed address, so bind has the system choose one and getsockname
    // reads it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    close(fd);
    return port;
}

std::string boardProgram() {
    return std::string(RINGS_RUN_DIR) + "/rings-board";
}

std::string runDirectory() {
    return RINGS_RUN_DIR;
}

std::string sourceDirectory() {
    return RINGS_SOURCE_DIR;
}

namespace {

const std::string PostgresBin = "/usr/lib/postgresql/15/bin/";

bool waitForHealth(int port, pid_t pid) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 200000);
    // 200 tries with 25 ms between them make at least 5 s for a program that stays silent. One
    // that ends early is noticed by waitpid, which also reaps it, and the wait stops at once.
    for (int i = 0; i < 200; ++i) {
        if (auto res = client.Get("/healthz"); res && res->status == 200) {
            return true;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

} // namespace

Postgres::Postgres() : port(freePort()) {
    if (access((PostgresBin + "initdb").c_str(), X_OK) != 0) {
        cannotRun("PostgreSQL 15 is not installed (" + PostgresBin + ")");
    }
    const std::string data = dir / "data";
    if (runProgram({PostgresBin + "initdb", "-D", data, "-U", "board", "--auth=trust", "--no-sync",
                    "-E", "UTF8", "--locale=C"},
                   "/dev/null") != 0) {
        throw std::runtime_error("initdb failed");
    }
    start();
}

// The server opens no TCP port; the number just tells its socket file in dir apart. With -w the
// call returns once the server accepts connections. The data directory is kept across stop, so a
// new start brings back the same databases.
void Postgres::start() {
    const std::string options = "-c listen_addresses='' -c unix_socket_directories='" + dir.path() +
                                "' -p " + std::to_string(port) +
                                " -c fsync=off -c max_connections=200";
    if (runProgram({PostgresBin + "pg_ctl", "-D", dir / "data", "-l", dir / "log", "-w", "-o",
                    options, "start"},
                   "/dev/null") != 0) {
        throw std::runtime_error("PostgreSQL did not start: " + readFile(dir / "log"));
    }
}

// The fast mode disconnects clients instead of waiting for them, and -w waits for the shutdown, so
// the destructor can remove the files afterwards.
void Postgres::stop() {
    runProgram({PostgresBin + "pg_ctl", "-D", dir / "data", "-m", "fast", "-w", "stop"},
               "/dev/null");
}

Postgres::~Postgres() {
    stop();
}

std::string Postgres::newDatabase() {
    const std::string name = "board" + std::to_string(++databases);
    if (runProgram({PostgresBin + "createdb", "-h", dir.path(), "-p", std::to_string(port), "-U",
                    "board", name},
                   "/dev/null") != 0) {
        throw std::runtime_error("createdb failed");
    }
    // The host parameter holds the socket directory; libpq takes a host that starts with a slash
    // as a Unix socket path.
    return "postgresql://board@/" + name + "?host=" + dir.path() + "&port=" + std::to_string(port);
}

Board::Board(const std::vector<std::string>& arguments, uint64_t fileLimit)
    : listenPort(freePort()) {
    std::vector<std::string> argv = {boardProgram(), "serve", "--listen",
                                     "127.0.0.1:" + std::to_string(listenPort)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid = spawn(argv, dir / "log", {"TMPDIR=" + dir.path()}, fileLimit);
    if (!waitForHealth(listenPort, pid)) {
        throw std::runtime_error("the board did not come up: " + log());
    }
}

Board::~Board() {
    if (pid > 0) {
        kill();
    }
}

std::string Board::log() const {
    return readFile(dir / "log");
}

int Board::stop() {
    ::kill(pid, SIGTERM);
    const int code = waitFor(pid);
    // Marks the process as collected, so the destructor does not signal a pid that may by then
    // belong to another process.
    pid = -1;
    return code;
}

void Board::kill() {
    ::kill(pid, SIGKILL);
    waitFor(pid);
    pid = -1;
}

Worker::Worker(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {boardProgram(), "work"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid = spawn(argv, dir / "log", {"TMPDIR=" + dir.path()});
}

Worker::~Worker() {
    if (pid > 0) {
        kill();
    }
}

std::string Worker::log() const {
    return readFile(dir / "log");
}

void Worker::kill() {
    ::kill(pid, SIGKILL);
    waitFor(pid);
    pid = -1;
}

Recorded recordRun(const std::string& scriptText, int stage) {
    // The directory goes when the function returns, so the results are read into memory first. It
    // is also the game's HOME, which keeps the tester's own saved data out of the run.
    TempDir dir;
    writeFile(dir / "script.txt", scriptText);
    const int code =
        runProgram({runDirectory() + "/rings", "--headless", "--input", dir / "script.txt",
                    "--record", dir / "rec.txt", "--trace", dir / "trace.jsonl"},
                   "", {"XDG_DATA_HOME=" + dir.path(), "HOME=" + dir.path()});
    if (code != 0) {
        throw std::runtime_error("the game ended with " + std::to_string(code));
    }
    Recorded recorded;
    recorded.recording = readFile(dir / "rec.txt");
    std::istringstream trace(readFile(dir / "trace.jsonl"));
    for (std::string line; std::getline(trace, line);) {
        const auto frame = nlohmann::json::parse(line);
        ++recorded.frames;
        // The total may differ between frames, so the largest is kept; best stays -1 when no
        // result frame of this stage appears.
        if (frame["scene"] == "result" && frame["stage"] == stage) {
            recorded.best = std::max(recorded.best, frame["finalValues"][5].get<int64_t>());
        }
    }
    return recorded;
}

} // namespace boardtest
