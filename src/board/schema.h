// The board's tables, the same in SQLite and PostgreSQL, built up by numbered migrations that
// are applied in order when a process opens the database.
#pragma once

#include "board/database.h"

// The version the migrations bring a database to.
int schemaVersion();
// Applies the migrations the database lacks, each in its own transaction; a database from a
// newer version of the board is refused.
void migrate(Connection& connection);
