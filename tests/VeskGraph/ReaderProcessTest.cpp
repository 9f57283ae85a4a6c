// Documents are read in reader processes the system holds to their limits. Readers that crash,
// spin or allocate without end, and PDFs of a few kilobytes whose pages would take without end to
// read or gigabytes to draw, cost their document (or only their page) one sentence, within the
// memory of one reader, the test's own process unchanged; real documents read as in this process.

#include "Base/Async.h"
#include "Base/Files.h"
#include "CraftedPdf.h"
#include "DocumentFixtures.h"
#include "PeakMemory.h"
#include "TextPdf.h"
#include "Platform/TextRecognizer.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/ReaderPool.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <optional>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ReaderProcessTest {

const QString tooLarge = QStringLiteral("Couldn't read it: The document is too large to be read.");
const QString tooLong = QStringLiteral("Couldn't read it: The document takes too long to be read.");
// A reader's limit and what a sanitized reader holds at its start beside it.
constexpr qint64 treeCeiling = 512LL * 1024 * 1024;
// What the test's own process may grow by while a reader misbehaves: the pages it receives.
constexpr qint64 ownCeiling = 48LL * 1024 * 1024;

QByteArray streamObject(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `pages` pages (objects 3 on) that all draw the content stream `content` with `resources`;
// `more` are objects after them, numbered on from 3 + pages + 1.
QByteArray pagesPdf(int pages, const QByteArray &resources, const QByteArray &content, const QList<QByteArray> &more)
{
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray()};
    const int contentNumber = 3 + pages;
    QByteArrayList kids;
    for (int i = 0; i < pages; ++i) {
        kids << QByteArray::number(objects.size() + 1) + " 0 R";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents "
                + QByteArray::number(contentNumber) + " 0 R >>";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids.join(' ') + "] /Count " + QByteArray::number(pages) + " >>";
    objects << streamObject(QByteArray(), content);
    objects << more;
    return Fixtures::pdfOf(objects);
}

// One page that draws a form which draws the next form twice, `levels` deep; the last draws `leaf`.
// Each form names a font among its resources unless `fonts` is false.
QByteArray formTreePdf(int levels, const QByteArray &leaf, bool fonts = true)
{
    // Page 3, content 4, font 5, forms 6 on.
    const QByteArray font = fonts ? "/Font << /F1 5 0 R >>" : "";
    QList<QByteArray> more = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int level = 0; level < levels; ++level) {
        const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + font;
        if (level + 1 < levels)
            more << streamObject(form + " /XObject << /X " + QByteArray::number(7 + level) + " 0 R >> >>", "/X Do /X Do");
        else
            more << streamObject(form + " >>", leaf);
    }
    return pagesPdf(1, "<< " + font + " /XObject << /X 6 0 R >> >>", "/X Do", more);
}

// A JBIG2 stream of one page-information segment declaring a page of `width` by `height`.
QByteArray jbig2Page(quint32 width, quint32 height)
{
    const auto number = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    // Segment 0, type 48, no referred segments, page 1, 19 bytes of data.
    return number(0) + QByteArray("\x30\x00\x01", 3) + number(19) + number(width) + number(height) + number(0) + number(0)
        + QByteArray(3, '\0');
}

// `pages` pages without text that all draw one image declared by `dictionary` with `data`.
QByteArray imagePagesPdf(int pages, const QByteArray &dictionary, const QByteArray &data)
{
    const QByteArray image = QByteArray::number(3 + pages + 1) + " 0 R";
    return pagesPdf(pages, "<< /XObject << /Im " + image + " >> >>", "q 612 0 0 792 0 0 cm /Im Do Q",
                    {streamObject("/Type /XObject /Subtype /Image " + dictionary, data)});
}

// Limits of the tests: a page's processor time and a document's short enough for a test to wait
// on; the wall-clock deadlines far beyond them, so that no verdict depends on how busy the
// machine is.
ReaderPool::Limits testLimits()
{
    ReaderPool::Limits limits = ReaderPool::defaultLimits();
    limits.pageTime = std::chrono::milliseconds(3000);
    limits.documentTime = std::chrono::seconds(6);
    limits.deadlineFloor = std::chrono::seconds(300);
    limits.smallFileDeadline = std::chrono::seconds(300);
    return limits;
}

// The peak resident memory of every reader of a pool, read from the system every millisecond while
// it lives; a peak is the system's high-water mark, so it misses at most the last millisecond of
// a reader.
class ReaderPeaks {
public:
    explicit ReaderPeaks(const ReaderPool &pool)
        : m_sampler([this, &pool](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  for (const pid_t pid : pool.processes())
                      m_peak = std::max(m_peak.load(), highWater(pid));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    qint64 peak() const { return m_peak.load(); }

private:
    // Read without the heap: the sampler's own churn would show as this process's growth.
    static qint64 highWater(pid_t pid)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 0;
        char text[8192];
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0)
            return 0;
        text[got] = '\0';
        const char *line = std::strstr(text, "VmHWM:");
        return line ? std::atoll(line + 6) * 1024 : 0;
    }
    std::atomic<qint64> m_peak{0};
    std::jthread m_sampler;
};

struct Crafted {
    const char *name;
    QByteArray pdf;
};

struct Verdict {
    std::optional<ParsedDocument> document;
    QString sentence;
    qint64 ownGrowth = 0;
};

class ReaderProcesses : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes) const
    {
        Files::writeAtomically(dir.filePath(name), bytes);
        return dir.filePath(name);
    }
    // What `parser` makes of `path`: the document or the sentence, and how much this process grew.
    static Verdict verdict(const LocalParser &parser, const QString &path)
    {
        Verdict verdict;
        verdict.ownGrowth = PeakMemory::peakGrowth([&] {
            try {
                verdict.document = parser.parseNow(QUrl::fromLocalFile(path));
            } catch (const Error &error) {
                verdict.sentence = error.description();
            }
        });
        return verdict;
    }

    QTemporaryDir dir;
};

// A stand-in that crashes, spins or allocates without end gives its document one sentence, the
// readers' memory stays within their limit and this process's does not grow; the next document
// is read by a fresh reader.
TEST_F(ReaderProcesses, ReadersThatCrashSpinOrAllocateCostTheirDocumentOnly)
{
    const QString good = write(QStringLiteral("good.txt"), "Plain words of a note.");
    const struct {
        const char *name;
        QString sentence;
    } cases[] = {{"crash.txt", tooLarge}, {"spin.txt", tooLong}, {"hog.txt", tooLarge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pool = std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), testLimits());
        const LocalParser parser(pool);
        const ReaderPeaks readers(*pool);
        const Verdict bad = verdict(parser, write(QLatin1String(c.name), "anything"));
        EXPECT_EQ(bad.sentence, c.sentence);
        EXPECT_LT(bad.ownGrowth, ownCeiling);
        EXPECT_GT(readers.peak(), 0);
        EXPECT_LT(readers.peak(), treeCeiling);
        const Verdict next = verdict(parser, good);
        ASSERT_TRUE(next.document) << next.sentence.toStdString();
        EXPECT_EQ(next.document->pages, QStringList{QStringLiteral("Plain words of a note.")});
    }
}

// A reader may make no socket of the internet.
TEST_F(ReaderProcesses, AReaderHasNoNetwork)
{
    const LocalParser parser(std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), testLimits()));
    EXPECT_EQ(verdict(parser, write(QStringLiteral("network.txt"), "x")).sentence, QStringLiteral("Couldn't read it: refused"));
}

// Quitting kills the readers at once, a reader in the middle of a page too; the reading that
// waited on it ends as cancelled, and nothing is read afterwards.
TEST_F(ReaderProcesses, StoppingThePoolKillsItsReadersAtOnce)
{
    ReaderPool::Limits limits = testLimits();
    limits.documentTime = std::chrono::seconds(600);
    const auto pool = std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), limits);
    const QString spin = write(QStringLiteral("spin.txt"), "x");
    std::future<void> reading = std::async(std::launch::async, [&] { LocalParser(pool).parseNow(QUrl::fromLocalFile(spin)); });
    std::vector<pid_t> readers;
    while ((readers = pool->processes()).empty())
        std::this_thread::yield();
    pool->stop();
    EXPECT_THROW(reading.get(), Async::Cancelled);
    for (const pid_t pid : readers)
        EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH); // killed and reaped
    EXPECT_TRUE(pool->processes().empty());
    EXPECT_THROW(LocalParser(pool).parseNow(QUrl::fromLocalFile(spin)), Async::Cancelled);
}

// A reader left idle ends after its time and gives its memory back; the next document starts a
// fresh one.
TEST_F(ReaderProcesses, IdleReadersEnd)
{
    ReaderPool::Limits limits = testLimits();
    limits.idleEnd = std::chrono::seconds(1);
    const auto pool = std::make_shared<ReaderPool>(QString(), limits);
    const QUrl note = QUrl::fromLocalFile(write(QStringLiteral("note.txt"), "A note."));
    LocalParser(pool).parseNow(note);
    const std::vector<pid_t> readers = pool->processes();
    ASSERT_EQ(readers.size(), 1u);
    // Ended, then reaped.
    while (!pool->processes().empty() || ::kill(readers[0], 0) == 0)
        std::this_thread::yield();
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(LocalParser(pool).parseNow(note).pages, QStringList{QStringLiteral("A note.")});
}

// Real documents read through the reader give the very pages this process reads: the LaTeX
// manuals when they are installed, and PDFs made here, a long one read in runs by several readers.
TEST_F(ReaderProcesses, RealDocumentsReadAsInThisProcess)
{
    QStringList paths;
    QList<QStringList> pages;
    for (int page = 0; page < 130; ++page)
        pages.append({QStringLiteral("Page %1 of a long report.").arg(page + 1), QStringLiteral("Its findings, line two.")});
    paths << dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(Fixtures::writeTextPdf(paths.back(), pages));
    paths << dir.filePath(QStringLiteral("short.pdf"));
    ASSERT_TRUE(Fixtures::writeTextPdf(paths.back(), {{QStringLiteral("A short note of some twenty words at least.")}, {QStringLiteral("7")}}));
    for (const char *manual : {"/usr/share/doc/texlive-doc/latex/base/usrguide.pdf", "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf"}) {
        if (QFileInfo::exists(QLatin1String(manual)))
            paths << QLatin1String(manual);
    }
    const LocalParser here(TesseractRecognizer::shared());
    const auto pool = std::make_shared<ReaderPool>(QString(), testLimits());
    const LocalParser there(pool);
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const ParsedDocument expected = here.parseNow(QUrl::fromLocalFile(path));
        const Verdict read = verdict(there, path);
        ASSERT_TRUE(read.document) << read.sentence.toStdString();
        EXPECT_EQ(*read.document, expected);
        EXPECT_TRUE(read.document->leftOutPages.isEmpty());
    }
}

// The reader reads the descriptor the application opened, never the path: a file put in the
// opened file's place afterwards is not what it reads.
TEST_F(ReaderProcesses, TheReaderReadsTheOpenedFileNotThePath)
{
    const QString path = write(QStringLiteral("note.txt"), "The words of the file that was opened.");
    const auto opened = std::make_shared<const Files::RegularFile>(Files::RegularFile::open(path));
    write(QStringLiteral("note.txt"), "Words put in its place afterwards.");
    const LocalParser parser(std::make_shared<ReaderPool>(QString(), testLimits()));
    auto read = parser.parseFile(opened, QUrl::fromLocalFile(path));
    const ParsedDocument document = Async::syncWait(std::move(read));
    EXPECT_EQ(document.pages, QStringList{QStringLiteral("The words of the file that was opened.")});
}

// Files a reader cannot read fail through the reader with the very error, and sentence, this
// process gives: the file's own name in it, though the reader only had its descriptor.
TEST_F(ReaderProcesses, FailuresThroughTheReaderAreThoseOfThisProcess)
{
    QStringList paths = {
        write(QStringLiteral("legacy.txt"), "caf\xe9 au lait"),
        write(QStringLiteral("blank.html"), "<html><body>  <p> </p></body></html>"),
        write(QStringLiteral("fake.pdf"), "not a PDF at all"),
        write(QStringLiteral("fake.png"), "not a picture"),
        write(QStringLiteral("fake.docx"), "not an archive"),
        write(QStringLiteral("archive.tar.gz"), "x"),
        dir.filePath(QStringLiteral("missing.pdf")),
        dir.filePath(QStringLiteral("missing.txt")),
    };
    const auto outcome = [](const LocalParser &parser, const QString &path) {
        try {
            parser.parseNow(QUrl::fromLocalFile(path));
            return QStringLiteral("read");
        } catch (const ParseError &error) {
            return QStringLiteral("ParseError: ") + error.description();
        } catch (const Files::FileError &error) {
            return QStringLiteral("FileError: ") + error.description();
        } catch (const Error &error) {
            return QStringLiteral("Error: ") + error.description();
        }
    };
    const LocalParser here(TesseractRecognizer::shared());
    const LocalParser there(std::make_shared<ReaderPool>(QString(), testLimits()));
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString expected = outcome(here, path);
        EXPECT_NE(expected, QStringLiteral("read"));
        EXPECT_EQ(outcome(there, path), expected);
    }
}

// A plot of 40,000 markers drawn as forms, beside a page of text, is read whole: both pages.
TEST_F(ReaderProcesses, ADensePlotPageIsReadWithItsText)
{
    QByteArray plot = "BT /F1 10 Tf 40 760 Td (Figure 2: the scatter of every measurement taken in the survey) Tj ET\n";
    for (int i = 0; i < 40'000; ++i)
        plot += "q 1 0 0 1 " + QByteArray::number(40 + (i * 37) % 530) + ' ' + QByteArray::number(40 + (i * 91) % 700) + " cm /M Do Q\n";
    const QByteArray text = "BT /F1 12 Tf 40 700 Td (The survey measured the lake every morning for a year.) Tj ET";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> /XObject << /M 8 0 R >> >> /Contents 7 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        streamObject(QByteArray(), text),
        streamObject(QByteArray(), plot),
        streamObject("/Type /XObject /Subtype /Form /BBox [0 0 3 3]", "0 0 3 3 re f"),
    };
    const LocalParser parser(std::make_shared<ReaderPool>(QString(), testLimits()));
    const Verdict read = verdict(parser, write(QStringLiteral("plot.pdf"), Fixtures::pdfOf(objects)));
    ASSERT_TRUE(read.document) << read.sentence.toStdString();
    ASSERT_EQ(read.document->pages.size(), 2);
    EXPECT_TRUE(read.document->pages[0].contains(QStringLiteral("measured the lake"))) << read.document->pages[0].toStdString();
    EXPECT_TRUE(read.document->pages[1].contains(QStringLiteral("scatter of every measurement"))) << read.document->pages[1].toStdString();
    EXPECT_TRUE(read.document->leftOutPages.isEmpty());
}

// A page of forms that draw one another twice, 30 levels of strokes or of nothing at all (a
// thousand million forms), passes its time: it is left out alone, the pages around it are read,
// and the document says which page was left out. A document of nothing but such a page takes too
// long. The same tree of text (a thousand million glyphs, each one kept by the text reader) may
// take the reader past its memory first: that document is then too large.
TEST_F(ReaderProcesses, APageThatPassesItsTimeIsLeftOutAlone)
{
    const QByteArray page = "BT /F1 12 Tf 20 700 Td (An ordinary page of the same report, with words.) Tj ET";
    const auto treeBetweenPages = [&](const QByteArray &leaf) {
        // Pages 3, 4 and 5; the middle one draws the tree of forms 8 on.
        QList<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> /Contents 7 0 R >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> /XObject << /X 9 0 R >> >> /Contents 8 0 R >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> /Contents 7 0 R >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            streamObject(QByteArray(), page),
            streamObject(QByteArray(), "/X Do"),
        };
        constexpr int levels = 30;
        for (int level = 0; level < levels; ++level) {
            const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >>";
            if (level + 1 < levels)
                objects << streamObject(form + " /XObject << /X " + QByteArray::number(10 + level) + " 0 R >> >>", "/X Do /X Do");
            else
                objects << streamObject(form + " >>", leaf);
        }
        return Fixtures::pdfOf(objects);
    };
    const QList<Crafted> cases = {
        {"strokes", treeBetweenPages("0 0 m 1 1 l S")},
        {"nothing", treeBetweenPages("")},
    };
    const LocalParser parser(std::make_shared<ReaderPool>(QString(), testLimits()));
    for (const Crafted &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.pdf.size(), 8 * 1024);
        const Verdict read = verdict(parser, write(QStringLiteral("tree.pdf"), c.pdf));
        ASSERT_TRUE(read.document) << read.sentence.toStdString();
        ASSERT_EQ(read.document->pages.size(), 3);
        EXPECT_TRUE(read.document->pages[0].contains(QStringLiteral("ordinary page")));
        EXPECT_EQ(read.document->pages[1], QString());
        EXPECT_TRUE(read.document->pages[2].contains(QStringLiteral("ordinary page")));
        EXPECT_EQ(read.document->leftOutPages, QList<int>{2});
        EXPECT_LT(read.ownGrowth, ownCeiling);
    }
    EXPECT_EQ(verdict(parser, write(QStringLiteral("only.pdf"), formTreePdf(30, ""))).sentence, tooLong);
    // Which limit the tree of text meets first, its memory or its time, depends on the speed of
    // the machine; either way it costs only itself.
    const Verdict text = verdict(parser, write(QStringLiteral("text.pdf"), treeBetweenPages("BT /F1 1 Tf 10 10 Td (ab) Tj ET")));
    if (text.document)
        EXPECT_EQ(text.document->leftOutPages, QList<int>{2});
    else
        EXPECT_TRUE(text.sentence == tooLarge || text.sentence == tooLong) << text.sentence.toStdString();
    EXPECT_LT(text.ownGrowth, ownCeiling);
}

// Images of a size no page needs, declared by their dictionary or by the JBIG2 page they decode
// to, take the reader past one of its limits when their page is drawn: the document is refused,
// within the reader's memory; an image of a real scan is drawn and recognised.
TEST_F(ReaderProcesses, ImagesOfGiantSizeTakeOnlyTheirReaderPastItsMemory)
{
    const QByteArray giantJbig2 = jbig2Page(65536, 65535);
    const QByteArray jbig2 = "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode";
    const QList<Crafted> cases = {
        {"JBIG2 image of 65536 by 65535", imagePagesPdf(1, "/Width 65536 /Height 65535 " + jbig2, giantJbig2)},
        {"image of 16 by 16 whose JBIG2 page is 65536 by 65535", imagePagesPdf(1, "/Width 16 /Height 16 " + jbig2, giantJbig2)},
        {"192 pages sharing the JBIG2 image", imagePagesPdf(192, "/Width 65536 /Height 65535 " + jbig2, giantJbig2)},
    };
    {
        const auto pool = std::make_shared<ReaderPool>(QString(), testLimits());
        const LocalParser parser(pool);
        const ReaderPeaks readers(*pool);
        for (const Crafted &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_LT(c.pdf.size(), 32 * 1024);
            const Verdict read = verdict(parser, write(QStringLiteral("image.pdf"), c.pdf));
            // Which limit the drawing meets first depends on the machine: the reader's memory
            // (too large), the page's time (its only page left out: too long), or the drawing
            // library's own refusal of the image (nothing drawn: no text). None reads the image.
            EXPECT_TRUE(read.sentence == tooLarge || read.sentence == tooLong || read.sentence == QStringLiteral("No text found"))
                << read.sentence.toStdString();
            EXPECT_LT(read.ownGrowth, ownCeiling);
            EXPECT_LT(readers.peak(), treeCeiling);
        }
        // A scan of a Letter page at 300 dots per inch, in grey, is drawn and recognised (it
        // holds no text: nothing is found).
        const QString scan = write(QStringLiteral("scan.pdf"), imagePagesPdf(1, "/Width 2550 /Height 3300 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                                                                            QByteArray(64, '\x80')));
        EXPECT_EQ(verdict(parser, scan).sentence, QStringLiteral("No text found"));
    }
}

// One Letter page holding nothing but a scan of `line` in grey, at 150 dots per inch.
QByteArray scannedPdf(const QString &line)
{
    QImage scan(1275, 1650, QImage::Format_Grayscale8);
    scan.fill(Qt::white);
    {
        QPainter painter(&scan);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(56);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(100, 200, 1100, 400), Qt::AlignLeft | Qt::TextWordWrap, line);
    }
    QByteArray pixels;
    for (int y = 0; y < scan.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(scan.constScanLine(y)), scan.width());
    CraftedPdf::Builder pdf;
    const qsizetype image = pdf.add(CraftedPdf::flateObject(
        "/Type /XObject /Subtype /Image /Width 1275 /Height 1650 /BitsPerComponent 8 /ColorSpace /DeviceGray", pixels));
    const qsizetype contents = pdf.add(CraftedPdf::streamObject({}, "q 612 0 0 792 0 0 cm /Im Do Q"));
    pdf.page("<< /XObject << /Im " + CraftedPdf::ref(image) + " >> >>", contents);
    return pdf.finish();
}

// The threads of process `pid`.
qsizetype threadsOf(pid_t pid)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A scanned page is recognised on its reader's own thread: the recognition library starts no
// team of threads in it, whose stacks would come out of the reader's memory (a team that cannot
// start ends the reader) and which would contend with the other readers for the cores.
TEST_F(ReaderProcesses, AScanIsRecognisedOnItsReadersOwnThread)
{
    const auto pool = std::make_shared<ReaderPool>(QString(), testLimits());
    const LocalParser parser(pool);
    const Verdict note = verdict(parser, write(QStringLiteral("note.txt"), "A note read first."));
    ASSERT_TRUE(note.document) << note.sentence.toStdString();
    const std::vector<pid_t> readers = pool->processes();
    ASSERT_EQ(readers.size(), 1u);
    const qsizetype threads = threadsOf(readers[0]);
    const Verdict scan = verdict(parser, write(QStringLiteral("scan.pdf"), scannedPdf(QStringLiteral("The herons came back to the pond in March"))));
    ASSERT_TRUE(scan.document) << scan.sentence.toStdString();
    EXPECT_TRUE(scan.document->pages.value(0).contains(QStringLiteral("herons"))) << scan.document->pages.value(0).toStdString();
    // The same reader, idle again, with the threads it had.
    ASSERT_EQ(pool->processes(), readers);
    EXPECT_EQ(threadsOf(readers[0]), threads);
}

// A long PDF is shared among the readers up to a count of pages; one of more pages is read by one
// reader, which alone holds its page tree.
TEST_F(ReaderProcesses, APdfOfMorePagesThanAreSharedIsReadByOneReader)
{
    ReaderPool::Limits limits = testLimits();
    limits.readers = 3;
    limits.mostPagesShared = 100;
    const struct {
        int pages;
        int readers;
    } cases[] = {{100, 3}, {101, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pages);
        const auto pool = std::make_shared<ReaderPool>(QString(), limits);
        // Pages that draw nothing: no text, and nothing to recognise.
        const Verdict read = verdict(LocalParser(pool), write(QStringLiteral("empty.pdf"), CraftedPdf::emptyPages(c.pages)));
        EXPECT_EQ(read.sentence, QStringLiteral("No text found"));
        EXPECT_EQ(pool->mostReaders(), c.readers);
    }
}

} // namespace ReaderProcessTest
