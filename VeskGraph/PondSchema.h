#pragma once

// The migration scripts of a pond database: "v1" (documents, passages, full-text index and
// settings), "v2" (the knowledge graph), "v3" (full-text triggers that leave the passages past
// a mark to a later fill of the index in one statement), "v6" (a passage stored again whole at
// the start of the next one is dropped, the next one keeping its mentions) and "v7" (the pages a
// document's reader left out).

namespace PondSchema {

extern const char *const v1;
extern const char *const v2;
extern const char *const v3;
extern const char *const v6;
extern const char *const v7;

// The meta key of that mark: passages with a greater id are not in the full-text index yet.
inline constexpr const char *fullTextMarkKey = "fulltext_indexed_to";

// Indexes on the columns through which deleting a passage or a thing reaches the rows that refer
// to it; without them every deleted passage scans all relations and every deleted thing all
// proposals. They are made, when missing, each time a store opens for writing, so they reach files
// made before they existed without another named migration.
extern const char *const lookupIndexes;

} // namespace PondSchema
