// A pond written the way the ingest and the graph pass write it, by a process killed with SIGKILL
// in the middle: the pond must open whole, with every write the process saw committed.

#include "VeskGraph/PondStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>

namespace {

const char *const pondVariable = "VESK_DURABILITY_POND";
const char *const firstVariable = "VESK_DURABILITY_FIRST";
constexpr int passagesPerDocument = 3;

QString durabilityPath(int n) { return QStringLiteral("/pond/%1.txt").arg(n); }

// A word of letters for the number, so that names and full-text terms of two documents never meet.
QString durabilityWord(int n)
{
    QString word = QStringLiteral("Q");
    for (const QChar digit : QString::number(n))
        word += QChar(u'a' + (digit.unicode() - u'0'));
    return word;
}

PondDocument durabilityDocument(int n)
{
    PondDocument document;
    document.path = durabilityPath(n);
    document.folder = QStringLiteral("/pond");
    document.title = QStringLiteral("Log %1").arg(n);
    document.contentHash = QString(64, QLatin1Char('c'));
    document.size = n;
    document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    document.ingestedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
    return document;
}

// Lines of "committed <n>" the parent reads, printed only after the writes of document n returned.
std::set<int> committedIn(const QByteArray &output)
{
    std::set<int> committed;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("committed "))
            committed.insert(line.mid(10).trimmed().toInt());
    }
    return committed;
}

} // namespace

// The writing process: stores one document after another with its passages and vectors (their
// full-text entries filled every fourth document), maps it (one write for the findings of its
// passages, then the mark), and says so; it runs until killed.
TEST(PondDurabilityChild, WritesUntilKilled)
{
    const QString pond = qEnvironmentVariable(pondVariable);
    if (pond.isEmpty())
        GTEST_SKIP() << "run by PondDurabilityTest in a process of its own";
    auto store = PondStore::open(pond);
    for (int n = qEnvironmentVariableIntValue(firstVariable);; ++n) {
        std::vector<PondChunk> chunks;
        for (int i = 0; i < passagesPerDocument; ++i) {
            std::vector<float> vector(64, 0.0f);
            vector[std::size_t((n + i) % 64)] = 1.0f;
            chunks.push_back({i, std::nullopt, QStringLiteral("Keeper %1 wrote passage %2 of the harbour log").arg(durabilityWord(n)).arg(i),
                              12, std::move(vector)});
        }
        // As the ingest writes: the passages wait for the full-text index, filled every few
        // documents, so a kill often falls between the rows and the fill.
        const PondDocument stored = store->saveDocuments({{durabilityDocument(n), chunks}}, PondStore::FullText::later).front();
        if (n % 4 == 3)
            store->fillFullText();
        std::vector<std::pair<qint64, Findings>> found;
        for (const auto &[id, text] : store->chunkTexts(*stored.id))
            found.emplace_back(id, Findings{{{QStringLiteral("Keeper ") + durabilityWord(n), QStringLiteral("Person")},
                                             {QStringLiteral("Port ") + durabilityWord(n), QStringLiteral("Place")}},
                                            {{QStringLiteral("Keeper ") + durabilityWord(n), QStringLiteral("works_at"),
                                              QStringLiteral("Port ") + durabilityWord(n)}}});
        store->storeFindings(found);
        store->markGraphed(*stored.id, QDateTime::currentDateTimeUtc());
        std::printf("committed %d\n", n);
        std::fflush(stdout);
    }
}

TEST(PondDurabilityTest, KillingTheWriterMidPassLosesNothingCommitted)
{
    QTemporaryDir dir;
    const QString pond = dir.filePath(QStringLiteral("pond.vesk"));
    std::set<int> committed;
    // Killed at once, and again twice on the pond the earlier processes left (opened and closed
    // again in between, so that the later ones start from a checkpointed file).
    const int killAfter[] = {1, 8, 24};
    int round = 0;
    for (const int lines : killAfter) {
        SCOPED_TRACE(lines);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(pondVariable), pond);
        env.insert(QString::fromLatin1(firstVariable), QString::number(1000 * round++));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PondDurabilityChild.*")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        while (int(committedIn(output).size()) < lines) {
            ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
            output += child.readAllStandardOutput();
        }
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        output += child.readAllStandardOutput();
        const std::set<int> now = committedIn(output);
        committed.insert(now.begin(), now.end());

        // Opened again as the application opens it after a crash.
        auto store = PondStore::open(pond);
        EXPECT_TRUE(store->db->isWriteAheadLogged());
        store->db->read([](Db::Connection &db) {
            Db::Statement check = db.prepare("PRAGMA integrity_check");
            ASSERT_TRUE(check.step());
            EXPECT_EQ(check.value<QString>(0), "ok");
            Db::Statement keys = db.prepare("PRAGMA foreign_key_check");
            EXPECT_FALSE(keys.step());
        });
        store->db->write([](Db::Connection &db) {
            // With rank 1 the index is also checked against the passages' texts.
            db.executeScript("INSERT INTO chunks_fts(chunks_fts, rank) VALUES ('integrity-check', 1)");
        });
        std::set<qint64> pending;
        for (const PondDocument &document : store->pendingGraphDocuments())
            pending.insert(*document.id);
        EXPECT_LE(pending.size(), std::size_t(round)); // at most the document in work when each process died
        for (const int n : committed) {
            SCOPED_TRACE(n);
            const std::optional<PondDocument> document = store->document(durabilityPath(n));
            ASSERT_TRUE(document);
            EXPECT_TRUE(document->graphAt);
            EXPECT_EQ(pending.count(*document->id), 0u);
            EXPECT_EQ(store->chunks(*document->id).size(), std::size_t(passagesPerDocument));
            const auto mentions = store->db->read([&](Db::Connection &db) {
                Db::Statement rows = db.prepare(
                    "SELECT COUNT(*) FROM mentions m JOIN chunks c ON c.id = m.chunk_id JOIN entities e ON e.id = m.entity_id "
                    "WHERE c.document_id = ? AND e.mention_count = ?");
                rows.bindAll(*document->id, passagesPerDocument);
                return rows.step() ? rows.value<int>(0) : -1;
            });
            EXPECT_EQ(mentions, 2 * passagesPerDocument);
            const auto indexed = store->db->read([&](Db::Connection &db) {
                Db::Statement rows = db.prepare("SELECT COUNT(*) FROM chunks_fts f JOIN chunks c ON c.id = f.rowid "
                                                "WHERE chunks_fts MATCH ? AND c.document_id = ?");
                rows.bindAll(QStringLiteral("\"keeper %1 wrote\"").arg(durabilityWord(n)), *document->id);
                return rows.step() ? rows.value<int>(0) : -1;
            });
            EXPECT_EQ(indexed, passagesPerDocument);
        }
        EXPECT_GE(store->vectorCount(), int(committed.size()) * passagesPerDocument);
    }
    EXPECT_GE(committed.size(), 33u);
}
