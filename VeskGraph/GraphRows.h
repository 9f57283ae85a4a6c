#pragma once

// Row reading and small statements shared by the graph store's writes, merges and queries.

#include "Base/Database.h"
#include "VeskGraph/GraphRecords.h"

#include <optional>
#include <utility>
#include <vector>

namespace GraphRows {

// A whole `entities` row.
GraphEntity entity(const Db::Statement &row);
// The entity with that id, if it exists.
std::optional<GraphEntity> fetchEntity(Db::Connection &db, qint64 id);
// The most mentioned entities (ties by name), of one kind when given, whose name or alias text
// matches the fragment with LIKE; the fragment is trimmed of spaces and tabs, and an empty one
// matches all.
std::vector<GraphEntity> fetchEntities(Db::Connection &db, const std::optional<QString> &type,
                                       const QString &matching, int limit);
// Sets every entity's mention count from its mentions and deletes those no passage mentions.
void recount(Db::Connection &db);
// Moves the mentions, relations and written forms of `merged` to `keep`, settles the proposals
// between the two and deletes `merged`; counts are left to a recount. False when either is missing.
bool mergeInto(Db::Connection &db, qint64 keep, qint64 merged);
// Stores every entity under the key the current naming rules give its name, so that names stored
// before a rule changed meet the names found after it; entities whose keys then meet become one (the
// one stored first stays). A name whose key would be empty keeps its stored key.
void renormalise(Db::Connection &db);

// A whole `documents` row.
PondDocument document(const Db::Statement &row);
// The column `left_out_pages`: a JSON array of page numbers, none for an empty list. Decoding
// keeps the positive whole numbers, sorted and once each, and reads anything else as none.
std::optional<QString> encodePageList(const QList<int> &pages);
QList<int> decodePageList(const std::optional<QString> &column);
// Steps through the rows of a statement whose first two columns are a passage id and its text.
std::vector<std::pair<qint64, QString>> passageTexts(Db::Statement &rows);

// The canonically composed form, under which equivalent texts are equal.
QString canonical(const QString &text);
// Orders texts by the Unicode scalar values of their canonically composed forms.
bool scalarLess(const QString &a, const QString &b);
// The texts without canonical repeats (the first of each stays), sorted by scalarLess.
QStringList uniqueSorted(const QStringList &texts);

} // namespace GraphRows
