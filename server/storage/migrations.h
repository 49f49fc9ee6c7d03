#pragma once
// Versioned schema migrations. Each migration runs once, in its own transaction, and is recorded in
// `schema_migrations`; a server that finds a newer schema than it knows refuses to start.
#include <string>
#include <ctime>
#include <vector>

#include "server/storage/db.h"

namespace fw::server::db {

struct Migration {
  int version;
  const char* name;
  // SQL for both backends; {ID} stands for the backend's auto-numbered 64-bit key column.
  const char* sql;
  // A step that SQL cannot say, run after the SQL in the same transaction; may be null.
  DbStatus (*step)(Connection&) = nullptr;
};

const std::vector<Migration>& Migrations();
int LatestSchemaVersion();

// Brings the database to the latest version. Safe when several processes start at once.
DbStatus Migrate(Pool& pool);
// The version the database is at (0 when empty).
DbResult<int> SchemaVersion(Pool& pool);

}  // namespace fw::server::db
