#pragma once

// A pond database in a temporary folder whose documents, passages and graph are written through
// the store's own calls, for the views of the graph tabs.

#include "VeskGraph/PondStore.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

class GraphTabsFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));

    // Stores a document with these passages (pages when given); gives the passage ids in order.
    std::vector<qint64> addDocument(const QString &title, const QStringList &passages, bool paged = false)
    {
        PondDocument document;
        document.path = QStringLiteral("/pond/") + title + QStringLiteral(".txt");
        document.folder = QStringLiteral("/pond");
        document.title = title;
        document.contentHash = QString(64, QLatin1Char('0'));
        document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        document.ingestedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
        document.status = QStringLiteral("ready");
        std::vector<PondChunk> chunks;
        for (int i = 0; i < passages.size(); ++i)
            chunks.push_back({i, paged ? std::optional<int>(i + 1) : std::nullopt, passages[i], 2, std::nullopt});
        const PondDocument stored = store->saveDocument(document, chunks);
        std::vector<qint64> ids;
        for (const auto &[id, text] : store->chunkTexts(*stored.id))
            ids.push_back(id);
        return ids;
    }

    void found(qint64 passage, std::vector<Findings::Entity> entities, std::vector<Findings::Relation> relations = {})
    {
        store->storeFindings({std::move(entities), std::move(relations)}, passage);
    }

    // Maps every document, which recounts the mentions.
    void mapAll()
    {
        for (const PondDocument &document : store->documents())
            store->markGraphed(*document.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    }

    // Makes every read of the graph fail (its tables are renamed away), and brings them back.
    void breakGraph() { renameGraph("", "_gone"); }
    void mendGraph() { renameGraph("_gone", ""); }

    qint64 idOf(const QString &name)
    {
        const auto found = store->entities(std::nullopt, QString(), 500);
        for (const GraphEntity &entity : found)
            if (entity.name == name)
                return entity.id;
        return -1;
    }

    void renameGraph(const std::string &from, const std::string &to)
    {
        store->db->write([&](Db::Connection &db) {
            for (const std::string table : {"mentions", "entities"})
                db.executeScript(("ALTER TABLE " + table + from + " RENAME TO " + table + to).c_str());
        });
    }

    // The text of the visible empty-state panel inside `widget`, or nothing.
    static QString emptyTitle(QWidget *widget)
    {
        for (QLabel *label : widget->findChildren<QLabel *>(QStringLiteral("emptyTitle")))
            if (label->isVisibleTo(widget))
                return label->text();
        return {};
    }
};
