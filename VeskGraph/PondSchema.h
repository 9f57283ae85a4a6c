#pragma once

// The two migration scripts of a pond database: "v1" (documents, passages, full-text index and
// settings) and "v2" (the knowledge graph).

namespace PondSchema {

extern const char *const v1;
extern const char *const v2;

} // namespace PondSchema
