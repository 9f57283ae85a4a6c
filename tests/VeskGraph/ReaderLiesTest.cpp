// The application believes nothing a reader says beyond what it can check. A stand-in reader
// that lies (page counts of millions or beyond any integer, frames claiming near the longest
// length, pages without end, one page of 100 MB, a text past the ceiling, frames of no kind, a
// child left behind, a stop) costs its document the refusal sentence; this process grows by
// little, and no process is left behind.

#include "Base/Async.h"
#include "Base/Files.h"
#include "PeakMemory.h"
#include "VeskGraph/Chunker.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"
#include "VeskGraph/ReaderPool.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <set>
#include <thread>

#include <unistd.h>

namespace ReaderLiesTest {

using namespace std::chrono_literals;

const QString tooLarge = QStringLiteral("Couldn't read it: The document is too large to be read.");
const QString tooLong = QStringLiteral("Couldn't read it: The document takes too long to be read.");
// What this process may grow by while a reader lies: the frames it takes in before it sees the
// lie, under the address sanitizer's own costs.
constexpr qint64 ownCeiling = 48LL * 1024 * 1024;
// The text past the ceiling is taken in before it is refused: its bytes, once.
constexpr qint64 ceilingTextCeiling = 96LL * 1024 * 1024;

// Limits a test waits on: a reader quiet for three seconds is overdue.
ReaderPool::Limits testLimits()
{
    ReaderPool::Limits limits = ReaderPool::defaultLimits();
    limits.pageTime = 3000ms;
    limits.documentTime = 20s;
    limits.pageDeadline = 3s;
    limits.deadlineFloor = 20s;
    limits.smallFileDeadline = 30s;
    limits.lookEvery = 100ms;
    return limits;
}

// The processes whose parent is this one.
std::set<pid_t> children()
{
    std::set<pid_t> found;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.read(512);
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toUtf8())
            found.insert(pid_t(pid));
    }
    return found;
}

bool alive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

struct Lie {
    const char *name;
    QByteArray bytes;
    // The refusal, or the text of the single page read.
    QString sentence;
    QString page = {};
    qint64 ceiling = ownCeiling;
};

class ReaderLies : public ::testing::TestWithParam<Lie> {
protected:
    QTemporaryDir dir;
};

// Each lie costs its document one sentence, within a small growth of this process, and leaves no
// reader behind once the pool is gone; the pool reads the next document with a fresh reader.
TEST_P(ReaderLies, CostTheirDocumentTheRefusalSentence)
{
    const Lie &lie = GetParam();
    const QString path = dir.filePath(QLatin1String(lie.name));
    Files::writeAtomically(path, lie.bytes);
    const std::set<pid_t> before = children();
    {
        const auto pool = std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), testLimits());
        const LocalParser parser(pool);
        std::optional<ParsedDocument> document;
        QString sentence;
        const qint64 growth = PeakMemory::peakGrowth([&] {
            try {
                document = parser.parseNow(QUrl::fromLocalFile(path));
            } catch (const Error &error) {
                sentence = error.description();
            }
        });
        if (lie.page.isEmpty()) {
            EXPECT_EQ(sentence, lie.sentence);
            EXPECT_FALSE(sentence.contains(QStringLiteral("vesk-reader"))) << sentence.toStdString();
            EXPECT_FALSE(sentence.contains(QStringLiteral("bad_alloc")));
        } else {
            ASSERT_TRUE(document) << sentence.toStdString();
            EXPECT_EQ(document->pages, QStringList{lie.page});
        }
        EXPECT_LT(growth, lie.ceiling);
        // A lying reader is not used again: the next document has a fresh one.
        const QString note = dir.filePath(QStringLiteral("note.txt"));
        Files::writeAtomically(note, "Plain words of a note.");
        EXPECT_EQ(parser.parseNow(QUrl::fromLocalFile(note)).pages, QStringList{QStringLiteral("Plain words of a note.")});
    }
    EXPECT_EQ(children(), before);
}

QByteArray pdfLike(int bytes)
{
    QByteArray pdf = "%PDF-1.7\n";
    pdf += QByteArray(bytes - pdf.size(), ' ');
    return pdf;
}

INSTANTIATE_TEST_SUITE_P(
    StandIn, ReaderLies,
    ::testing::Values(Lie{"count-millions.pdf", pdfLike(763), tooLarge}, Lie{"count-max.pdf", pdfLike(763), tooLarge},
                      Lie{"count-negative.pdf", pdfLike(763), tooLarge}, Lie{"pages-endless.pdf", pdfLike(763), tooLarge},
                      Lie{"text-endless.txt", "x", tooLarge}, Lie{"length-huge.txt", "x", tooLarge},
                      Lie{"length-claimed.txt", "x", tooLong}, Lie{"page-100mb.txt", "x", tooLarge},
                      Lie{"text-ceiling.txt", "x", tooLarge, {}, ceilingTextCeiling}, Lie{"type-unknown.txt", "x", tooLarge},
                      Lie{"failure-unknown.txt", "x", tooLarge},
                      Lie{"crash.pdf", pdfLike(763), tooLarge}, Lie{"spin.pdf", pdfLike(763), tooLong},
                      Lie{"hog.txt", "x", tooLarge}),
    [](const ::testing::TestParamInfo<Lie> &info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        }
        return name;
    });

class ReaderLiesAlone : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes) const
    {
        Files::writeAtomically(dir.filePath(name), bytes);
        return dir.filePath(name);
    }
    QTemporaryDir dir;
};

// A reader's failure that names its own private link names the document's path instead.
TEST_F(ReaderLiesAlone, AFailureNamesTheDocumentNotTheReadersFolder)
{
    const QString path = write(QStringLiteral("private-path.txt"), "x");
    const LocalParser parser(std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), testLimits()));
    try {
        parser.parseNow(QUrl::fromLocalFile(path));
        ADD_FAILURE() << "read";
    } catch (const Error &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Couldn't read it: cannot parse %1 at byte 9").arg(path));
    }
}

// A child a reader leaves behind ends with its reader.
TEST_F(ReaderLiesAlone, AChildLeftBehindEndsWithItsReader)
{
    const QString path = write(QStringLiteral("child.txt"), "x");
    QString page;
    {
        const LocalParser parser(std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), testLimits()));
        page = parser.parseNow(QUrl::fromLocalFile(path)).pages.value(0);
    }
    // A reader that may not make a process leaves none.
    if (page == QStringLiteral("no child"))
        return;
    ASSERT_TRUE(page.startsWith(QStringLiteral("child "))) << page.toStdString();
    const pid_t child = pid_t(page.mid(6).toInt());
    // Killed with its group; reaped by whoever took it in.
    for (int look = 0; look < 1000 && alive(child); ++look)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(alive(child));
}

// A reader stopped from outside is killed, not waited on, and a fresh one reads the document;
// a document whose every reader stops is left for later (not its failure), and no stopped
// reader stays behind.
TEST_F(ReaderLiesAlone, AStoppedReaderIsReplaced)
{
    const auto pool = std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), testLimits());
    const LocalParser parser(pool);
    const QString slow = write(QStringLiteral("slow.txt"), "A slow note.");
    std::atomic<bool> reading{true};
    std::jthread stopper([&] {
        // The first reader seen is stopped; whether that happens before or after it has read
        // the note, the note is read.
        while (reading.load()) {
            const std::vector<pid_t> readers = pool->processes();
            if (!readers.empty()) {
                ::kill(readers.front(), SIGSTOP);
                return;
            }
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(parser.parseNow(QUrl::fromLocalFile(slow)).pages, QStringList{QStringLiteral("A slow note.")});
    reading = false;
    stopper.join();

    const QString stopper2 = write(QStringLiteral("stopper.txt"), "x");
    try {
        parser.parseNow(QUrl::fromLocalFile(stopper2));
        ADD_FAILURE() << "read";
    } catch (const ReaderUnavailable &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Couldn't read it: its readers were stopped"));
    }
    for (const pid_t pid : pool->processes())
        ::kill(pid, SIGCONT); // a stopped idle reader from the first part, if the stop came late
}

// A document that failed because no reader could be started, not because of itself, says so in
// the pass and is read again at the next pass, though its file has not changed.
TEST_F(ReaderLiesAlone, ADocumentNoReaderCouldStartForIsReadAtTheNextPass)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Docs")));
    write(QStringLiteral("Docs/note.txt"), "Words of a note that waits for a reader.");
    const std::vector<QUrl> folders{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Docs")))};
    const std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
    {
        const auto none = std::make_shared<ReaderPool>(dir.filePath(QStringLiteral("no-such-reader")), testLimits());
        PondIngestor pond(store, std::make_shared<LocalParser>(none), nullptr, nullptr, nullptr, nullptr, Chunker{});
        Async::syncWait(pond.ingest(folders));
        EXPECT_EQ(pond.progress().failed.at(QStringLiteral("note.txt")),
                  QStringLiteral("Couldn't read it: the document reader could not be started"));
        ASSERT_EQ(store->documents().size(), 1u);
        EXPECT_EQ(store->documents().front().status, QStringLiteral("failed"));
    }
    const auto readers = std::make_shared<ReaderPool>(QString(), testLimits());
    PondIngestor pond(store, std::make_shared<LocalParser>(readers), nullptr, nullptr, nullptr, nullptr, Chunker{});
    Async::syncWait(pond.ingest(folders));
    EXPECT_EQ(pond.progress().total, 1);
    EXPECT_TRUE(pond.progress().failed.empty());
    ASSERT_EQ(store->documents().size(), 1u);
    EXPECT_EQ(store->documents().front().status, QStringLiteral("ready"));
}

} // namespace ReaderLiesTest
