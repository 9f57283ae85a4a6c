#pragma once

// The two migration scripts of a pond database: "v1" (documents, passages, full-text index and
// settings) and "v2" (the knowledge graph).

namespace PondSchema {

extern const char *const v1;
extern const char *const v2;

// Indexes on the columns through which deleting a passage or a thing reaches the rows that refer
// to it; without them every deleted passage scans all relations and every deleted thing all
// proposals. They are made, when missing, each time a store opens for writing, so they reach files
// made before they existed without another named migration.
extern const char *const lookupIndexes;

} // namespace PondSchema
