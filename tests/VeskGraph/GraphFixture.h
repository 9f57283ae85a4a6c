/*
 * Gives graph tests a fresh pond on disk, with ways to fill its tables and read them back. Passage
 * ids tie the helpers together: documents are stored first, and entities and relations are then
 * attached to the ids they yield. The writers put rows straight into the tables, so a test can set
 * up a graph without running an extractor.
 */
#pragma once

// A pond on a real database file with documents whose passages the graph tests fill.

#include "VeskGraph/PondStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

class GraphFixture : public ::testing::Test {
protected:
    // Declared before the store because members are destroyed in reverse order: the fixture lets
    // go of the store before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));

    // Stores a document of `passages` passages; gives their ids in order.
    std::vector<qint64> addDocument(const QString &title, int passages, const QString &status = QStringLiteral("ready"))
    {
        PondDocument document;
        // The title alone tells documents apart here, since the folder, hash and dates are the
        // same for each: "Notes" gives "/pond/Notes.txt".
        document.path = QStringLiteral("/pond/") + title + QStringLiteral(".txt");
        document.folder = QStringLiteral("/pond");
        document.title = title;
        document.contentHash = QString(64, QLatin1Char('0'));
        document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        document.ingestedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
        document.status = status;
        std::vector<PondChunk> chunks;
        // Two passages of "Notes" read "Notes passage 0" and "Notes passage 1"; zero passages
        // store a document without text.
        for (int i = 0; i < passages; ++i)
            chunks.push_back({i, std::nullopt, QStringLiteral("%1 passage %2").arg(title).arg(i), 2, std::nullopt});
        const PondDocument stored = store->saveDocument(document, chunks);
        std::vector<qint64> ids;
        for (const auto &[id, text] : store->chunkTexts(*stored.id))
            ids.push_back(id);
        return ids;
    }

    static Findings findings(std::vector<Findings::Entity> entities, std::vector<Findings::Relation> relations = {})
    {
        return {std::move(entities), std::move(relations)};
    }

    // Every entity, by id.
    std::vector<GraphEntity> allEntities()
    {
        return store->db->read([](Db::Connection &db) {
            Db::Statement rows = db.prepare("SELECT * FROM entities ORDER BY id");
            std::vector<GraphEntity> out;
            while (rows.step()) {
                GraphEntity entity;
                entity.id = rows.value<qint64>("id");
                entity.type = rows.value<QString>("type");
                entity.name = rows.value<QString>("name");
                entity.aliases = GraphEntity::decodeAliases(rows.value<QString>("aliases"));
                entity.mentionCount = rows.value<int>("mention_count");
                out.push_back(entity);
            }
            return out;
        });
    }

    // Gives the first column of the first row, or -1 when there is no row. A plain COUNT(*) yields
    // a row even on an empty table, so it gives 0 there.
    qint64 scalar(const char *sql)
    {
        return store->db->read([sql](Db::Connection &db) {
            Db::Statement row = db.prepare(sql);
            return row.step() ? row.value<qint64>(0) : -1;
        });
    }

    // The id of the entity of that kind and name.
    qint64 idOf(const QString &type, const QString &name)
    {
        // Matches the stored name exactly, not the normalized one, and gives -1 when nothing
        // matches.
        return store->db->read([&](Db::Connection &db) {
            Db::Statement row = db.prepare("SELECT id FROM entities WHERE type = ? AND name = ?");
            row.bindAll(type, name);
            return row.step() ? row.value<qint64>(0) : qint64(-1);
        });
    }

    // An entity written directly, with its aliases and one mention in each given passage.
    qint64 insertEntity(const QString &type, const QString &name, const QString &normalized, const QStringList &aliases,
                        const std::vector<qint64> &passages)
    {
        return store->db->write([&](Db::Connection &db) {
            // The mention count comes from the passage list so that it agrees with the rows added
            // below: three passages give a count of 3 and three mentions. The normalized form is
            // stored as the caller passes it.
            db.execute("INSERT INTO entities(type, name, normalized, aliases, mention_count) VALUES (?, ?, ?, ?, ?)", type,
                       name, normalized, GraphEntity::encodeAliases(aliases), qint64(passages.size()));
            // Read before the mentions go in, since a later insert can change the last row id.
            const qint64 id = db.lastInsertRowId();
            for (qint64 chunk : passages)
                db.execute("INSERT INTO mentions(entity_id, chunk_id) VALUES (?, ?)", id, chunk);
            return id;
        });
    }

    void relate(qint64 source, qint64 target, const QString &type, qint64 chunk)
    {
        store->db->write([&](Db::Connection &db) {
            db.execute("INSERT INTO relations(source_id, target_id, type, chunk_id) VALUES (?, ?, ?, ?)", source, target,
                       type, chunk);
        });
    }

    struct RelationRow {
        qint64 source;
        qint64 target;
        QString type;
        qint64 chunk;
        bool operator==(const RelationRow &) const = default;
    };
    std::vector<RelationRow> relations()
    {
        // Sorted by passage, then by both ends and the type, so a comparison does not depend on
        // the order of insertion.
        return store->db->read([](Db::Connection &db) {
            Db::Statement rows = db.prepare("SELECT source_id, target_id, type, chunk_id FROM relations "
                                            "ORDER BY chunk_id, source_id, target_id, type");
            std::vector<RelationRow> out;
            while (rows.step())
                out.push_back({rows.value<qint64>(0), rows.value<qint64>(1), rows.value<QString>(2), rows.value<qint64>(3)});
            return out;
        });
    }

    void markAllGraphed()
    {
        for (const PondDocument &document : store->documents())
            store->markGraphed(*document.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Entity 3, a
// Person named Jane with aliases J and JS and 2 mentions, prints as "3 Person Jane [J|JS] 2".
inline void PrintTo(const GraphEntity &e, std::ostream *os)
{
    *os << e.id << ' ' << e.type.toStdString() << ' ' << e.name.toStdString() << " [" << e.aliases.join('|').toStdString()
        << "] " << e.mentionCount;
}
