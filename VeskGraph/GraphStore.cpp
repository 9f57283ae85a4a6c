// The writes of a pond's knowledge graph: its ontology, the passages still to map, the findings
// of each passage, and the bookkeeping of mention counts.

#include "VeskGraph/EntityName.h"
#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondStore.h"

#include "Base/Text.h"

#include <QHash>

using Db::Connection;
using Db::Statement;

namespace {

constexpr int maxAliasesAdded = 20;

std::vector<Ontology::Kind> readKinds(Connection &db, const char *sql)
{
    Statement rows = db.prepare(sql);
    std::vector<Ontology::Kind> kinds;
    while (rows.step())
        kinds.push_back({rows.value<QString>(0), rows.value<QString>(1)});
    return kinds;
}

// The lower-cased form under which a passage's entities are looked up by its relations.
QString lookupKey(const QString &name)
{
    return GraphRows::canonical(name.toLower());
}

// The id of the entity of kind `type` stored under `normalized`, created when missing (with merge
// proposals towards its look-alikes) or given `name` as a further alias when it exists.
qint64 upsertEntity(Connection &db, const QString &type, const QString &name, const QString &normalized)
{
    Statement existing = db.prepare("SELECT id FROM entities WHERE type = ? AND normalized = ?");
    existing.bindAll(type, normalized);
    if (existing.step()) {
        const qint64 id = existing.value<qint64>(0);
        Statement row = db.prepare("SELECT name, aliases FROM entities WHERE id = ?");
        row.bindAll(id);
        if (!row.step())
            return id;
        const QString stored = row.value<QString>(0);
        QStringList aliases = GraphEntity::decodeAliases(row.value<std::optional<QString>>(1).value_or(QString()));
        const QString form = GraphRows::canonical(name);
        if (GraphRows::canonical(stored) == form)
            return id;
        for (const QString &alias : aliases) {
            if (GraphRows::canonical(alias) == form)
                return id;
        }
        if (aliases.size() < maxAliasesAdded) {
            aliases.push_back(name);
            db.execute("UPDATE entities SET aliases = ? WHERE id = ?", GraphEntity::encodeAliases(aliases), id);
        }
        return id;
    }

    db.execute("INSERT INTO entities(type, name, normalized) VALUES (?, ?, ?)", type, name, normalized);
    const qint64 id = db.lastInsertRowId();
    const QString reason = QStringLiteral("Similar ") + type.toLower() + QStringLiteral(" names");
    Statement others = db.prepare("SELECT id, normalized FROM entities WHERE type = ? AND id != ?");
    others.bindAll(type, id);
    Statement propose = db.prepare("INSERT OR IGNORE INTO proposals(kind, a_id, b_id, reason) VALUES ('merge', ?, ?, ?)");
    while (others.step()) {
        const qint64 other = others.value<qint64>(0);
        if (!EntityName::likelySame(normalized, others.value<QString>(1), type))
            continue;
        propose.bindAll(std::min(id, other), std::max(id, other), reason);
        propose.run();
    }
    return id;
}

} // namespace

Ontology PondStore::ontology()
{
    return db->read([](Connection &db) {
        Ontology ontology;
        ontology.entityTypes = readKinds(db, "SELECT name, description FROM entity_types ORDER BY position, name");
        ontology.relationTypes = readKinds(db, "SELECT name, description FROM relation_types ORDER BY position, name");
        return ontology;
    });
}

void PondStore::saveOntology(const Ontology &ontology)
{
    db->write([&ontology](Connection &db) {
        db.execute("DELETE FROM entity_types");
        db.execute("DELETE FROM relation_types");
        Statement entity = db.prepare("INSERT INTO entity_types(name, description, position) VALUES (?, ?, ?)");
        for (std::size_t i = 0; i < ontology.entityTypes.size(); ++i) {
            entity.bindAll(ontology.entityTypes[i].name, ontology.entityTypes[i].description, qint64(i));
            entity.run();
        }
        Statement relation = db.prepare("INSERT INTO relation_types(name, description, position) VALUES (?, ?, ?)");
        for (std::size_t i = 0; i < ontology.relationTypes.size(); ++i) {
            relation.bindAll(ontology.relationTypes[i].name, ontology.relationTypes[i].description, qint64(i));
            relation.run();
        }
    });
}

std::vector<PondDocument> PondStore::pendingGraphDocuments()
{
    return db->read([](Connection &db) {
        Statement rows = db.prepare("SELECT * FROM documents WHERE status = 'ready' AND "
                                    "(graph_at IS NULL OR graph_at < ingested_at) ORDER BY id");
        std::vector<PondDocument> documents;
        while (rows.step())
            documents.push_back(GraphRows::document(rows));
        return documents;
    });
}

std::vector<std::pair<qint64, QString>> PondStore::chunkTexts(qint64 documentId)
{
    return db->read([documentId](Connection &db) {
        Statement rows = db.prepare("SELECT id, text FROM chunks WHERE document_id = ? ORDER BY ord");
        rows.bindAll(documentId);
        std::vector<std::pair<qint64, QString>> texts;
        while (rows.step())
            texts.emplace_back(rows.value<qint64>(0), rows.value<QString>(1));
        return texts;
    });
}

void PondStore::storeFindings(const Findings &findings, qint64 chunkId)
{
    db->write([&findings, chunkId](Connection &db) {
        QHash<QString, qint64> ids;
        Statement mention = db.prepare("INSERT OR IGNORE INTO mentions(entity_id, chunk_id) VALUES (?, ?)");
        for (const Findings::Entity &found : findings.entities) {
            const QString name = Text::trimmedWhitespaceAndNewlines(found.name);
            const QString normalized = EntityName::normalize(name, found.type);
            if (normalized.isEmpty())
                continue;
            const qint64 id = upsertEntity(db, found.type, name, normalized);
            mention.bindAll(id, chunkId);
            mention.run();
            ids.insert(lookupKey(name), id);
        }
        Statement relation =
            db.prepare("INSERT OR IGNORE INTO relations(source_id, target_id, type, chunk_id) VALUES (?, ?, ?, ?)");
        for (const Findings::Relation &found : findings.relations) {
            const auto source = ids.constFind(lookupKey(found.source));
            const auto target = ids.constFind(lookupKey(found.target));
            if (source == ids.constEnd() || target == ids.constEnd() || *source == *target)
                continue;
            relation.bindAll(*source, *target, found.type, chunkId);
            relation.run();
        }
    });
}

void PondStore::markGraphed(qint64 documentId, const QDateTime &date)
{
    db->write([documentId, &date](Connection &db) {
        db.execute("UPDATE documents SET graph_at = ? WHERE id = ?", date, documentId);
        GraphRows::recount(db);
    });
}

void PondStore::resetGraph()
{
    db->write([](Connection &db) {
        db.execute("DELETE FROM entities");
        db.execute("UPDATE documents SET graph_at = NULL");
    });
}

void PondStore::recountMentions()
{
    db->write([](Connection &db) { GraphRows::recount(db); });
}
