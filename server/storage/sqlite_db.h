#pragma once
// The SQLite connection: one database file in WAL mode, so readers never wait for the writer.
// Commits of durable transactions are flushed (synchronous=FULL); the others use NORMAL, which never
// corrupts the file but may lose the newest commits on power loss.
#include <memory>
#include <mutex>
#include <string>

#include "server/storage/db.h"

namespace fw::server::db {

// Opens (creating when missing) the database file at `path`. The connections of one process share
// `writers`: SQLite admits one writer at a time, and a writer waiting on this lock is woken the
// moment the lock is free, where one waiting in SQLite's busy handler sleeps and polls.
DbResult<std::unique_ptr<Connection>> OpenSqlite(const std::string& path,
                                                 std::shared_ptr<std::mutex> writers = nullptr);

// The process's writer of the database file at `path`, with a connection of its own: write
// transactions queue for it and are committed in batches.
DbResult<std::unique_ptr<BatchWriter>> OpenSqliteWriter(const std::string& path);

}  // namespace fw::server::db
