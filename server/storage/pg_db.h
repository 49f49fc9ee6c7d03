#pragma once
// The PostgreSQL connection (libpq): for deployments where several server processes share one
// database. Statements are prepared once per connection; values travel as bound parameters.
#include <string>

#include "server/storage/db.h"

namespace fw::server::db {

// Connects with a libpq connection string or URL ("postgresql://user@host:port/db").
DbResult<std::unique_ptr<Connection>> OpenPostgres(const std::string& url);

}  // namespace fw::server::db
