/*
 * Turns database rows into entity and document values, and holds the fetching, counting and
 * merging statements that work on a connection supplied by the caller. Merging leaves the mention
 * counts stale, so a recount has to follow it; `renormalise` does this itself, once after its last
 * merge. The text helpers at the end decide when two written forms are the same, and merging uses
 * them to keep an entity's aliases free of repeats.
 */
#include "VeskGraph/GraphRows.h"

#include "Base/Json.h"
#include "Base/Text.h"
#include "VeskGraph/EntityName.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <set>

using Db::Connection;
using Db::Statement;

namespace GraphRows {

GraphEntity entity(const Statement &row)
{
    GraphEntity entity;
    entity.id = row.value<qint64>("id");
    entity.type = row.value<QString>("type");
    entity.name = row.value<QString>("name");
    // A NULL column becomes an empty text, which is no JSON array and so decodes to no aliases.
    entity.aliases = GraphEntity::decodeAliases(row.value<std::optional<QString>>("aliases").value_or(QString()));
    entity.mentionCount = row.value<int>("mention_count");
    return entity;
}

std::optional<GraphEntity> fetchEntity(Connection &db, qint64 id)
{
    Statement row = db.prepare("SELECT * FROM entities WHERE id = ?");
    row.bindAll(id);
    if (!row.step())
        return std::nullopt;
    return entity(row);
}

std::vector<GraphEntity> fetchEntities(Connection &db, const std::optional<QString> &type, const QString &matching,
                                       int limit)
{
    // The constant condition lets each optional filter be appended with "AND", whichever of them
    // is present.
    QByteArray sql = "SELECT * FROM entities WHERE 1";
    if (type)
        sql += " AND type = ?";
    const QString fragment = Text::trimmedSpacesAndTabs(matching);
    // The fragment is bound, never spliced into the statement; its own "%" and "_" act as
    // wildcards of the pattern.
    const QString pattern = QLatin1Char('%') + fragment + QLatin1Char('%');
    if (!fragment.isEmpty())
        sql += " AND (name LIKE ? OR aliases LIKE ?)";
    sql += " ORDER BY mention_count DESC, name LIMIT ?";

    Statement rows = db.prepare(sql.constData());
    rows.reset();
    // The placeholders count from 1 in the order in which the conditions were appended, so both
    // sequences have to change together. With a type and a fragment the type is 1, the pattern 2
    // and 3, and the limit 4; with neither, the limit is 1.
    int index = 1;
    if (type)
        rows.bind(index++, *type);
    if (!fragment.isEmpty()) {
        rows.bind(index++, pattern);
        rows.bind(index++, pattern);
    }
    rows.bind(index, std::max(limit, 0));
    std::vector<GraphEntity> entities;
    while (rows.step())
        entities.push_back(entity(rows));
    return entities;
}

void recount(Connection &db)
{
    // The counts are refreshed before the deletion, which goes by the stored number: an entity
    // whose count still stood at 0 would otherwise go although passages mention it.
    db.execute("UPDATE entities SET mention_count = (SELECT COUNT(*) FROM mentions WHERE entity_id = entities.id)");
    db.execute("DELETE FROM entities WHERE mention_count = 0");
}

bool mergeInto(Connection &db, qint64 keep, qint64 merged)
{
    const auto kept = fetchEntity(db, keep);
    const auto gone = fetchEntity(db, merged);
    // Merging an entity into itself has to stop here, since the last step would delete the very
    // row that is to be kept.
    if (keep == merged || !kept || !gone)
        return false;
    // A passage may mention both entities. OR IGNORE skips a row that would break a uniqueness
    // rule of the table, where a plain INSERT would fail the merge; the same goes for the two
    // relation updates.
    db.execute("INSERT OR IGNORE INTO mentions(entity_id, chunk_id) SELECT ?, chunk_id FROM mentions WHERE entity_id = ?",
               keep, merged);
    db.execute("UPDATE OR IGNORE relations SET source_id = ? WHERE source_id = ?", keep, merged);
    db.execute("UPDATE OR IGNORE relations SET target_id = ? WHERE target_id = ?", keep, merged);
    // A relation between the two entities has just become one from `keep` to itself, which says
    // nothing any more.
    db.execute("DELETE FROM relations WHERE source_id = target_id");

    QStringList names = kept->aliases + gone->aliases;
    names.push_back(gone->name);
    const QString keptName = canonical(kept->name);
    // The kept name must not be listed as its own alias. If "Ada Lovelace" takes over "A.
    // Lovelace", which had "Ada Lovelace" as an alias, only "A. Lovelace" remains in the list.
    names.removeIf([&keptName](const QString &name) { return canonical(name) == keptName; });
    db.execute("UPDATE entities SET aliases = ? WHERE id = ?", GraphEntity::encodeAliases(uniqueSorted(names)), keep);

    // The pair is matched both ways round, because either of the two ids may be the one that is
    // kept.
    db.execute("UPDATE proposals SET status = 'accepted' WHERE status = 'open' AND "
               "((a_id = ? AND b_id = ?) OR (a_id = ? AND b_id = ?))",
               merged, keep, keep, merged);
    db.execute("DELETE FROM entities WHERE id = ?", merged);
    return true;
}

// Goes through the entities in id order and gives each its newly computed key. Where another
// entity of the kind already holds that key, the two are merged first and the survivor, the one
// with the smaller id, takes the key.
void renormalise(Connection &db)
{
    struct Stored {
        qint64 id;
        QString type;
        QString name;
        QString key;
    };
    // All rows are read before anything changes, because the loop updates and deletes rows of the
    // same table. The copy can therefore name entities that an earlier round has merged away,
    // hence the check for existence.
    std::vector<Stored> stored;
    Statement rows = db.prepare("SELECT id, type, name, normalized FROM entities ORDER BY id");
    while (rows.step())
        stored.push_back({rows.value<qint64>(0), rows.value<QString>(1), rows.value<QString>(2), rows.value<QString>(3)});
    if (stored.empty())
        return;
    Statement holder = db.prepare("SELECT id FROM entities WHERE type = ? AND normalized = ?");
    Statement exists = db.prepare("SELECT 1 FROM entities WHERE id = ?");
    bool merged = false;
    for (const Stored &entity : stored) {
        const QString key = EntityName::normalize(entity.name, entity.type);
        if (key.isEmpty() || key == entity.key)
            continue;
        exists.bindAll(entity.id);
        if (!exists.step())
            continue; // merged into an earlier one already
        holder.bindAll(entity.type, key);
        const std::optional<qint64> other = holder.step() ? std::optional<qint64>(holder.value<qint64>(0)) : std::nullopt;
        // Both statements were stepped without being run to their end. Resetting them ends their
        // reads before the merge and the update write to the table.
        holder.reset();
        exists.reset();
        // The key is unique per kind: the later of the two is merged away before the earlier takes it.
        qint64 keep = entity.id;
        // If 3 and 8 meet in one key, 3 stays and 8 goes, whether the key was held by 3 when 8 was
        // looked at or the other way round.
        if (other) {
            keep = std::min(entity.id, *other);
            mergeInto(db, keep, std::max(entity.id, *other));
            merged = true;
        }
        db.execute("UPDATE entities SET normalized = ? WHERE id = ?", key, keep);
    }
    // One recount serves all the merges. Without a merge no mention has moved, and the counts can
    // stay as they are.
    if (merged)
        recount(db);
}

PondDocument document(const Statement &row)
{
    PondDocument document;
    document.id = row.value<qint64>("id");
    document.path = row.value<QString>("path");
    document.folder = row.value<QString>("folder");
    document.title = row.value<QString>("title");
    document.contentHash = row.value<QString>("content_hash");
    document.size = row.value<qint64>("size");
    document.modifiedAt = row.value<QDateTime>("modified_at");
    document.pages = row.value<std::optional<int>>("pages");
    document.ingestedAt = row.value<QDateTime>("ingested_at");
    document.summary = row.value<std::optional<QString>>("summary");
    document.status = row.value<QString>("status");
    document.error = row.value<std::optional<QString>>("error");
    // A database that never gained the graph tables has no graph_at column.
    if (const int column = row.findColumn("graph_at"); column >= 0)
        document.graphAt = row.value<std::optional<QDateTime>>(column);
    // Nor does a read-only look at a file from before pages could be left out.
    if (const int column = row.findColumn("left_out_pages"); column >= 0)
        document.leftOutPages = decodePageList(row.value<std::optional<QString>>(column));
    return document;
}

std::optional<QString> encodePageList(const QList<int> &pages)
{
    if (pages.isEmpty())
        return std::nullopt;
    Json::Value array = Json::Value::array();
    for (const int page : pages)
        array.push_back(page);
    return QString::fromUtf8(Json::serialize(array));
}

QList<int> decodePageList(const std::optional<QString> &column)
{
    if (!column)
        return {};
    const std::optional<Json::Value> value = Json::parse(column->toUtf8());
    if (!value || !value->is_array())
        return {};
    // The set both sorts and removes repeats: [3, 1, 3, 0] gives 1 and 3.
    std::set<int> pages;
    for (const Json::Value &element : *value) {
        // The range is checked in 64 bits before narrowing, so 4294967297 is dropped instead of
        // turning into page 1.
        if (element.is_number_integer() && element.get<qint64>() >= 1 && element.get<qint64>() <= std::numeric_limits<int>::max())
            pages.insert(int(element.get<qint64>()));
    }
    return QList<int>(pages.begin(), pages.end());
}

std::vector<std::pair<qint64, QString>> passageTexts(Db::Statement &rows)
{
    std::vector<std::pair<qint64, QString>> texts;
    while (rows.step())
        texts.emplace_back(rows.value<qint64>(0), rows.value<QString>(1));
    return texts;
}

QString canonical(const QString &text)
{
    // An "e" followed by a combining acute accent becomes the single character "é", so both
    // spellings compare equal.
    return text.normalized(QString::NormalizationForm_C);
}

bool scalarLess(const QString &a, const QString &b)
{
    // Comparing UTF-16 units would put characters beyond U+FFFF, stored as surrogates from 0xD800
    // on, before those from U+E000 to U+FFFF. Whole code points put U+FF21 before U+1F600.
    const QList<uint> x = canonical(a).toUcs4();
    const QList<uint> y = canonical(b).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QStringList uniqueSorted(const QStringList &texts)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &text : texts) {
        // The set holds composed forms while the output keeps each text as it was written, so the
        // first spelling met is the one that survives.
        if (!seen.contains(canonical(text))) {
            seen.insert(canonical(text));
            out.push_back(text);
        }
    }
    std::stable_sort(out.begin(), out.end(), scalarLess);
    return out;
}

} // namespace GraphRows
