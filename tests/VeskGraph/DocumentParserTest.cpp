/*
 * Drives LocalParser, CombinedParser and the PDF page tidying over real files written to a
 * temporary directory. Most tests give LocalParser a ScriptedRecognizer, so they control what
 * recognition returns and can see how often, on which thread and at what picture size it was
 * asked; one test uses a ReaderPool instead. Documents are parsed through Async::syncWait, and
 * expected failures go through parseError(), which hands back the ParseError for comparison. PDFs
 * come from fixtures or are assembled by hand where a test needs very large pages or one content
 * stream shared by many.
 */
#include "Base/Async.h"
#include "Base/Files.h"
#include "CraftedPdf.h"
#include "DocumentFixtures.h"
#include "Platform/PdfReader.h"
#include "Platform/TextRecognizer.h"
#include "VeskGraph/DocumentParser.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/ReaderPool.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <atomic>

#include <sys/stat.h>


namespace {

// Answers every recognition with a fixed text, or fails; counts the calls and notes the thread.
class ScriptedRecognizer : public TextRecognizer {
public:
    explicit ScriptedRecognizer(QString answer, bool fails = false) : m_answer(std::move(answer)), m_fails(fails) {}

    QString recognize(const QImage &image) const override
    {
        // Counted before a scripted failure is thrown, so failed attempts are included in the
        // total.
        ++calls;
        // Needs a running application object, as qApp supplies the main thread to compare with.
        offMainThread = QThread::currentThread() != qApp->thread();
        lastSize = image.size();
        if (m_fails)
            throw TextRecognitionError(QStringLiteral("recognition failed"));
        return m_answer;
    }

    // Mutable because recognize() is const, and atomic because it may run on another thread than
    // the one that checks the count.
    mutable std::atomic<int> calls{0};
    mutable std::atomic<bool> offMainThread{false};
    mutable QSize lastSize;

private:
    QString m_answer;
    bool m_fails;
};

class LocalParsing : public ::testing::Test {
protected:
    // Builds a path without creating anything; write() is what puts a file there.
    QString file(const QString &name) const { return dir.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        Files::writeAtomically(file(name), bytes);
        return file(name);
    }
    static ParsedDocument parse(const DocumentParser &parser, const QString &path)
    {
        return Async::syncWait(parser.parse(QUrl::fromLocalFile(path)));
    }
    // The parse error of `path`; fails the test when parsing gives anything else.
    static std::optional<ParseError> parseError(const DocumentParser &parser, const QString &path)
    {
        try {
            parse(parser, path);
            // Non-fatal, since the function has to return a value; the empty optional then stops
            // the caller at its ASSERT_TRUE.
            ADD_FAILURE() << "parsing " << path.toStdString() << " succeeded";
        } catch (const ParseError &error) {
            return error;
        } catch (const std::exception &error) {
            // Failures of other types are reported with their message here, so tests that expect
            // one call parse() directly.
            ADD_FAILURE() << "other failure: " << error.what();
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
};

TEST_F(LocalParsing, KindsAreKnownByTheLowerCasedExtension)
{
    const LocalParser parser(std::make_shared<ScriptedRecognizer>(QString()));
    // The last extension decides, in either case: "archive.tar.gz" counts as gz. A bare "pdf" has
    // no extension, and ".md" is a hidden file's name rather than an extension, so both are
    // refused.
    const std::pair<const char *, bool> cases[] = {
        {"Scan.PDF", true},     {"notes.MD", true},     {"a.markdown", true},  {"b.csv", true},     {"c.tsv", true},
        {"d.json", true},       {"e.log", true},        {"f.txt", true},       {"Letter.DOCX", true}, {"old.doc", true},
        {"g.rtf", true},        {"memo.rtfd", true},    {"h.html", true},      {"i.HTM", true},     {"j.odt", true},
        {"k.png", true},        {"l.JPG", true},        {"m.jpeg", true},      {"n.tif", true},     {"o.tiff", true},
        {"p.bmp", true},        {"q.webp", true},       {"archive.tar.gz", false}, {"README", false}, {"deck.pptx", false},
        {"song.mp3", false},    {"film.mp4", false},    {"pdf", false},        {".md", false},
    };
    for (const auto &[name, readable] : cases)
        EXPECT_EQ(parser.canRead(QUrl::fromLocalFile(file(QString::fromUtf8(name)))), readable) << name;
}

TEST_F(LocalParsing, UpperCaseExtensionsAreRead)
{
    const LocalParser parser(std::make_shared<ScriptedRecognizer>(QString()));
    const QString pdf = file(QStringLiteral("Scan.PDF"));
    // The text is longer than 20 characters, so the page keeps it. A shorter one would go to the
    // recognizer, which answers with nothing here.
    Fixtures::writePdf(pdf, {{{QStringLiteral("A scanned letter with plenty of text on it")}}});
    const ParsedDocument fromPdf = parse(parser, pdf);
    EXPECT_EQ(fromPdf.title, QStringLiteral("Scan"));
    ASSERT_EQ(fromPdf.pages.size(), 1);
    // Whitespace is normalised because text extracted from a PDF may carry extra spaces or line
    // ends. The plain text file below is compared exactly, indentation and final newline included.
    EXPECT_EQ(fromPdf.pages[0].simplified(), QStringLiteral("A scanned letter with plenty of text on it"));

    const ParsedDocument notes = parse(parser, write(QStringLiteral("notes.MD"), "# Notes\n\n  - one\n"));
    EXPECT_EQ(notes, (ParsedDocument{QStringLiteral("notes"), {QStringLiteral("# Notes\n\n  - one\n")}}));
}

TEST_F(LocalParsing, TitleDropsOnlyTheLastExtension)
{
    const LocalParser parser(std::make_shared<ScriptedRecognizer>(QString()));
    EXPECT_EQ(parse(parser, write(QStringLiteral("a.b.c.txt"), "x")).title, QStringLiteral("a.b.c"));
    const QString pdf = file(QStringLiteral("a.b.c.pdf"));
    // Again longer than 20 characters; otherwise the silent recognizer would leave the document
    // without text, and there would be no title to check.
    Fixtures::writePdf(pdf, {{{QStringLiteral("Text long enough to keep for itself")}}});
    EXPECT_EQ(parse(parser, pdf).title, QStringLiteral("a.b.c"));
    EXPECT_EQ(DocumentParsing::title(QUrl::fromLocalFile(QStringLiteral("/x/Q3 report.final.pdf"))), QStringLiteral("Q3 report.final"));
    EXPECT_EQ(DocumentParsing::title(QUrl::fromLocalFile(QStringLiteral("/x/README"))), QStringLiteral("README"));
    // A trailing slash, as on a directory such as an rtfd bundle, must not leave the title empty.
    EXPECT_EQ(DocumentParsing::title(QUrl::fromLocalFile(QStringLiteral("/x/memo.rtfd/"))), QStringLiteral("memo"));
}

TEST_F(LocalParsing, PagesWithTwentyCharactersOrFewerAreRecognised)
{
    const QString twenty = QStringLiteral("Twenty characters ok"); // 20 characters
    const QString twentyOne = QStringLiteral("Twenty-one characters"); // 21 characters
    ASSERT_EQ(twenty.size(), 20);
    ASSERT_EQ(twentyOne.size(), 21);
    const QString path = file(QStringLiteral("threshold.pdf"));
    // Three pages around the limit: 20 characters fall to recognition, 21 stay, and "12" is far
    // below.
    Fixtures::writePdf(path, {{{twenty}}, {{twentyOne}}, {{QStringLiteral("12")}}});
    {
        // The fixture holds what the case needs: the trimmed page texts are 20 and 21 long.
        const std::unique_ptr<PdfReader> pdf = PdfReader::open(path);
        // Checked first, so that a fixture that lays text out differently is not mistaken for a
        // fault in the parser.
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageText(0)->trimmed(), twenty);
        ASSERT_EQ(pdf->pageText(1)->trimmed(), twentyOne);
    }
    const auto recognizer = std::make_shared<ScriptedRecognizer>(QStringLiteral("read from the picture"));
    const ParsedDocument document = parse(LocalParser(recognizer), path);
    ASSERT_EQ(document.pages.size(), 3);
    EXPECT_EQ(document.pages[0], QStringLiteral("read from the picture"));
    // Trimming serves the length test alone; the page keeps the whitespace it came with.
    EXPECT_EQ(document.pages[1], *PdfReader::open(path)->pageText(1)); // its own text, untrimmed
    EXPECT_EQ(document.pages[2], QStringLiteral("read from the picture"));
    EXPECT_EQ(recognizer->calls, 2);
    // The fixture's pages are therefore 300 by 200 points. Both recognised pages have this size,
    // so it does not matter which came last.
    EXPECT_EQ(recognizer->lastSize, QSize(600, 400)); // drawn at twice the page's size in points
    EXPECT_TRUE(recognizer->offMainThread);
}

TEST_F(LocalParsing, PageCountIsKeptWhenRecognitionFails)
{
    const QString path = file(QStringLiteral("numbered.pdf"));
    // The second and third pages, a lone number and an empty one, are the two that go to
    // recognition; the others are long enough to stand.
    Fixtures::writePdf(path, {{{QStringLiteral("A real paragraph of text.")}},
                              {{QStringLiteral("2")}},
                              {},
                              {{QStringLiteral("The last page has its own text.")}}});
    const auto recognizer = std::make_shared<ScriptedRecognizer>(QString(), true);
    const ParsedDocument document = parse(LocalParser(recognizer), path);
    // A failed recognition blanks its page but does not drop it, so later pages keep their
    // numbers.
    ASSERT_EQ(document.pages.size(), 4);
    EXPECT_EQ(document.pages[0].simplified(), QStringLiteral("A real paragraph of text."));
    EXPECT_EQ(document.pages[1], QString()); // the page number gives way and nothing replaces it
    EXPECT_EQ(document.pages[2], QString());
    EXPECT_EQ(document.pages[3].simplified(), QStringLiteral("The last page has its own text."));
    EXPECT_EQ(recognizer->calls, 2);
}

TEST_F(LocalParsing, AllPagesBlankIsNoTextFound)
{
    const QString path = file(QStringLiteral("blank.pdf"));
    // Neither the empty page nor the spaces reach the threshold, and the recognizer returns
    // whitespace for them, so nothing is left to index or show.
    Fixtures::writePdf(path, {{}, {{QStringLiteral("   ")}}});
    const std::optional<ParseError> error = parseError(LocalParser(std::make_shared<ScriptedRecognizer>(QStringLiteral(" \n\t "))), path);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ParseError::empty());
    EXPECT_EQ(error->description(), QStringLiteral("No text found"));
}

// A page that draws nothing (no contents, no annotation) is no scan and is not drawn for
// recognition; a page whose only drawing is an annotation's appearance is.
TEST_F(LocalParsing, APageThatDrawsNothingIsNotDrawnForRecognition)
{
    CraftedPdf::Builder annotated;
    // The objects are added in the order they refer to each other: the form first, then the
    // annotation that names it as its appearance, then the page that lists the annotation.
    const qsizetype form = annotated.add(CraftedPdf::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 100 100 re f"));
    const qsizetype note = annotated.add("<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /AP << /N " + CraftedPdf::ref(form) + " >> >>");
    annotated.page("<< >>", 0, " /Annots [" + CraftedPdf::ref(note) + "]");
    const struct {
        const char *name;
        QByteArray pdf;
        int drawn;
    } cases[] = {
        {"three pages of nothing", CraftedPdf::emptyPages(3), 0},
        {"an annotation alone", annotated.finish(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("drawn.pdf"));
        Files::writeAtomically(path, c.pdf);
        const auto recognizer = std::make_shared<ScriptedRecognizer>(QStringLiteral("read from the picture"));
        // With nothing drawn no text arrives, so the document fails as empty. In the other case
        // the drawn count also serves as the page count, which holds because that PDF has one
        // page.
        if (c.drawn == 0)
            EXPECT_EQ(parseError(LocalParser(recognizer), path), ParseError::empty());
        else
            EXPECT_EQ(parse(LocalParser(recognizer), path).pages, QStringList(c.drawn, QStringLiteral("read from the picture")));
        // The count is what tells a page that was skipped from one that was drawn and came back
        // empty.
        EXPECT_EQ(recognizer->calls, c.drawn);
    }
}

TEST_F(LocalParsing, FailuresAndTheirSentences)
{
    const LocalParser parser(std::make_shared<ScriptedRecognizer>(QString()));
    struct Case {
        QString name;
        QByteArray bytes;
        ParseError error;
        QString sentence;
    };
    // Unsupported types carry the extension in lower case, so "BACKUP.GZ" yields gz, and a name
    // without one yields an empty string, hence "read . files". The HTML title does not count as
    // text, so a page with nothing but whitespace in its body is empty. The docx begins with a ZIP
    // signature but has no valid archive after it.
    const Case cases[] = {
        {QStringLiteral("archive.tar.gz"), "x", ParseError::unsupported(QStringLiteral("gz")),
         QStringLiteral("The vesk can't read .gz files on this computer (cloud-enhanced ponds can)")},
        {QStringLiteral("BACKUP.GZ"), "x", ParseError::unsupported(QStringLiteral("gz")),
         QStringLiteral("The vesk can't read .gz files on this computer (cloud-enhanced ponds can)")},
        {QStringLiteral("README"), "x", ParseError::unsupported(QString()),
         QStringLiteral("The vesk can't read . files on this computer (cloud-enhanced ponds can)")},
        {QStringLiteral("fake.pdf"), "not a pdf", ParseError::unreadable(QStringLiteral("not a PDF, or it's locked")),
         QStringLiteral("Couldn't read it: not a PDF, or it's locked")},
        {QStringLiteral("photo.png"), "not a picture", ParseError::unreadable(QStringLiteral("not a picture")),
         QStringLiteral("Couldn't read it: not a picture")},
        {QStringLiteral("page.html"), "<html><head><title>T</title></head>\n<body> <div>\n</div> </body></html>",
         ParseError::empty(), QStringLiteral("No text found")},
        {QStringLiteral("empty.txt"), " \n\n ", ParseError::empty(), QStringLiteral("No text found")},
        {QStringLiteral("broken.docx"), "PK\x03\x04 broken", ParseError::unreadable(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format.")),
         QStringLiteral("Couldn't read it: The file couldn\u2019t be opened because it isn\u2019t in the correct format.")},
    };
    for (const Case &c : cases) {
        // The file is written even for unsupported types, so the error comes from its extension
        // and not from a missing file.
        const std::optional<ParseError> error = parseError(parser, write(c.name, c.bytes));
        ASSERT_TRUE(error) << c.name.toStdString();
        EXPECT_EQ(*error, c.error) << c.name.toStdString();
        EXPECT_EQ(error->description(), c.sentence) << c.name.toStdString();
    }
}

// A PDF of `pages` pages of `points` by `points` whose pages all draw one content stream.
QByteArray sharedStreamPdf(int pages, int points, const QByteArray &stream)
{
    // References inside the PDF count from 1 in list order: catalog 1, page tree 2, font 3,
    // content stream 4. The page tree is left blank until the pages below are known, but its place
    // must be held or the other numbers would shift.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                 "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream"};
    QByteArrayList kids;
    for (int i = 0; i < pages; ++i) {
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(points) + " "
                + QByteArray::number(points) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>";
        // The size after appending is the number of the page just added, so the first page is
        // object 5.
        kids << QByteArray::number(objects.size()) + " 0 R";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids.join(' ') + "] /Count " + QByteArray::number(pages) + " >>";
    return Fixtures::pdfOf(objects);
}

// A small file of `pages` pages of Letter, each of 600 lines of 100 characters in a one-point font.
QByteArray sharedStreamPdf(int pages)
{
    // A page holds 60,000 characters, but the stream is stored once, so the file grows by one
    // small page object per page. With 1.2 points between lines, the 600 lines run from 780 down
    // to about 61 and stay on the page.
    QByteArray text;
    for (int i = 0; i < 600; ++i)
        text += "(" + QByteArray("abcdefghij").repeated(10) + ") Tj T* ";
    return sharedStreamPdf(pages, 792, "BT /F1 1 Tf 1.2 TL 10 780 Td " + text + "ET");
}

// Blank pages of 14,400 points square (200 inches): twice their size, they would be 28,800 pixels
// a side.
QByteArray hugeBlankPagesPdf(int pages)
{
    // The empty stream still gives the page contents, so it is drawn for recognition, unlike a
    // page without contents.
    return sharedStreamPdf(pages, 14'400, QByteArray());
}

// A page of any size is drawn for recognition within the pixel budget of one page, at the scale
// that fills it: one blank page of 14,400 points took 594 MB.
TEST_F(LocalParsing, AHugePageIsDrawnForRecognitionWithinThePixelBudgetOfAPage)
{
    const auto recognizer = std::make_shared<ScriptedRecognizer>(QStringLiteral("read from the huge page"));
    const ParsedDocument document = parse(LocalParser(recognizer), write("huge.pdf", hugeBlankPagesPdf(1)));
    EXPECT_EQ(document.pages, QStringList{QStringLiteral("read from the huge page")});
    const QSize size = recognizer->lastSize;
    // A square page must stay square when it is scaled down.
    EXPECT_EQ(size.width(), size.height());
    EXPECT_LE(qint64(size.width()) * size.height(), qint64(PdfReader::maxRecognitionPixels));
    // Together with the check above, this pins the side to the largest whole number whose square
    // fits the budget: one pixel more in both directions would exceed it.
    EXPECT_GT(qint64(size.width() + 1) * (size.height() + 1), qint64(PdfReader::maxRecognitionPixels));
}

// The pages of one document drawn for recognition have a ceiling, as its text has: past it the
// document is refused whole, and no page past it is drawn. 192 such pages once took 2.1 GB.
TEST_F(LocalParsing, APdfPastTheRecognitionCeilingIsRefusedWhole)
{
    const auto recognizer = std::make_shared<ScriptedRecognizer>(QStringLiteral("text"));
    // Asks the reader for the size it would draw, so the ceiling below follows the budget if that
    // changes.
    const std::optional<QSize> drawn = PdfReader::renderSize(QSizeF(14'400, 14'400), PdfReader::maxRecognitionPixels);
    ASSERT_TRUE(drawn);
    const qint64 pagePixels = qint64(drawn->width()) * drawn->height();
    // A ceiling of ten such pages stands for the real one, which takes hundreds to pass.
    const qint64 ceiling = 10 * pagePixels;
    // Fourteen pages against a ceiling of ten: the document is refused as a whole instead of being
    // cut to the pages that fit.
    const std::optional<ParseError> error = parseError(LocalParser(recognizer, ceiling), write("posters.pdf", hugeBlankPagesPdf(14)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Couldn't read it: The document is too large to be read."));
    // At most ten pages may have reached the recognizer. The count is read before the next parse,
    // which adds to the same recognizer, and that parse shows that exactly ten pages still pass.
    EXPECT_LE(recognizer->calls * pagePixels, ceiling);
    // Within the ceiling the same pages are read.
    EXPECT_EQ(parse(LocalParser(recognizer, ceiling), write("poster.pdf", hugeBlankPagesPdf(10))).pages.size(), 10);
}

// A PDF of more text than any document holds (a small file whose pages share their text) is
// refused whole as soon as its pages pass the ceiling, on one worker or several; a long one within
// it is read.
TEST_F(LocalParsing, APdfPastTheTextCeilingIsRefusedWhole)
{
    const LocalParser parser(std::make_shared<ScriptedRecognizer>(QString()));
    // At 60,000 characters a page, 400 pages come to 24 million, past the ceiling; the 60 pages
    // below come to 3.6 million and are accepted.
    const std::optional<ParseError> error = parseError(parser, write("bomb.pdf", sharedStreamPdf(400)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Couldn't read it: The document is too large to be read."));
    const ParsedDocument document = parse(parser, write("long.pdf", sharedStreamPdf(60)));
    EXPECT_EQ(document.pages.size(), 60);
}

// Whatever the kind, a FIFO in a document's place is refused with its reason, never waited on.
TEST_F(LocalParsing, AFifoInADocumentsPlaceIsUnreadableWithItsReason)
{
    const LocalParser parser(std::make_shared<ScriptedRecognizer>(QStringLiteral("never asked")));
    // One name for each kind of reader, because PDFs, pictures, HTML, Word files and plain text
    // may be opened in different ways.
    for (const char *name : {"report.pdf", "scan.png", "page.html", "report.docx", "notes.txt"}) {
        SCOPED_TRACE(name);
        const QString path = file(QString::fromLatin1(name));
        // Nothing writes to the FIFO, so a reader that opened it in blocking mode would wait, and
        // the test would hang rather than fail.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const std::optional<ParseError> error = parseError(parser, path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ParseError::Kind::unreadable);
        // Compares the end of the payload, as what precedes the reason may vary between kinds.
        EXPECT_TRUE(error->payload().endsWith(QStringLiteral("it is not a regular file"))) << error->payload().toStdString();
    }
}

TEST_F(LocalParsing, InvalidUtf8IsThePlatformsReadError)
{
    // Latin-1 bytes: 0xE9 starts a three-byte UTF-8 sequence, but a space follows it, so decoding
    // must fail instead of replacing characters.
    const QString path = write(QStringLiteral("legacy.txt"), "Caf\xE9 cr\xE8me");
    // Expects a FileError, which parseError() would report as another failure, hence the direct
    // parse.
    EXPECT_THROW(parse(LocalParser(std::make_shared<ScriptedRecognizer>(QString())), path), Files::FileError);
}

TEST_F(LocalParsing, RichDocumentsGiveOnePage)
{
    const LocalParser parser(std::make_shared<ScriptedRecognizer>(QString()));
    const QString docx = file(QStringLiteral("letter.docx"));
    Fixtures::writeDocx(docx, "<w:p><w:r><w:t>Hello from Word</w:t></w:r></w:p><w:p><w:r><w:t>Second</w:t></w:r></w:p>");
    const QString odt = file(QStringLiteral("letter.odt"));
    Fixtures::writeOdt(odt, "<text:p>Hello from Writer</text:p>");
    // Paragraphs and headings are separated by a line end. The RTF text keeps the one its closing
    // \par produces, since rich text is not trimmed.
    const std::pair<QString, QString> cases[] = {
        {docx, QStringLiteral("Hello from Word\nSecond")},
        {odt, QStringLiteral("Hello from Writer")},
        {write(QStringLiteral("memo.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Hello from RTF\\par}"),
         QStringLiteral("Hello from RTF\n")},
        {write(QStringLiteral("page.htm"), "<html><body><h1>Hello</h1><p>from HTML</p></body></html>"),
         QStringLiteral("Hello\nfrom HTML")},
    };
    for (const auto &[path, text] : cases) {
        const ParsedDocument document = parse(parser, path);
        EXPECT_EQ(document.pages, QStringList{text}) << path.toStdString();
    }
}

TEST_F(LocalParsing, PicturesAreLoadedThenRecognised)
{
    const QString path = file(QStringLiteral("Receipt.PNG"));
    // The picture can be blank, as the recognizer's answer is scripted; its size is what matters.
    ASSERT_TRUE(Fixtures::pictureOfText(QString(), QSize(64, 48)).save(path, "PNG"));
    const auto reader = std::make_shared<ScriptedRecognizer>(QStringLiteral("TOTAL 12.50"));
    EXPECT_EQ(parse(LocalParser(reader), path), (ParsedDocument{QStringLiteral("Receipt"), {QStringLiteral("TOTAL 12.50")}}));
    // A picture reaches recognition at its own size, without the doubling that PDF pages get.
    EXPECT_EQ(reader->lastSize, QSize(64, 48));
    // A failing recognition of a picture is not hidden.
    EXPECT_THROW(parse(LocalParser(std::make_shared<ScriptedRecognizer>(QString(), true)), path), TextRecognitionError);
}

TEST_F(LocalParsing, RecognisesAScannedPageAndAPictureWithTheDevicesEngine)
{
    // Recognition under the sanitizers on a busy machine may take minutes of the clock: the
    // readers' wall-clock deadlines are the test's, beyond any such wait, their processor limits
    // the application's.
    ReaderPool::Limits patient = ReaderPool::defaultLimits();
    // Changes a copy of the default limits, so the remaining fields keep their values.
    patient.pageDeadline = std::chrono::seconds(240);
    patient.deadlineFloor = std::chrono::seconds(240);
    patient.smallFileDeadline = std::chrono::seconds(240);
    const LocalParser parser(std::make_shared<ReaderPool>(QString(), patient));
    const QString scan = file(QStringLiteral("scan.pdf"));
    // The second page has no typed text, just the words drawn as a picture, so it must go through
    // recognition; the first has enough text of its own.
    Fixtures::writePdf(scan, {{{QStringLiteral("Typed text on the first page of the scan")}}, {{}, QStringLiteral("HELLO WORLD")}});
    const ParsedDocument document = parse(parser, scan);
    ASSERT_EQ(document.pages.size(), 2);
    // Looks for the words anywhere in the page, as the engine may add whitespace around them.
    EXPECT_TRUE(document.pages[1].contains(QStringLiteral("HELLO WORLD"))) << document.pages[1].toStdString();

    // A picture without any text: one empty page, hence no text found.
    const QString blank = file(QStringLiteral("blank.png"));
    ASSERT_TRUE(Fixtures::pictureOfText(QString(), QSize(120, 80)).save(blank));
    const std::optional<ParseError> error = parseError(parser, blank);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ParseError::empty());
}

TEST(ParseErrorValue, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(ParseError::unsupported(QStringLiteral("gz")), ParseError::unsupported(QStringLiteral("gz")));
    // Payloads are compared with case, so the parser has to lower the extension before it builds
    // the error.
    EXPECT_FALSE(ParseError::unsupported(QStringLiteral("gz")) == ParseError::unsupported(QStringLiteral("GZ")));
    // Equal payloads do not make errors of different kinds equal.
    EXPECT_FALSE(ParseError::unreadable(QString()) == ParseError::unsupported(QString()));
    EXPECT_FALSE(ParseError::unreadable(QString()) == ParseError::empty());
    EXPECT_EQ(ParseError::unreadable(QStringLiteral("no answer")).description(), QStringLiteral("Couldn't read it: no answer"));
}

// Says yes to one extension and answers every parse with its own name.
class NamedParser : public DocumentParser {
public:
    NamedParser(QString name, QString extension) : m_name(std::move(name)), m_extension(std::move(extension)) {}
    // The stored extension has to be given in lower case, because the url's is lowered before the
    // comparison.
    bool canRead(const QUrl &url) const override { return DocumentParsing::lowerExtension(url) == m_extension; }
    QCoro::Task<ParsedDocument> parse(const QUrl &url) const override
    {
        // Puts the parser's name in the title, so a test can tell which of two parsers did the
        // work.
        co_return ParsedDocument{m_name, {url.fileName()}};
    }

private:
    QString m_name;
    QString m_extension;
};

TEST(CombinedParser, AsksBothButParsesWithTheFirst)
{
    const auto first = std::make_shared<NamedParser>(QStringLiteral("first"), QStringLiteral("pdf"));
    const auto second = std::make_shared<NamedParser>(QStringLiteral("second"), QStringLiteral("rtf"));
    // canRead() is true when either parser accepts the url: pdf through the first, RTF through the
    // second, zip through neither. With one parser, its answer stands alone.
    const CombinedParser both(first, second);
    const CombinedParser alone(first);
    const QUrl pdf = QUrl::fromLocalFile(QStringLiteral("/x/a.pdf"));
    const QUrl rtf = QUrl::fromLocalFile(QStringLiteral("/x/b.RTF"));
    const QUrl zip = QUrl::fromLocalFile(QStringLiteral("/x/c.zip"));
    EXPECT_TRUE(both.canRead(pdf));
    EXPECT_TRUE(both.canRead(rtf));
    EXPECT_FALSE(both.canRead(zip));
    EXPECT_TRUE(alone.canRead(pdf));
    EXPECT_FALSE(alone.canRead(rtf));
    // Only the first parses, even a file that only the second can read.
    EXPECT_EQ(Async::syncWait(both.parse(rtf)).title, QStringLiteral("first"));
    // Parsing does not consult canRead(), so the first parser also receives a file that neither
    // accepts.
    EXPECT_EQ(Async::syncWait(both.parse(zip)).title, QStringLiteral("first"));
}

} // namespace

namespace {

// Running heads and feet go, page numbers with them; other lines stay, and words broken at a
// line's end are joined when the joined word is a word.
TEST(TidyPdfPages, DropsRunningHeadsAndJoinsBrokenWords)
{
    // Holds the words that the broken cases below should form, and none of the compounds, so that
    // "wellknown" and "postprocessing" stay unknown.
    const QSet<QString> dictionary = {"current", "information", "section"};
    // Lowers the word before the lookup. "curRent" would therefore count as a word, so in the
    // capital letter case it is the capital itself that must prevent the join.
    const auto isWord = [&dictionary](const QString &word) { return dictionary.contains(word.toLower()); };
    struct Case {
        const char *name;
        QStringList pages;
        QStringList tidied;
    };
    // Heads and feet are dropped once they recur on three pages, with numbers in them disregarded:
    // "2 Chapter One", "4 Chapter One" and "6 Chapter One" count as one line. When a word is
    // joined, its second half moves up and the rest stays below: "the cur-" and "rent release is
    // out" become "the current" and "release is out". Across a page break the half moves to the
    // earlier page in the same way.
    const std::vector<Case> cases = {
        {"running head and page numbers on every page",
         {"LaTeX News 17\nFirst page text.\n1", "LaTeX News 17\nSecond page text.\n2", "LaTeX News 17\nThird.\n3"},
         {"First page text.", "Second page text.", "Third."}},
        {"alternating heads with the page number in them, roman numbers in the foot",
         {"2 Chapter One\nAlpha.\nii", "Section A 3\nBeta.\niii", "4 Chapter One\nGamma.\niv", "Section A 5\nDelta.\nv",
          "6 Chapter One\nEpsilon.\nvi", "Section A 7\nZeta.\nvii"},
         {"Alpha.", "Beta.", "Gamma.", "Delta.", "Epsilon.", "Zeta."}},
        {"a line repeated on two pages only is content",
         {"Notice\nOne.", "Notice\nTwo.", "Other\nThree."}, {"Notice\nOne.", "Notice\nTwo.", "Other\nThree."}},
        {"a line repeated in the middle of pages is content",
         {"A\nB\nSame line\nC\nD", "E\nF\nSame line\nG\nH", "I\nJ\nSame line\nK\nL"},
         {"A\nB\nSame line\nC\nD", "E\nF\nSame line\nG\nH", "I\nJ\nSame line\nK\nL"}},
        {"a word at a page's foot that only looks like a roman number stays",
         {"Head\nOne.\nvivid", "Head\nTwo.\ncivic", "Head\nThree.\n3"}, {"One.\nvivid", "Two.\ncivic", "Three.\n3"}},
        {"two pages are too few to tell", {"Head\nOne.\n1", "Head\nTwo.\n2"}, {"Head\nOne.\n1", "Head\nTwo.\n2"}},
        {"a word broken at a line's end", {"the cur-\nrent release is out"}, {"the current\nrelease is out"}},
        {"a soft hyphen, and spaces before the next line", {"more infor\u00AD\n   mation here"}, {"more information\nhere"}},
        {"a broken word across a page break", {"See the next sec-", "tion for more."}, {"See the next section", "for more."}},
        {"a compound stays a compound", {"a well-\nknown trick"}, {"a well-\nknown trick"}},
        {"a capital after the break is no continuation", {"the cur-\nRent"}, {"the cur-\nRent"}},
        {"a joined word the lexicon does not know keeps its hyphen", {"pre- and post-\nprocessing"}, {"pre- and post-\nprocessing"}},
        {"no pages", {}, {}},
    };
    // Pages are compared as whole lists, so a page that vanished or an extra blank line fails as
    // well.
    for (const Case &c : cases)
        EXPECT_EQ(LocalParser::tidyPdfPages(c.pages, isWord), c.tidied) << c.name;
}

// A real PDF: the parser reads it without its running head and with its broken word whole.
TEST(TidyPdfPages, ThePdfParserReadsPagesTidied)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("news.pdf"));
    Fixtures::TextPdfLayout layout;
    layout.points = QSizeF(420, 200);
    // Three pages are the fewest on which a running head can be told from content, so removing one
    // here would leave the heads in place.
    ASSERT_TRUE(Fixtures::writeTextPdf(path,
                                       {{"Team News - Spring", "Our cur-", "rent plans are on the wiki page.", "1"},
                                        {"Team News - Spring", "The garden party moves to June this year.", "2"},
                                        {"Team News - Spring", "Thanks to everyone who helped.", "3"}},
                                       layout));
    // Uses the parser's own recognizer and word list, unlike the cases above, and parseNow()
    // returns the document directly without a task to wait for.
    const ParsedDocument document = LocalParser().parseNow(QUrl::fromLocalFile(path));
    ASSERT_EQ(document.pages.size(), 3);
    for (const QString &page : document.pages)
        EXPECT_FALSE(page.contains(QLatin1String("Team News"))) << page.toStdString();
    // The line break falls inside the word, so finding it whole shows that the halves were joined.
    EXPECT_TRUE(document.pages[0].contains(QLatin1String("current"))) << document.pages[0].toStdString();
    EXPECT_TRUE(document.pages[1].contains(QLatin1String("garden party"))) << document.pages[1].toStdString();
}

} // namespace
