/*
 * Lends out database connections and runs transactions on them. take() reuses an idle connection
 * or opens one, and the Lease hands a healthy one back through giveBack. A Transaction must end
 * before its Lease, so that its rollback comes before the return.
 */
#include "board/connection_pool.h"

ConnectionPool::Lease ConnectionPool::take() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle.back());
            idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Opened outside the lock, so a slow connect does not hold up other threads.
    return Lease(*this, opener());
}

void ConnectionPool::giveBack(std::unique_ptr<Connection> connection) {
    std::lock_guard<std::mutex> lock(mutex);
    idle.push_back(std::move(connection));
}

Transaction::Transaction(Connection& connection) : connection(connection) {
    connection.query(connection.dialect().beginWrite);
}

Transaction::~Transaction() {
    if (!open || !connection.healthy()) {
        return;
    }
    try {
        connection.query("ROLLBACK");
    } catch (const std::exception&) {
        // The connection is marked broken and will be dropped; nothing more to undo.
    }
}

void Transaction::commit() {
    connection.query("COMMIT");
    // Reached only when COMMIT did not throw; otherwise the destructor still tries a rollback on a
    // healthy connection.
    open = false;
}
