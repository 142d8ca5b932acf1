// Writes that arrive while a commit is under way wait and go into the next one together, so a
// burst of submissions costs one durable commit (one fsync) rather than one each.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "board/connection_pool.h"

class GroupCommit {
  public:
    explicit GroupCommit(ConnectionPool& pool) : pool(pool) {}
    // Runs work in a transaction it may share with others and returns once that is committed;
    // throws what the transaction threw (every write of a failed one fails with it).
    void write(const std::function<void(Connection&)>& work);

  private:
    struct Pending {
        const std::function<void(Connection&)>* work;
        std::exception_ptr error;
        bool done = false;
    };
    void commit(const std::vector<Pending*>& batch);
    ConnectionPool& pool;
    std::mutex mutex;
    std::condition_variable committed;
    std::vector<Pending*> queue;
    bool leading = false;
};
