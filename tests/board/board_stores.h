// The two stores every table of the board's tests runs against: a SQLite file and a database on
// the tests' own PostgreSQL, started once for the whole program.
#pragma once

#include <string>

#include "board_test_support.h"

namespace boardtest {

enum class StoreKind { Sqlite, Postgres };

// A fresh, empty database of the kind: a file in dir, or a new database on the server.
std::string freshDatabase(StoreKind kind, const TempDir& dir);
Postgres& sharedPostgres();
std::string kindName(StoreKind kind);

} // namespace boardtest
