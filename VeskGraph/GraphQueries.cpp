// The read-only questions asked of a pond's knowledge graph.

#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondStore.h"

#include "Base/Text.h"

#include <QSet>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

using Db::Connection;
using Db::Statement;

namespace {

// Entity ids in decimal joined by ",": the list of an IN clause. The ids are numbers read from
// the database, so the text holds nothing but digits, "-" and commas.
QByteArray idList(const std::vector<qint64> &ids)
{
    QByteArray list;
    for (qint64 id : ids) {
        // The comma goes before each id but the first, so the ids 3, 7 and 12 give "3,7,12" and no
        // ids give an empty text. Both callers return early when they have no ids.
        if (!list.isEmpty())
            list += ',';
        list += QByteArray::number(id);
    }
    return list;
}

// Columns are read by name, so a statement passed here has to select `source_id`, `target_id` and
// `type` and call its count `n`.
GraphEdge relationEdge(const Statement &row)
{
    return {row.value<qint64>("source_id"), row.value<qint64>("target_id"), row.value<QString>("type"),
            row.value<int>("n")};
}

} // namespace

// Filtering, ordering and the cut are left to `fetchEntities`, which drops the text condition when
// `matching` is blank and treats a negative limit as 0.
std::vector<GraphEntity> PondStore::entities(const std::optional<QString> &type, const QString &matching, int limit)
{
    return db->read([&](Connection &db) { return GraphRows::fetchEntities(db, type, matching, limit); });
}

std::optional<GraphEntity> PondStore::entity(qint64 id)
{
    return db->read([id](Connection &db) { return GraphRows::fetchEntity(db, id); });
}

std::vector<Mention> PondStore::mentions(qint64 entityId, int limit)
{
    return db->read([entityId, limit](Connection &db) {
        Statement rows = db.prepare("SELECT c.id, c.document_id, c.page, c.text, d.title, d.path\n"
                                    "FROM mentions m JOIN chunks c ON c.id = m.chunk_id JOIN documents d ON d.id = c.document_id\n"
                                    "WHERE m.entity_id = ? ORDER BY d.title, c.ord LIMIT ?");
        // SQLite reads a negative LIMIT as no limit at all, so it is raised to 0, which gives no
        // rows.
        rows.bindAll(entityId, std::max(limit, 0));
        std::vector<Mention> mentions;
        while (rows.step()) {
            mentions.push_back({rows.value<qint64>("id"), rows.value<qint64>("document_id"), rows.value<QString>("title"),
                                rows.value<QString>("path"), rows.value<std::optional<int>>("page"),
                                rows.value<QString>("text")});
        }
        return mentions;
    });
}

// Counts documents rather than passages: three passages of one document and one of another give 2.
// No limit applies, so the number can exceed the documents that a limited `mentions` call shows.
int PondStore::mentioningDocumentCount(qint64 entityId)
{
    return db->read([entityId](Connection &db) {
        Statement count = db.prepare("SELECT COUNT(DISTINCT c.document_id)\n"
                                     "FROM mentions m JOIN chunks c ON c.id = m.chunk_id WHERE m.entity_id = ?");
        count.bindAll(entityId);
        return count.step() ? count.value<int>(0) : 0;
    });
}

// Gathers the neighbours in two rounds, stated relations first and shared passages second, and
// cuts the joined list at the end. A relation found in one passage therefore comes before a
// co-mention found in twenty.
std::vector<Neighbour> PondStore::neighbourhood(qint64 entityId, int limit)
{
    const int count = std::max(limit, 0);
    return db->read([entityId, count](Connection &db) {
        std::vector<Neighbour> result;
        QSet<qint64> linked;
        // The rows of one source, target and type add up: the same relation stored for three
        // passages is one edge of weight 3. Another type or the opposite direction forms its own
        // group, so one neighbour can appear more than once.
        Statement relations = db.prepare("SELECT source_id, target_id, type, COUNT(*) AS n FROM relations\n"
                                         "WHERE source_id = ? OR target_id = ? GROUP BY source_id, target_id, type ORDER BY n DESC");
        relations.bindAll(entityId, entityId);
        while (relations.step()) {
            const GraphEdge edge = relationEdge(relations);
            // The asked entity can stand at either end. Asked for 7, a row 4 → 7 gives 4 as the
            // neighbour, while the edge keeps its stored direction.
            const qint64 other = edge.source == entityId ? edge.target : edge.source;
            auto neighbour = GraphRows::fetchEntity(db, other);
            if (!neighbour)
                continue;
            result.push_back({std::move(*neighbour), edge});
            linked.insert(other);
        }
        // Joins the mentions to themselves on the passage, so `n` is the number of passages that
        // name both entities. The limit counts rows that the loop then skips as already linked,
        // but those neighbours are in the result from the first round: with a limit of 5 and three
        // of the five rows linked, two are added to at least three.
        Statement together = db.prepare("SELECT m2.entity_id AS other, COUNT(*) AS n FROM mentions m1\n"
                                        "JOIN mentions m2 ON m2.chunk_id = m1.chunk_id AND m2.entity_id != m1.entity_id\n"
                                        "WHERE m1.entity_id = ? GROUP BY m2.entity_id ORDER BY n DESC LIMIT ?");
        together.bindAll(entityId, count);
        while (together.step()) {
            const qint64 other = together.value<qint64>("other");
            if (linked.contains(other))
                continue;
            auto neighbour = GraphRows::fetchEntity(db, other);
            if (!neighbour)
                continue;
            // The missing type marks a co-mention. The edge is written from the asked entity to
            // the other, though sharing a passage has no direction.
            result.push_back({std::move(*neighbour), GraphEdge{entityId, other, std::nullopt, together.value<int>("n")}});
        }
        // The relations query has no LIMIT, so the cut happens here, over both rounds. The size is
        // compared first because `resize` on a shorter list would fill it up with blank
        // neighbours.
        if (result.size() > std::size_t(count))
            result.resize(std::size_t(count));
        return result;
    });
}

// Picks the most mentioned entities first and then looks for edges among those alone. `limit`
// bounds the entities and, threefold, the co-mention rows; edges from stated relations are not
// limited.
Subgraph PondStore::subgraph(const std::optional<QString> &type, int limit)
{
    Subgraph graph;
    graph.entities = db->read([&](Connection &db) { return GraphRows::fetchEntities(db, type, QString(), limit); });
    if (graph.entities.empty())
        return graph;
    std::vector<qint64> ids;
    for (const GraphEntity &entity : graph.entities)
        ids.push_back(entity.id);
    const QByteArray list = idList(ids);
    graph.edges = db->read([&list, limit](Connection &db) {
        std::vector<GraphEdge> edges;
        std::set<std::pair<qint64, qint64>> linked;
        // Both ends have to be in the list, otherwise the result would hold edges to entities that
        // it does not contain.
        const QByteArray relationsSql = "SELECT source_id, target_id, type, COUNT(*) AS n FROM relations WHERE source_id IN (" +
                                        list + ") AND target_id IN (" + list + ") GROUP BY source_id, target_id, type";
        Statement relations = db.prepare(relationsSql.constData());
        while (relations.step()) {
            GraphEdge edge = relationEdge(relations);
            // The pair is kept smaller id first, the order in which the co-mention query below
            // returns its pairs. A relation 9 → 4 is noted as (4, 9) and so suppresses the
            // co-mention of 4 and 9.
            linked.insert({std::min(edge.source, edge.target), std::max(edge.source, edge.target)});
            edges.push_back(std::move(edge));
        }
        // Asking for `m2.entity_id > m1.entity_id` counts each pair once and leaves out an entity
        // paired with itself: a passage naming 4, 9 and 12 gives (4, 9), (4, 12) and (9, 12).
        const QByteArray pairsSql = "SELECT m1.entity_id AS a, m2.entity_id AS b, COUNT(*) AS n FROM mentions m1\n"
                                    "JOIN mentions m2 ON m2.chunk_id = m1.chunk_id AND m2.entity_id > m1.entity_id\n"
                                    "WHERE m1.entity_id IN (" +
                                    list + ") AND m2.entity_id IN (" + list +
                                    ")\n"
                                    "GROUP BY a, b HAVING n >= 1 ORDER BY n DESC LIMIT ?";
        Statement pairs = db.prepare(pairsSql.constData());
        // Up to three pairs for each entity asked for, so a limit of 50 reads 150 rows, the
        // strongest first. Widening to 64 bits before multiplying keeps a very large limit from
        // overflowing an int.
        pairs.bindAll(qint64(std::max(limit, 0)) * 3);
        while (pairs.step()) {
            const qint64 a = pairs.value<qint64>("a");
            const qint64 b = pairs.value<qint64>("b");
            if (linked.count({a, b}))
                continue;
            edges.push_back({a, b, std::nullopt, pairs.value<int>("n")});
        }
        return edges;
    });
    return graph;
}

// Gives one link for each document and entity that meet in a passage, weighted by the mentions
// there. The counts are grouped in SQL, and the document values are then joined to them in memory.
std::vector<DocumentLink> PondStore::documentLinks(const std::vector<qint64> &entityIds)
{
    if (entityIds.empty())
        return {};
    const QByteArray list = idList(entityIds);
    return db->read([&list](Connection &db) {
        struct Row {
            qint64 document;
            qint64 entity;
            int weight;
        };
        std::vector<Row> rows;
        const QByteArray sql = "SELECT c.document_id AS doc, m.entity_id AS entity, COUNT(*) AS n FROM mentions m "
                               "JOIN chunks c ON c.id = m.chunk_id WHERE m.entity_id IN (" +
                               list + ") GROUP BY doc, entity";
        Statement links = db.prepare(sql.constData());
        while (links.step())
            rows.push_back({links.value<qint64>("doc"), links.value<qint64>("entity"), links.value<int>("n")});

        // All documents are read once into a map, so that a document linked to several of the
        // entities is not fetched again for each; every link gets its own copy.
        std::unordered_map<qint64, PondDocument> documents;
        Statement all = db.prepare("SELECT * FROM documents");
        while (all.step()) {
            PondDocument document = GraphRows::document(all);
            // Copied out beforehand, because the next statement moves the document into the map.
            const qint64 id = *document.id;
            documents.emplace(id, std::move(document));
        }
        std::vector<DocumentLink> result;
        for (const Row &row : rows) {
            const auto found = documents.find(row.document);
            if (found != documents.end())
                result.push_back({found->second, row.entity, row.weight});
        }
        return result;
    });
}

// Lists dated passages by day, then by title. Both bounds are inclusive and a NULL one leaves its
// side open. They are compared as text, which agrees with the calendar because the pattern admits
// only the fixed-width "yyyy-MM-dd" form; a key such as "2024-05" is left out.
std::vector<TimelineEvent> PondStore::timeline(int limit, const std::optional<QString> &from,
                                              const std::optional<QString> &to)
{
    return db->read([limit, &from, &to](Connection &db) {
        // The other names travel as a JSON array, so that a name holding any separator stays whole.
        Statement rows = db.prepare(
            "SELECT e.normalized AS day, e.name AS label, c.id AS chunk_id, d.title, d.path,\n"
            "  (SELECT json_group_array(o.name) FROM mentions mo JOIN entities o ON o.id = mo.entity_id\n"
            "   WHERE mo.chunk_id = c.id AND o.type != 'Date') AS others\n"
            "FROM entities e JOIN mentions m ON m.entity_id = e.id\n"
            "JOIN chunks c ON c.id = m.chunk_id JOIN documents d ON d.id = c.document_id\n"
            "WHERE e.type = 'Date' AND e.normalized GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'\n"
            "  AND (?1 IS NULL OR e.normalized >= ?1) AND (?2 IS NULL OR e.normalized <= ?2)\n"
            "ORDER BY e.normalized, d.title LIMIT ?3");
        rows.bindAll(from, to, std::max(limit, 0));
        std::vector<TimelineEvent> events;
        while (rows.step()) {
            // The subquery yields a JSON array of strings, the same form as an alias column, so
            // the alias decoder reads it. A passage without other entities gives an empty list.
            QStringList others = GraphEntity::decodeAliases(rows.value<std::optional<QString>>("others").value_or(QString()));
            others.removeAll(QString());
            events.push_back({rows.value<QString>("day"), rows.value<QString>("label"), rows.value<qint64>("chunk_id"),
                              rows.value<QString>("title"), rows.value<QString>("path"), GraphRows::uniqueSorted(others)});
        }
        return events;
    });
}

// Looks for the names and aliases of the 2000 most mentioned entities in the text, by plain
// containment. The candidates come in order of their mention counts, so the limit keeps the most
// mentioned ones.
std::vector<GraphEntity> PondStore::entitiesMentioned(const QString &text, int limit)
{
    // Lower-cased and then composed, exactly as each name is below; a different treatment on
    // either side would make an accented name miss its own spelling.
    const QString haystack = GraphRows::canonical(text.toLower());
    const std::vector<GraphEntity> candidates =
        db->read([](Connection &db) { return GraphRows::fetchEntities(db, std::nullopt, QString(), 2000); });
    std::vector<GraphEntity> found;
    for (const GraphEntity &entity : candidates) {
        // Tested before each candidate, so a limit of 0 or less ends the loop at once with nothing
        // found.
        if (found.size() >= std::size_t(std::max(limit, 0)))
            break;
        QStringList names{entity.name};
        names += entity.aliases;
        const bool named = std::any_of(names.begin(), names.end(), [&haystack](const QString &name) {
            // Names under three characters are passed over, since containment would find them
            // inside ordinary words: "AI" occurs in "said".
            return Text::characterCount(name) >= 3 && haystack.contains(GraphRows::canonical(name.toLower()));
        });
        if (named)
            found.push_back(entity);
    }
    return found;
}

// Gives 0 for an empty graph and also when the read throws, so a caller cannot tell the two apart
// by the number.
int PondStore::entityCount()
{
    try {
        return db->read([](Connection &db) {
            Statement count = db.prepare("SELECT COUNT(*) FROM entities");
            return count.step() ? count.value<int>(0) : 0;
        });
    } catch (const std::exception &) {
        return 0;
    }
}
