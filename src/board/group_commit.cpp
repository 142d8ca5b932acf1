/*
 * Lets writers on many threads share one transaction. Each queues a Pending from its own stack;
 * one becomes the leader, commits the batch and wakes the others, who then return or rethrow. A
 * work must not call write() itself, as it would wait for the commit it is part of.
 */
#include "board/group_commit.h"

void GroupCommit::write(const std::function<void(Connection&)>& work) {
    Pending mine{&work, nullptr, false};
    std::unique_lock<std::mutex> lock(mutex);
    queue.push_back(&mine);
    // The first writer to find no commit under way takes everything queued, its own included.
    while (!mine.done) {
        if (leading) {
            committed.wait(lock);
            continue;
        }
        leading = true;
        std::vector<Pending*> batch;
        batch.swap(queue);
        // Unlocked during the commit, so that new writers can queue for the next batch.
        lock.unlock();
        commit(batch);
        lock.lock();
        for (Pending* pending : batch) {
            pending->done = true;
        }
        leading = false;
        committed.notify_all();
    }
    if (mine.error) {
        std::rethrow_exception(mine.error);
    }
}

// Lets no exception out, so the leader gets back to marking the batch done; otherwise its writers
// would wait forever.
void GroupCommit::commit(const std::vector<Pending*>& batch) {
    try {
        auto connection = pool.take();
        Transaction transaction(*connection);
        for (Pending* pending : batch) {
            (*pending->work)(*connection);
        }
        transaction.commit();
    } catch (...) {
        // If the second of three works throws, the third does not run and the first is not
        // committed, so all three get the error.
        const std::exception_ptr error = std::current_exception();
        for (Pending* pending : batch) {
            pending->error = error;
        }
    }
}
