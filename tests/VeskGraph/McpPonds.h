#pragma once

// A Ponds folder for the MCP tests: real pond databases made with the pond store, the pond list
// ("ponds.json") and the sharing policy ("mcp.json"). Header-only, so that the helper that makes
// the end-to-end fixture uses it too.

#include "Base/Files.h"
#include "VeskGraph/McpPolicy.h"
#include "VeskGraph/PondInfo.h"
#include "VeskGraph/PondStore.h"

#include <QDir>
#include <QStringList>

#include <optional>
#include <vector>

namespace McpPonds {

struct Passage {
    QString text;
    std::optional<int> page = std::nullopt;
    std::optional<std::vector<float>> embedding = std::nullopt;
};

class Folder {
public:
    explicit Folder(QString path) : m_path(std::move(path)) { QDir().mkpath(m_path); }

    const QString &path() const { return m_path; }
    std::vector<PondInfo> &ponds() { return m_ponds; }

    // A pond record with its (empty, migrated) database; the list is saved.
    PondInfo add(const QString &name, const QString &templateName = QStringLiteral("general"),
                 std::optional<bool> locked = std::nullopt)
    {
        PondInfo pond = PondInfo::make(name, {}, PondInfo::Mode::local, templateName);
        pond.locked = locked;
        m_ponds.push_back(pond);
        savePonds();
        open(pond);
        return pond;
    }

    // The pond's database opened for writing (creating it when missing).
    std::shared_ptr<PondStore> open(const PondInfo &pond) const
    {
        return PondStore::open(QDir(m_path).filePath(pondIdText(pond.id) + QStringLiteral(".vesk")));
    }

    void savePonds() const
    {
        Files::writeAtomically(QDir(m_path).filePath(QStringLiteral("ponds.json")),
                               Json::encode(m_ponds, Json::KeyStyle::asIs));
    }

    void share(const std::vector<PondInfo> &ponds) const
    {
        MCPPolicy policy;
        policy.access = MCPPolicy::Access::full;
        for (const PondInfo &pond : ponds)
            policy.ponds.push_back(pond.id);
        writePolicy(policy);
    }
    void writePolicy(const MCPPolicy &policy) const { MCPPolicy::write(m_path, policy); }
    void writePolicyText(const QByteArray &text) const
    {
        Files::writeAtomically(QDir(m_path).filePath(QStringLiteral("mcp.json")), text);
    }

    // Stores a ready document with its passages; gives the passage ids in order.
    static std::vector<qint64> addDocument(PondStore &store, const QString &title, const std::vector<Passage> &passages)
    {
        PondDocument document;
        document.path = QStringLiteral("/home/user/Documents/") + title + QStringLiteral(".txt");
        document.folder = QStringLiteral("/home/user/Documents");
        document.title = title;
        document.contentHash = QString(64, QLatin1Char('0'));
        document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        document.ingestedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
        document.status = QStringLiteral("ready");
        std::vector<PondChunk> chunks;
        int ord = 0;
        for (const Passage &passage : passages)
            chunks.push_back({ord++, passage.page, passage.text, 10, passage.embedding});
        const PondDocument stored = store.saveDocument(document, chunks);
        std::vector<qint64> ids;
        for (const auto &[id, text] : store.chunkTexts(*stored.id))
            ids.push_back(id);
        return ids;
    }

    // An entity with its aliases and one mention in each given passage.
    static qint64 addEntity(PondStore &store, const QString &type, const QString &name, const std::vector<qint64> &passages,
                            const QStringList &aliases = {}, const QString &normalized = {})
    {
        return store.db->write([&](Db::Connection &db) {
            db.execute("INSERT INTO entities(type, name, normalized, aliases, mention_count) VALUES (?, ?, ?, ?, ?)", type,
                       name, normalized.isEmpty() ? type + QLatin1Char(':') + name.toLower() : normalized,
                       GraphEntity::encodeAliases(aliases), qint64(passages.size()));
            const qint64 id = db.lastInsertRowId();
            for (qint64 chunk : passages)
                db.execute("INSERT INTO mentions(entity_id, chunk_id) VALUES (?, ?)", id, chunk);
            return id;
        });
    }

    static void relate(PondStore &store, qint64 source, const QString &type, qint64 target, qint64 chunk)
    {
        store.db->write([&](Db::Connection &db) {
            db.execute("INSERT INTO relations(source_id, target_id, type, chunk_id) VALUES (?, ?, ?, ?)", source, target,
                       type, chunk);
        });
    }

private:
    QString m_path;
    std::vector<PondInfo> m_ponds;
};

} // namespace McpPonds
