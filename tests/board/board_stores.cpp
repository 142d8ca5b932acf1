/*
 * Gives tests fresh databases, as new SQLite file names or on one PostgreSQL server started at
 * first use.
 */
#include "board_stores.h"

#include <memory>

namespace boardtest {

Postgres& sharedPostgres() {
    static std::unique_ptr<Postgres> server = std::make_unique<Postgres>();
    return *server;
}

std::string freshDatabase(StoreKind kind, const TempDir& dir) {
    // Counts across the whole program, so calls sharing a directory get different names.
    static int files = 0;
    if (kind == StoreKind::Postgres) {
        return sharedPostgres().newDatabase();
    }
    return dir / ("board" + std::to_string(++files) + ".sqlite");
}

std::string kindName(StoreKind kind) {
    return kind == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

} // namespace boardtest
