// PDFs of a few kilobytes whose pages would take without end to read, or gigabytes to draw: forms
// that draw one another twice, many levels deep, and images of a size no page needs. Each is
// refused with the text ceiling's sentence, early, within the memory of reading one document;
// the pages of real documents beside them are read.

#include "Base/Async.h"
#include "Base/Files.h"
#include "DocumentFixtures.h"
#include "PeakMemory.h"
#include "Platform/PdfReader.h"
#include "Platform/TextRecognizer.h"
#include "VeskGraph/LocalParser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

namespace PdfPageWorkTest {

const QString tooLarge = QStringLiteral("Couldn't read it: The document is too large to be read.");
constexpr qint64 memoryCeiling = 512LL * 1024 * 1024;

// Answers every recognition with one text; counts the calls.
class CountingRecognizer : public TextRecognizer {
public:
    QString recognize(const QImage &) const override
    {
        ++calls;
        return QStringLiteral("recognised");
    }
    mutable std::atomic<int> calls{0};
};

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

// Runs `read` on a thread of its own and waits for it; a read that has not come back after a wait
// far longer than any verdict takes fails the run at once, rather than leave it hanging.
template <typename Read>
void readWithinGuard(const char *what, Read read)
{
    std::packaged_task<void()> task(std::move(read));
    std::future<void> done = task.get_future();
    std::thread reader(std::move(task));
    if (done.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: the reading never came back\n", what);
        std::fflush(stderr);
        std::_Exit(1);
    }
    reader.join();
    done.get();
}

struct Crafted {
    const char *name;
    QByteArray pdf;
};

class PdfPageWork : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes) const
    {
        Files::writeAtomically(dir.filePath(name), bytes);
        return dir.filePath(name);
    }
    // The sentence `parser` refuses `path` with (empty when it reads it), within the guard, and
    // the peak memory the process took for it.
    std::pair<QString, qint64> verdict(const LocalParser &parser, const QString &path) const
    {
        QString sentence;
        qint64 growth = 0;
        readWithinGuard(qPrintable(path), [&] {
            growth = PeakMemory::peakGrowth([&] {
                try {
                    parser.parseNow(QUrl::fromLocalFile(path));
                } catch (const ParseError &error) {
                    sentence = error.description();
                }
            });
        });
        return {sentence, growth};
    }

    QTemporaryDir dir;
};

// Forms that draw one another twice, 24 levels of text (16.7 million glyphs) or 30 of strokes or
// of nothing at all (a thousand million forms), are stopped after a count of steps far short of their end; the thread that
// read them comes back, and a page of plain text in a reader that had reached that limit is not
// read, while a fresh one reads it.
TEST_F(PdfPageWork, APageOfFormsDrawingOneAnotherIsStoppedAtItsLimitOfWork)
{
    const QList<Crafted> cases = {
        {"text", formTreePdf(24, "BT /F1 1 Tf 10 10 Td (ab) Tj ET")},
        {"strokes", formTreePdf(30, "0 0 m 1 1 l S")},
        {"nothing", formTreePdf(30, "")},
        {"nothing, without fonts", formTreePdf(30, "", false)},
    };
    const auto recognizer = std::make_shared<CountingRecognizer>();
    const LocalParser parser(recognizer);
    for (const Crafted &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.pdf.size(), 8 * 1024);
        const QString path = write(QStringLiteral("tree-%1.pdf").arg(QLatin1String(c.name)), c.pdf);
        const auto [sentence, growth] = verdict(parser, path);
        EXPECT_EQ(sentence, tooLarge);
        EXPECT_LT(growth, memoryCeiling);
        EXPECT_EQ(recognizer->calls, 0);
    }
    // The reader stops the page and, its work spent, reads nothing more.
    const std::unique_ptr<PdfReader> pdf = PdfReader::open(write(QStringLiteral("tree.pdf"), cases[0].pdf));
    ASSERT_TRUE(pdf);
    PdfReader::Work work;
    readWithinGuard("tree.pdf", [&] { EXPECT_FALSE(pdf->pageText(0, &work)); });
    EXPECT_TRUE(work.spent());
    EXPECT_FALSE(pdf->pageText(0, &work));
    // Small trees are pages like any other.
    const std::unique_ptr<PdfReader> small = PdfReader::open(write(QStringLiteral("small.pdf"), formTreePdf(4, "BT /F1 12 Tf 10 10 Td (leaf) Tj ET")));
    ASSERT_TRUE(small);
    PdfReader::Work smallWork;
    const std::optional<QString> text = small->pageText(0, &smallWork);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("leaf")));
    EXPECT_FALSE(smallWork.spent());
    EXPECT_GT(smallWork.steps(), 8); // eight glyph runs at least
}

// An image of a size no page needs, declared by its dictionary or by the JBIG2 page it decodes
// to, is refused before its page is drawn, however many pages share it; an image of a real scan
// is drawn.
TEST_F(PdfPageWork, ImagesOfDeclaredGiantSizeAreRefusedBeforeTheirPageIsDrawn)
{
    const QByteArray giantJbig2 = jbig2Page(65536, 65535);
    const QByteArray jbig2 = "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode";
    const QList<Crafted> cases = {
        {"JBIG2 image of 65536 by 65535", imagePagesPdf(1, "/Width 65536 /Height 65535 " + jbig2, giantJbig2)},
        {"image of 16 by 16 whose JBIG2 page is 65536 by 65535", imagePagesPdf(1, "/Width 16 /Height 16 " + jbig2, giantJbig2)},
        {"192 pages sharing the JBIG2 image", imagePagesPdf(192, "/Width 65536 /Height 65535 " + jbig2, giantJbig2)},
        {"colour image of 60000 by 60000 without its data",
         imagePagesPdf(1, "/Width 60000 /Height 60000 /BitsPerComponent 8 /ColorSpace /DeviceRGB", QByteArray(16, '\0'))},
    };
    const auto recognizer = std::make_shared<CountingRecognizer>();
    const LocalParser parser(recognizer);
    for (const Crafted &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.pdf.size(), 32 * 1024);
        const auto [sentence, growth] = verdict(parser, write(QStringLiteral("image.pdf"), c.pdf));
        EXPECT_EQ(sentence, tooLarge);
        EXPECT_LT(growth, memoryCeiling / 2);
        EXPECT_EQ(recognizer->calls, 0);
    }
    // A scan of a Letter page at 300 dots per inch, in grey, is drawn and recognised.
    const QString scan = write(QStringLiteral("scan.pdf"), imagePagesPdf(1, "/Width 2550 /Height 3300 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                                                                        QByteArray(64, '\x80')));
    EXPECT_EQ(verdict(parser, scan).first, QString());
    EXPECT_EQ(recognizer->calls, 1);
    EXPECT_EQ(PdfReader::open(scan)->pageImageBytes(0), 2550 * 3300);
}

} // namespace PdfPageWorkTest
