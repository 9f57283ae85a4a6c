#pragma once

// A pond for ingest tests: a real store file and real folders in a temporary folder, with a
// parser, an embedder and a graph extractor that the tests script and that record their calls.

#include "Base/Async.h"
#include "Base/Error.h"
#include "VeskGraph/DocumentParser.h"
#include "VeskGraph/Embedder.h"
#include "VeskGraph/Extraction.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace IngestTesting {

// Runs the event loop until `done` holds (generous limit); false when it never did.
inline bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A point a fake waits at until the test opens it.
struct Gate {
    bool open = true;
    int waiting = 0;
    std::vector<Async::Completion<void>> parked;

    void close() { open = false; }
    void release()
    {
        open = true;
        auto parkedNow = std::move(parked);
        parked.clear();
        for (auto &completion : parkedNow)
            completion.resolve();
    }
    QCoro::Task<void> pass()
    {
        if (open)
            co_return;
        ++waiting;
        std::function<void(Async::Completion<void>)> park = [this](Async::Completion<void> done) { parked.push_back(done); };
        co_await Async::awaitCallback<void>(std::move(park));
    }
};

// Reads ".txt" (and any extension given) files as one page of text; the title is the file's
// name without extension. A file whose text starts with "FAIL" fails with the rest of its text.
class TextParser : public DocumentParser {
public:
    QSet<QString> extensions{QStringLiteral("txt")};
    mutable QStringList parsed; // file names, in call order
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Runs as each parse begins, with the file's name (a test swaps or deletes files here).
    std::function<void(const QString &)> onParse;
    std::map<QString, QList<int>> leftOut; // by file name: the pages said to be left out

    bool canRead(const QUrl &url) const override { return extensions.contains(QFileInfo(url.path()).suffix()); }
    QCoro::Task<ParsedDocument> parse(const QUrl &url) const override
    {
        parsed << url.fileName();
        if (onParse)
            onParse(url.fileName());
        auto keep = gate;
        co_await keep->pass();
        QFile file(url.path());
        if (!file.open(QIODevice::ReadOnly))
            throw ParseError::unreadable(QStringLiteral("cannot open"));
        co_return document(url, QString::fromUtf8(file.readAll()));
    }
    // Set: the parser reads the name again, as one that cannot take an opened file does.
    bool readsTheName = false;

    // What the ingest calls: the opened file is read, as the pond's own readers read it.
    QCoro::Task<ParsedDocument> parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const override
    {
        if (readsTheName) {
            ParsedDocument byName = co_await parse(url);
            co_return byName;
        }
        parsed << url.fileName();
        if (onParse)
            onParse(url.fileName());
        auto keep = gate;
        co_await keep->pass();
        co_return document(url, QString::fromUtf8(file->readAll(qint64(64) << 20)));
    }

private:
    ParsedDocument document(const QUrl &url, const QString &text) const
    {
        if (text.startsWith(QStringLiteral("FAIL")))
            throw MessageError(text.mid(4).trimmed());
        const auto found = leftOut.find(url.fileName());
        return ParsedDocument{QFileInfo(url.path()).completeBaseName(), {text},
                              found == leftOut.end() ? QList<int>() : found->second};
    }
};

// Vectors of four floats made from the text's length; records every call.
class FakeEmbedder : public Embedder {
public:
    explicit FakeEmbedder(QString identifier = QStringLiteral("fake-1")) : name(std::move(identifier)) {}

    QString name;
    mutable int identifierCalls = 0;
    std::vector<int> batches;     // texts per call
    std::vector<QString> texts;   // every text embedded
    bool fail = false;
    int shortBy = 0;              // vectors left off each reply

    QString identifier() const override
    {
        ++identifierCalls;
        return name;
    }
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> input) override
    {
        batches.push_back(int(input.size()));
        texts.insert(texts.end(), input.begin(), input.end());
        if (fail)
            throw EmbeddingError();
        std::vector<std::vector<float>> out;
        for (std::size_t i = 0; i + std::size_t(shortBy) < input.size(); ++i)
            out.push_back({1.0f, float(input[i].size()), 0.5f, 0.25f});
        co_return out;
    }
};

// Records each call's texts; finds one "Topic" per text; can fail a chosen call and run a hook.
class RecordingExtractor : public GraphExtractor {
public:
    QString name = QStringLiteral("recording-1");
    int perCall = 16;
    std::vector<std::vector<QString>> calls;
    int atOnce = 1;                      // calls the graph pass may have under way at once
    int failOnCall = -1;                 // 1-based
    std::function<void(int)> onCall;     // with the 1-based call number
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    QString version() const override { return name; }
    int chunksPerCall() const override { return perCall; }
    int parallelCalls() const override { return atOnce; }
    QCoro::Task<std::vector<Findings>> extract(std::vector<QString> texts, Ontology ontology) override
    {
        calls.push_back(texts);
        const int number = int(calls.size());
        if (onCall)
            onCall(number);
        auto keep = gate;
        co_await keep->pass();
        if (number == failOnCall)
            throw MessageError(QStringLiteral("The graph service is down."));
        std::vector<Findings> out;
        for (std::size_t i = 0; i < texts.size(); ++i)
            out.push_back({{{QStringLiteral("Topic %1-%2").arg(number).arg(i), ontology.entityTypes.front().name}}, {}});
        co_return out;
    }
};

// Counts the SQL statements a store's connection runs while it is installed.
class StatementCounter {
public:
    explicit StatementCounter(PondStore &store)
    {
        m_db = store.db->read([](Db::Connection &db) { return db.handle(); });
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementCounter::traced, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    int count = 0;

private:
    static int traced(unsigned, void *context, void *, void *)
    {
        ++static_cast<StatementCounter *>(context)->count;
        return 0;
    }
    sqlite3 *m_db;
};

class IngestFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
    std::shared_ptr<TextParser> parser = std::make_shared<TextParser>();

    QString folder(const QString &name = QStringLiteral("Docs"))
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QUrl folderUrl(const QString &name = QStringLiteral("Docs")) { return QUrl::fromLocalFile(folder(name)); }

    // Writes a file (folders made as needed) and gives its path.
    QString write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // A ready document under "Seed/" of `passages` passages ("<text> 0", "<text> 1", ...) and no
    // vectors, stored directly; gives its id.
    qint64 seed(const QString &title, int passages, const QString &text = QStringLiteral("passage"))
    {
        PondDocument document;
        document.path = dir.filePath("Seed/" + title + ".txt");
        document.folder = dir.filePath("Seed");
        document.title = title;
        document.modifiedAt = QDateTime::currentDateTimeUtc();
        document.ingestedAt = document.modifiedAt;
        std::vector<PondChunk> chunks;
        for (int i = 0; i < passages; ++i)
            chunks.push_back({i, std::nullopt, QStringLiteral("%1 %2").arg(text).arg(i), 2, std::nullopt});
        return *store->saveDocument(document, chunks).id;
    }

    std::unique_ptr<PondIngestor> ingestor(std::shared_ptr<Embedder> embedder = nullptr,
                                           std::shared_ptr<GraphExtractor> extractor = nullptr,
                                           std::shared_ptr<const DocumentParser> fallback = nullptr)
    {
        return std::make_unique<PondIngestor>(store, parser, std::move(fallback), std::move(embedder), nullptr,
                                              std::move(extractor), Chunker{});
    }

    void ingest(PondIngestor &pond, std::vector<QUrl> folders) { Async::syncWait(pond.ingest(std::move(folders))); }

    std::optional<PondDocument> document(const QString &path) { return store->document(path); }
    QStringList paths()
    {
        QStringList out;
        for (const PondDocument &document : store->documents())
            out << QFileInfo(document.path).fileName();
        out.sort();
        return out;
    }
    qint64 scalar(const char *sql)
    {
        return store->db->read([sql](Db::Connection &db) {
            Db::Statement row = db.prepare(sql);
            return row.step() ? row.value<qint64>(0) : -1;
        });
    }
};

} // namespace IngestTesting
