// Connections handed out one per request, opened on demand and kept for the next one; a
// connection that failed is dropped, so a database that comes back is used again at once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "board/database.h"

class ConnectionPool {
  public:
    using Opener = std::function<std::unique_ptr<Connection>()>;
    explicit ConnectionPool(Opener opener) : opener(std::move(opener)) {}

    // A connection borrowed for one piece of work; given back when it goes out of scope.
    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : pool(&pool), connection(std::move(connection)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            if (connection != nullptr && connection->healthy()) {
                pool->giveBack(std::move(connection));
            }
        }
        Connection& operator*() const { return *connection; }
        Connection* operator->() const { return connection.get(); }

      private:
        ConnectionPool* pool;
        std::unique_ptr<Connection> connection;
    };

    Lease take();

  private:
    void giveBack(std::unique_ptr<Connection> connection);
    Opener opener;
    std::mutex mutex;
    std::vector<std::unique_ptr<Connection>> idle;
};

// A transaction on a leased connection: rolled back unless committed.
class Transaction {
  public:
    explicit Transaction(Connection& connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

  private:
    Connection& connection;
    bool open = true;
};
