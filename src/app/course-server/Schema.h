#pragma once
// The store's schema and its versions. The version a database is at lives in
// the table schema_version; opening a database brings it to the newest
// version, one migration after another, each in a transaction of its own
// (servers starting together on one PostgreSQL database take turns). A
// database of a newer version than this program knows is refused.
//
// A new version: append a migration to the list in Schema.cpp, with its SQL
// for both engines; never change one that has been released.
#include "app/course-server/SqlConnection.h"

namespace lectorio::courseserver {

// The version this program writes.
int LatestSchemaVersion();
// The version the database is at: 0 for an empty database; 1 for a database
// written before versions were recorded.
int StoredSchemaVersion(SqlConnection& connection);
// Brings the database to LatestSchemaVersion(), or to `upTo` when given (for
// tests that make an older database). Throws StoreError.
void MigrateSchema(SqlConnection& connection, int upTo = -1);

}  // namespace lectorio::courseserver
