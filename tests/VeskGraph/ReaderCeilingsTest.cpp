// Crafted PDFs of a few kilobytes that declare images of gigabytes, reach them through inline
// images, patterns, annotations, Type 3 glyphs and soft masks, run one operator without end, or
// hold a hundred thousand pages, read through the local parser as the pond reads them. Whatever
// process reads them, each is refused ("too large", or the sentence for a reading that took too
// long) or read with its pages left out, within a reader's memory measured over the whole process
// tree, while this process barely grows; dense real pages (a plot of 40,000 marks, a map of
// 110,000 paths) are read with both pages' text.
//
// The hostile files are read under small limits of the test's own (a page's and a document's
// time), so that they end soon on a busy machine whichever limit each meets first; the dense
// pages under the application's own limits, which they must stay within. Each reading has a
// bounded wait, longer than the reading's own deadline: a reading that never comes back ends the
// program with the file's name rather than hang the run, and so does a process tree that passes
// twice the bound.

#include "Base/Async.h"
#include "Base/Files.h"
#include "CraftedPdf.h"
#include "PeakMemory.h"
#include "VeskGraph/LocalParser.h"

#include "VeskGraph/ReaderPool.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace ReaderCeilingsTest {

using namespace std::chrono_literals;

const QString tooLarge = QStringLiteral("Couldn't read it: The document is too large to be read.");

// What a pass may take, its readers included.
constexpr qint64 treeBound = 1024LL * 1024 * 1024;
// What the application's own process may grow by while a reader reads: the answer and the
// reader's bookkeeping, under the address sanitizer's own costs.
constexpr qint64 selfBound = 128LL * 1024 * 1024;
// Small limits for the hostile files: whatever a file makes its reader do, it ends within a
// minute.
ReaderPool::Limits hostileLimits()
{
    ReaderPool::Limits limits = ReaderPool::defaultLimits();
    limits.pageTime = 2s;
    limits.documentTime = 20s;
    limits.pageDeadline = 10s;
    limits.deadlineFloor = 20s;
    limits.deadlinePerMegabyte = 5s;
    limits.deadlinePerPage = 10ms;
    limits.smallFileDeadline = 40s;
    limits.documentDeadline = 60s;
    limits.maxLeftOutPages = 4;
    return limits;
}

// The pools of the two kinds of file, each made once: what this process takes at its first
// reading is taken once.
const std::shared_ptr<ReaderPool> &hostilePool()
{
    static const auto pool = std::make_shared<ReaderPool>(QString(), hostileLimits());
    return pool;
}
const std::shared_ptr<ReaderPool> &densePool()
{
    static const auto pool = std::make_shared<ReaderPool>();
    return pool;
}

// Longer than the reading's own deadline (its file's, with all its pages, plus the time a reader
// may stay quiet) and a minute for the readers' starts: a reading still going after it is a hang.
std::chrono::seconds hangAfter(const ReaderPool &pool, qint64 bytes)
{
    const ReaderPool::Limits &limits = pool.limits();
    const auto deadline = ReaderPool::deadlineFor(limits, bytes, ReaderPool::mostPagesFor(bytes));
    return std::chrono::duration_cast<std::chrono::seconds>(deadline) + limits.pageDeadline + 60s;
}

// Whether the sentence says a reading passed its limit: the size ceiling, or the time one (a
// sentence of the same style that says the document took too long).
bool limitSentence(const QString &sentence)
{
    return sentence == tooLarge
        || (sentence.startsWith(QStringLiteral("Couldn't read it: The document ")) && sentence.contains(QStringLiteral("too long")));
}

// Ends the program when `done` is not called within `limit`.
class HangGuard {
public:
    HangGuard(QString what, std::chrono::seconds limit) : m_what(std::move(what))
    {
        m_thread = std::thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, limit, [this] { return m_done; })) {
                std::fprintf(stderr, "%s: the reading never came back\n", qPrintable(m_what));
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    QString m_what;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

struct Reading {
    std::optional<ParsedDocument> document;
    QString sentence; // the refusal's description
    PeakMemory::TreeSampler::Peaks peaks;
    std::chrono::milliseconds took{};
};

class ReaderCeilings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These files take gigabytes or run for hours in a reader that does not hold them to
        // limits of the system's: until the reader process is built, they are run only on demand.
#ifndef VESK_READER_PROCESS
        if (qEnvironmentVariable("VESK_CEILING_TESTS") != QStringLiteral("1"))
            GTEST_SKIP() << "the reader process is not built (VESK_CEILING_TESTS=1 runs these anyway)";
#endif
    }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        Files::writeAtomically(dir.filePath(name), bytes);
        return dir.filePath(name);
    }

    // Reads `path` through the parser's asynchronous interface, as the ingest does, with the
    // readers of `pool`.
    Reading read(const QString &path, const std::shared_ptr<ReaderPool> &pool) const
    {
        const LocalParser parser(pool);
        warmUp(pool);
        Reading reading;
        const HangGuard guard(path, hangAfter(*pool, QFileInfo(path).size()));
        PeakMemory::TreeSampler sampler(2 * treeBound);
        const auto start = std::chrono::steady_clock::now();
        try {
            reading.document = Async::syncWait(parser.parse(QUrl::fromLocalFile(path)));
        } catch (const ParseError &error) {
            reading.sentence = error.description();
        } catch (const Error &error) {
            reading.sentence = error.description();
        }
        reading.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        reading.peaks = sampler.stop();
        return reading;
    }

    // What this process takes once, at its first reading of any PDF (the word list that joins
    // hyphenated words, the readers' pool), is no document's: a small PDF is read first.
    void warmUp(const std::shared_ptr<ReaderPool> &pool) const
    {
        static std::set<const ReaderPool *> done;
        if (!done.insert(pool.get()).second)
            return;
        const LocalParser parser(pool);
        const QString path = dir.filePath(QStringLiteral("warm-up.pdf"));
        Files::writeAtomically(path, CraftedPdf::scatterPlot(10));
        try {
            Async::syncWait(parser.parse(QUrl::fromLocalFile(path)));
        } catch (const Error &) {
        }
    }

    QTemporaryDir dir;
};

class HostileFiles : public ReaderCeilings, public ::testing::WithParamInterface<CraftedPdf::Crafted> {};

// The file is refused for its size or its time, or read with the pages that passed a limit left
// out; the reader's memory and this process's stay within their bounds.
TEST_P(HostileFiles, AreRefusedOrLeftOutWithinTheReadersLimits)
{
    const CraftedPdf::Crafted &crafted = GetParam();
    const QByteArray bytes = crafted.make();
    const QString path = write(QString::fromLatin1(crafted.name), bytes);

    const Reading reading = read(path, hostilePool());
    std::printf("%s: %lld bytes, %s in %lld ms, tree peak %lld MB, this process %lld MB\n", crafted.name,
                (long long)bytes.size(),
                reading.document ? qPrintable(QStringLiteral("read, pages left out: %1").arg(reading.document->leftOutPages.size()))
                                 : qPrintable(reading.sentence),
                (long long)reading.took.count(), (long long)(reading.peaks.tree >> 20), (long long)(reading.peaks.self >> 20));
    if (reading.document)
        EXPECT_FALSE(reading.document->leftOutPages.isEmpty()) << "read whole, as if nothing had passed a limit";
    else
        EXPECT_TRUE(limitSentence(reading.sentence) || reading.sentence == ParseError::empty().description())
            << reading.sentence.toStdString();
    EXPECT_LT(reading.peaks.tree, treeBound);
    EXPECT_LT(reading.peaks.self, selfBound);
}

INSTANTIATE_TEST_SUITE_P(Crafted, HostileFiles, ::testing::ValuesIn(CraftedPdf::hostile()),
                         [](const ::testing::TestParamInfo<CraftedPdf::Crafted> &info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 if (c == '.')
                                     break;
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             }
                             return name;
                         });

// A paper's plot of 40,000 marks and a map of 110,000 paths are pages like any other: both pages
// of each document are read, nothing is left out, within the same bounds.
TEST_F(ReaderCeilings, DensePlotsAndMapsAreReadWithBothPages)
{
    for (const CraftedPdf::Crafted &crafted : CraftedPdf::dense()) {
        SCOPED_TRACE(crafted.name);
        const Reading reading = read(write(QString::fromLatin1(crafted.name), crafted.make()), densePool());
        std::printf("%s: %s in %lld ms, tree peak %lld MB, this process %lld MB\n", crafted.name,
                    reading.document ? "read" : qPrintable(reading.sentence), (long long)reading.took.count(),
                    (long long)(reading.peaks.tree >> 20), (long long)(reading.peaks.self >> 20));
        if (!reading.document) {
            ADD_FAILURE() << "refused: " << reading.sentence.toStdString();
            continue;
        }
        ASSERT_EQ(reading.document->pages.size(), 2);
        EXPECT_TRUE(reading.document->pages[0].contains(QStringLiteral("five-year survey")));
        EXPECT_TRUE(reading.document->pages[1].contains(QStringLiteral("Figure")));
        EXPECT_TRUE(reading.document->pages[1].contains(QStringLiteral("2019 to 2023"))
                    || reading.document->pages[1].contains(QStringLiteral("field edge")));
        EXPECT_TRUE(reading.document->leftOutPages.isEmpty());
        EXPECT_LT(reading.peaks.tree, treeBound);
        EXPECT_LT(reading.peaks.self, selfBound);
    }
}

// The crafted files are whole PDFs, and small: a few kilobytes each, apart from the documents of
// thousands of pages.
TEST(CraftedFiles, AreWholeAndSmall)
{
    for (const CraftedPdf::Crafted &crafted : CraftedPdf::hostile()) {
        SCOPED_TRACE(crafted.name);
        const QByteArray bytes = crafted.make();
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        EXPECT_TRUE(bytes.endsWith("%%EOF\n"));
        const bool manyPages = QByteArray(crafted.name).endsWith("-pages.pdf");
        EXPECT_LT(bytes.size(), manyPages ? 8 * 1024 * 1024 : 16 * 1024);
    }
}

} // namespace ReaderCeilingsTest
