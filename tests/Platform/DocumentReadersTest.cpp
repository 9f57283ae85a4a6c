/*
 * Drives the document readers end to end: PDF, HTML, RTF, office formats, UTF-8 text, and pictures
 * read by text recognition. Tests that need a file build it in the fixture's temporary directory,
 * pass its path to a reader and compare the result with literal text, while the HTML and RTF
 * tables hand over bytes directly. Refusals take two forms, and the tests pin which reader uses
 * which: PdfReader gives back an empty pointer or optional, the others throw. One test runs the
 * external pdftotext program, which has to be installed.
 */
#include "Base/Files.h"
#include "DocumentFixtures.h"
#include "Platform/DocumentText.h"
#include "Platform/PdfReader.h"
#include "Platform/TextRecognizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Turns each run of whitespace into one space and trims the ends, so two extractors that break
// lines differently still compare equal. Missing or reordered words still show; a lost line break
// does not.
QString squeezed(const QString &text)
{
    return text.simplified();
}

// GoogleTest builds a new fixture object for each test, so every test gets an empty directory and
// names such as report.pdf can be used again without clashing.
class DocumentReaders : public ::testing::Test {
protected:
    // Only joins the path and creates nothing, which is why the missing-file cases can use it too.
    QString file(const QString &name) const { return dir.filePath(name); }
    // Returns the path so that a call can stand directly in a reader's argument.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        Files::writeAtomically(file(name), bytes);
        return file(name);
    }
    QTemporaryDir dir;
};

TEST_F(DocumentReaders, PdfTextMatchesPdftotext)
{
    const QString path = file(QStringLiteral("report.pdf"));
    // Four pages for four cases: ordinary lines, an empty page, a page whose word is given apart
    // from the text lines and must not come back as text, and characters outside ASCII.
    Fixtures::writePdf(path, {{{QStringLiteral("Quarterly report for the north region"),
                                QStringLiteral("Revenue grew by 12% to \u20AC4.5 million.")}},
                               {},
                               {{}, QStringLiteral("SCANNED")},
                               {{QStringLiteral("Caf\u00E9 na\u00EFve co\u00F6perate \u2014 last page")}}});
    const std::unique_ptr<PdfReader> pdf = PdfReader::open(path);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 4);

    QProcess pdftotext;
    // The last argument, a dash, sends the text to standard output, and the encoding has to agree
    // with the fromUtf8 call below.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Also false when the program could not be started, so a machine without pdftotext fails here
    // instead of skipping the comparison.
    ASSERT_TRUE(pdftotext.waitForFinished(60'000));
    ASSERT_EQ(pdftotext.exitCode(), 0);
    QStringList reference = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends every page with a form feed.
    ASSERT_EQ(reference.size(), 5);
    // Four form feeds split the output into five pieces, the last one empty. Without it,
    // reference[page] matches the page indexes 0 to 3.
    reference.removeLast();

    for (int page = 0; page < 4; ++page) {
        const std::optional<QString> text = pdf->pageText(page);
        // An existing page without text still holds a value, an empty string; only a page that
        // does not exist gives no value.
        ASSERT_TRUE(text) << page;
        EXPECT_EQ(squeezed(*text), squeezed(reference[page])) << "page " << page + 1;
    }
    // A literal check beside the comparison, since agreement with pdftotext alone would also hold
    // if both gave the same wrong text.
    EXPECT_EQ(squeezed(*pdf->pageText(0)), QStringLiteral("Quarterly report for the north region Revenue grew by 12% to \u20AC4.5 million."));
    EXPECT_EQ(*pdf->pageText(1), QString());
    EXPECT_EQ(*pdf->pageText(2), QString());
    // Indexes run from 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(pdf->pageText(4));
    EXPECT_FALSE(pdf->pageText(-1));
}

TEST_F(DocumentReaders, OpeningRefusesWhatIsNotAPdf)
{
    // A PDF signature with no document behind it, a file of zero bytes and a path with no file
    // each give a null pointer; an exception would fail the test.
    EXPECT_FALSE(PdfReader::open(write(QStringLiteral("fake.pdf"), "%PDF-1.4 nothing else")));
    EXPECT_FALSE(PdfReader::open(write(QStringLiteral("empty.pdf"), "")));
    EXPECT_FALSE(PdfReader::open(file(QStringLiteral("missing.pdf"))));
}

// A FIFO put where a document was (after a folder was listed, say) is refused by every reader at
// once; opening one for reading used to wait for a writer for ever. A link to one is no better.
TEST_F(DocumentReaders, EveryReaderRefusesAFifoInADocumentsPlaceWithoutWaiting)
{
    // Creates the parent folder first, because one name below lies inside memo.rtfd. Mode 0600
    // lets the owner read, so a refusal cannot come from permissions. The check is an EXPECT
    // because ASSERT returns without a value, which a lambda returning a path cannot do.
    const auto fifo = [this](const QString &name) {
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    };
    EXPECT_FALSE(PdfReader::open(fifo(QStringLiteral("report.pdf"))));
    // The link has the .pdf ending and its target does not, so the reader meets the FIFO only by
    // following the link.
    ASSERT_TRUE(QFile::link(fifo(QStringLiteral("pipe")), file(QStringLiteral("linked.pdf"))));
    EXPECT_FALSE(PdfReader::open(file(QStringLiteral("linked.pdf"))));
    try {
        Pictures::load(fifo(QStringLiteral("scan.png")));
        // Records the failure and carries on, so the readers further down are still tried.
        ADD_FAILURE() << "a FIFO was loaded as a picture";
    } catch (const PictureLoadError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("not a regular file"));
    }
    for (const char *name : {"page.html", "letter.rtf", "memo.rtfd/TXT.rtf", "report.docx", "slides.pptx", "notes.odt", "old.doc"}) {
        SCOPED_TRACE(name);
        const QString path = fifo(QString::fromLatin1(name));
        // An .rtfd document is the folder, so for memo.rtfd/TXT.rtf the reader gets the path of
        // memo.rtfd and has to find the FIFO inside by itself.
        const QString document = path.endsWith(QLatin1String("/TXT.rtf")) ? QFileInfo(path).path() : path;
        try {
            DocumentText::readRichDocument(document);
            ADD_FAILURE() << "a FIFO was read";
        } catch (const DocumentReadError &error) {
            // Only the end of the message is compared; the wording before it is left open.
            EXPECT_TRUE(error.description().endsWith(QStringLiteral("it is not a regular file"))) << error.description().toStdString();
        }
    }
    // Plain text reports through Files::FileError, not the DocumentReadError of the rich formats.
    EXPECT_THROW(DocumentText::readUtf8File(fifo(QStringLiteral("notes.txt"))), Files::FileError);
}

// Expects two pixels per point, lowered when the longest side would pass 10,000 pixels or the area
// 40,000,000, with fractions cut off. Sizes that are zero, negative, infinite or not a number give
// no size.
TEST(PdfRenderSize, StaysWithinThePixelBudget)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QSizeF points;
        std::optional<QSize> pixels;
    };
    // For 20000 x 10 the side limit halves the scale to 0.5, giving 10000 x 5. For 10000 x 10000
    // the area limit decides: the square root of 40,000,000 is about 6324.6, cut to 6324, while
    // 6325 squared would be 40,005,625 and over the limit. For 1e9 x 1 the scale falls to 0.00001,
    // which leaves nothing of the short side.
    const Case cases[] = {
        {{300, 200}, QSize(600, 400)},
        {{595.5, 842.3}, QSize(1191, 1684)},     // twice the size, truncated
        {{5000, 10}, QSize(10000, 20)},          // exactly the longest side allowed
        {{20000, 10}, QSize(10000, 5)},          // too long a side lowers the scale
        {{10000, 10000}, QSize(6324, 6324)},     // too many pixels lowers the scale
        {{1e9, 1e9}, QSize(6324, 6324)},
        {{1e9, 1}, std::nullopt},                // the short side comes to less than a pixel
        {{0, 100}, std::nullopt},
        {{100, -1}, std::nullopt},
        {{inf, 100}, std::nullopt},
        {{100, nan}, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QSize> size = PdfReader::renderSize(c.points);
        EXPECT_EQ(size, c.pixels) << c.points.width() << " x " << c.points.height();
        if (size) {
            EXPECT_LE(size->width(), 10'000);
            EXPECT_LE(size->height(), 10'000);
            // Widened before multiplying, so that a size far too large is reported as such: 50,000
            // x 50,000 is 2.5 billion, more than an int holds.
            EXPECT_LE(qint64(size->width()) * size->height(), 40'000'000);
        }
    }
}

TEST_F(DocumentReaders, RecognisesTheWordsOfARenderedPage)
{
    const QString path = file(QStringLiteral("scan.pdf"));
    Fixtures::writePdf(path, {{{}, QStringLiteral("HELLO WORLD")}});
    const std::unique_ptr<PdfReader> pdf = PdfReader::open(path);
    ASSERT_TRUE(pdf);
    const std::optional<QImage> image = pdf->renderPage(0);
    ASSERT_TRUE(image);
    // Two pixels per point, as in the 300 x 200 row of the size table above.
    EXPECT_EQ(image->size(), QSize(600, 400));
    // The bottom right pixel has to be opaque white: qRgb sets full alpha, so paper left
    // transparent would fail here as well as paper left black.
    EXPECT_EQ(image->pixel(599, 399), qRgb(255, 255, 255));
    EXPECT_FALSE(pdf->renderPage(1));

    const QString text = TesseractRecognizer().recognize(*image);
    EXPECT_TRUE(text.contains(QStringLiteral("HELLO WORLD"))) << text.toStdString();
}

// Guards against state carried over inside one thread: the first picture must read the same on a
// new engine and on one that has since seen other pictures and failed calls.
TEST_F(DocumentReaders, AThreadsReusedEngineReadsEveryPictureAsANewEngineDoes)
{
    // Pictures unlike each other in text, size and emptiness, so that anything an engine kept
    // from one picture would show in the next.
    const std::vector<QImage> pictures = {
        Fixtures::pictureOfText(QStringLiteral("Invoice 42 paid"), QSize(360, 96)),
        Fixtures::pictureOfText(QString(), QSize(60, 40)),
        Fixtures::pictureOfText(QStringLiteral("OTTER POND"), QSize(300, 96)),
    };
    // The reference on a thread of its own, which starts an engine for that picture alone.
    QString fresh;
    // Joining before `fresh` is read is what lets the thread write it by reference without a lock.
    std::thread([&] { fresh = TesseractRecognizer().recognize(pictures[0]); }).join();
    EXPECT_TRUE(fresh.contains(QStringLiteral("Invoice 42 paid"))) << fresh.toStdString();

    // One thread reads them all, the first again after the others, with a failed call between.
    std::vector<QString> reused;
    std::thread([&] {
        const TesseractRecognizer recognizer;
        // Picture 0 comes first and last, so its second reading follows a blank picture, a
        // different text and three failed calls.
        for (const std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(0)}) {
            reused.push_back(recognizer.recognize(pictures[i]));
            // A null image is an error, unlike a blank picture, which gives an empty string.
            EXPECT_THROW(recognizer.recognize(QImage()), TextRecognitionError);
        }
    }).join();
    // The third entry is compared with itself and so proves nothing here; its text is checked on
    // the next line but one.
    const std::vector<QString> expected = {fresh, QString(), reused[2], fresh};
    EXPECT_EQ(reused, expected);
    EXPECT_TRUE(reused[2].contains(QStringLiteral("OTTER POND"))) << reused[2].toStdString();
}

TEST_F(DocumentReaders, PictureWithoutTextGivesNoText)
{
    const QString path = file(QStringLiteral("blank.png"));
    // QImage takes the PNG format from the file name's ending.
    ASSERT_TRUE(Fixtures::pictureOfText(QString(), QSize(120, 80)).save(path));
    const QImage picture = Pictures::load(path);
    EXPECT_EQ(picture.size(), QSize(120, 80));
    EXPECT_EQ(TesseractRecognizer().recognize(picture), QString());
}

TEST_F(DocumentReaders, PicturesThatCannotBeLoadedAreRefused)
{
    // The ending promises a PNG but the bytes hold none, so the name alone must not be enough.
    const QString notPicture = write(QStringLiteral("photo.png"), "this is text, not a picture");
    EXPECT_THROW(Pictures::load(notPicture), PictureLoadError);
    EXPECT_THROW(Pictures::load(file(QStringLiteral("missing.png"))), PictureLoadError);

    // A wide strip costs little on disk but more than the pixel budget in memory.
    const QString wide = file(QStringLiteral("wide.png"));
    // One bit per pixel makes 1,500 bytes a row, 6,000 bytes in all.
    QImage strip(12'000, 4, QImage::Format_Mono);
    // A new QImage has uninitialised pixels; filling it gives the saved file fixed contents.
    strip.fill(1);
    ASSERT_TRUE(strip.save(wide));
    try {
        Pictures::load(wide);
        FAIL() << "expected a refusal";
    } catch (const PictureLoadError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("the picture is too large"));
    }
}

TEST_F(DocumentReaders, WordDocumentText)
{
    const QString path = file(QStringLiteral("letter.docx"));
    // Tells apart two uses of the same element: w:tab inside w:tabs defines a tab stop and adds
    // nothing, while w:tab in a run becomes a tab character. Runs join without a separator, the
    // space after "Dear" survives without xml:space, w:br becomes a line break and deleted text is
    // dropped. Line breaks stand between paragraphs, with none after the last.
    Fixtures::writeDocx(path,
                        "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                        "<w:r><w:t>Dear </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>Anna,</w:t></w:r></w:p>"
                        "<w:p><w:r><w:t>Amount</w:t><w:tab/><w:t xml:space=\"preserve\">\u20AC 40 </w:t></w:r>"
                        "<w:r><w:br/><w:t>next line</w:t></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>"
                        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    EXPECT_EQ(DocumentText::readRichDocument(path), QStringLiteral("Dear Anna,\nAmount\t\u20AC 40 \nnext line\ncell"));
}

TEST_F(DocumentReaders, OpenDocumentText)
{
    const QString path = file(QStringLiteral("notes.odt"));
    // text:s with a count of 3 gives three spaces, whereas the raw line break and indentation
    // between "four" and "five" shrink to one. Whitespace between blocks gives nothing, and the
    // annotation is left out although it has a paragraph of its own.
    Fixtures::writeOdt(path,
                       "<text:h text:outline-level=\"1\">Title</text:h>\n"
                       "  <text:p>one<text:s text:c=\"3\"/>two<text:tab/>three<text:line-break/>four\n   five</text:p>"
                       "<text:list><text:list-item><text:p>item <text:span>in span</text:span></text:p></text:list-item></text:list>"
                       "<text:p>Note<office:annotation><text:p>a comment</text:p></office:annotation></text:p>");
    EXPECT_EQ(DocumentText::readRichDocument(path), QStringLiteral("Title\none   two\tthree\nfour five\nitem in span\nNote"));
}

TEST_F(DocumentReaders, SlidesText)
{
    const QString path = file(QStringLiteral("deck.pptx"));
    // The namespace addresses are just "p" and "a", so the slide text has to be found without the
    // official ones.
    const QByteArray head = "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree><p:sp><p:txBody>";
    const QByteArray tail = "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
    // Stored as 10, 2, 1 so that archive order fails, and with a slide10 because sorting by name
    // would put it before slide2. Only ordering by number gives first, second, tenth.
    Fixtures::writeZip(path, {{"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\"/>"},
                              {"ppt/slides/slide10.xml", head + "<a:p><a:r><a:t>tenth</a:t></a:r></a:p>" + tail},
                              {"ppt/slides/slide2.xml", head + "<a:p><a:r><a:t>second</a:t></a:r></a:p>" + tail},
                              {"ppt/slides/slide1.xml", head + "<a:p><a:r><a:t>first</a:t></a:r><a:br/><a:r><a:t>more</a:t></a:r></a:p>" + tail}});
    EXPECT_EQ(DocumentText::slidesText(path), QStringLiteral("first\nmore\nsecond\ntenth"));
}

TEST_F(DocumentReaders, DamagedOfficeFilesAreRefused)
{
    // Begins with the letters a zip file begins with, so a look at the first two bytes would not
    // catch it.
    const QString notZip = write(QStringLiteral("a.docx"), "PK but not really a zip");
    EXPECT_THROW(DocumentText::readRichDocument(notZip), DocumentReadError);
    const QString noBody = file(QStringLiteral("b.docx"));
    // A sound archive that lacks the document part.
    Fixtures::writeZip(noBody, {{"word/other.xml", "<x/>"}});
    EXPECT_THROW(DocumentText::readRichDocument(noBody), DocumentReadError);
    const QString badXml = file(QStringLiteral("c.odt"));
    // The part is there, but its XML ends with elements still open.
    Fixtures::writeZip(badXml, {{"content.xml", "<office:document-content><unclosed>"}});
    EXPECT_THROW(DocumentText::readRichDocument(badXml), DocumentReadError);
    EXPECT_THROW(DocumentText::readRichDocument(file(QStringLiteral("missing.odt"))), DocumentReadError);
}

TEST(HtmlText, LaysTextOutInLines)
{
    // The input is bytes, not a string, because working out the character set is part of what is
    // tested.
    struct Case {
        QByteArray html;
        QString text;
    };
    // Whitespace collapses except inside pre, blocks, list items and table cells each start a
    // line, and title, style and script text is dropped. The bytes FC DF are not valid UTF-8,
    // hence the fallback to Windows Latin 1. That literal is split before the "e" because a hex
    // escape would otherwise take it as another digit. The last two rows differ: a br in an
    // otherwise blank body leaves one line break, and bare whitespace leaves nothing.
    const Case cases[] = {
        {"<html><head><title>Tab</title><style>p{}</style></head><body><p>One  two\n three</p><p>Four</p></body></html>",
         QStringLiteral("One two three\nFour")},
        {"<div>a<br>b</div><script>var x = 1;</script><span>c</span> <b>d</b>", QStringLiteral("a\nb\nc d")},
        {"<p>caf&eacute; &amp; &#8364;5 \xE2\x80\x94 ok</p>", QStringLiteral("caf\u00E9 & \u20AC5 \u2014 ok")},
        {"<pre>keep   these\n  spaces</pre>", QStringLiteral("keep   these\n  spaces")},
        {"<ul><li>x</li><li>y</li></ul><table><tr><td>1</td><td>2</td></tr></table>", QStringLiteral("x\ny\n1\n2")},
        {"<p>unclosed <b>bold", QStringLiteral("unclosed bold")},
        {"<p>Gr\xFC\xDF" "e</p>", QStringLiteral("Gr\u00FC\u00DFe")}, // Windows Latin 1 without a declared charset
        {"<meta charset=\"iso-8859-1\"><p>\xE9t\xE9</p>", QStringLiteral("\u00E9t\u00E9")},
        {"<html>\n  <head><title>only a title</title></head>\n  <body>\n <div> </div><br>\n</body></html>",
         QStringLiteral("\n")},
        {"  \n ", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DocumentText::htmlText(c.html), c.text) << c.html.toStdString();
}

// A site's furniture (navigation, banner, footer) is not the page's text; a page of nothing else
// is read whole.
TEST(HtmlText, LeavesOutTheSitesNavigation)
{
    struct Case {
        QByteArray html;
        QString text;
    };
    // Furniture is known by element (nav, footer), by the navigation role, or by an id or class
    // such as banner, docnav or Breadcrumbs, whatever its case and whether or not other classes
    // stand beside it. Two near misses must stay: a header element, which may hold the title, and
    // a plain "sidebar" class, which may be a content box.
    const Case cases[] = {
        {"<nav>Home | About</nav><main><p>Body text</p></main><footer>(c) 2024 Example</footer>",
         QStringLiteral("Body text")},
        {"<div class=\"related\" role=\"navigation\"><a>index</a> | <a>next</a></div><p>Content</p>"
         "<div class=\"sphinxsidebar\" role=\"navigation\"><h4>Previous topic</h4><a>Show Source</a></div>"
         "<div class=\"footer\">Found a bug?</div>",
         QStringLiteral("Content")},
        {"<div id=\"banner\"><span>Download the ebook</span></div><ul class=\"docnav top\"><li><strong>Prev</strong>"
         "</li></ul><div class=\"para\">Section text</div><div class=\"navfooter\">Next</div>",
         QStringLiteral("Section text")},
        {"<div class=\"Breadcrumbs nav-x\">Docs &gt; Guide</div><p>Kept</p><div class=\"sidebar\">A content box</div>",
         QStringLiteral("Kept\nA content box")},
        {"<header><h1>The title stays</h1></header><p>Text</p>", QStringLiteral("The title stays\nText")},
        {"<nav><ul><li>Only</li><li>links</li></ul></nav>", QStringLiteral("Only\nlinks")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DocumentText::htmlText(c.html), c.text) << c.html.toStdString();
}

TEST(RtfText, ReadsTheBodyText)
{
    struct Case {
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;}"
         "\\f0\\fs24 Hello {\\b bold} world.\\par Second\\tab line\\line end}",
         QStringLiteral("Hello bold world.\nSecond\tline\nend")},
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'93quoted\\'94}", QStringLiteral("caf\u00E9 \u201Cquoted\u201D")},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")},
        {"{\\rtf1 \\u8364?5 and {\\uc2\\u8212--dash} \\u-10179?\\u-8704?}", QStringLiteral("\u20AC5 and \u2014dash \U0001F600")},
        {"{\\rtf1 a{\\*\\unknowndest hidden {nested hidden}}b{\\*\\bkmkstart x}c}", QStringLiteral("abc")},
        {"{\\rtf1 \\{braces\\} and \\\\ back\\~space\\-less}", QStringLiteral("{braces} and \\ back\u00A0spaceless")},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link text}}}", QStringLiteral("link text")},
        {"{\\rtf1 {\\info{\\title The title}{\\author Me}}body\\par}", QStringLiteral("body\n")},
        {"{\\rtf1 {\\pict\\pngblip 89504e47}x\\bin3 \x01\x02\x03y}", QStringLiteral("xy")},
        {"{\\rtf1 line one\r\nline\ntwo}", QStringLiteral("line onelinetwo")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DocumentText::rtfText(c.rtf), c.text) << c.rtf.toStdString();
    // Input that does not start as RTF is refused, not passed through as plain text.
    EXPECT_THROW(DocumentText::rtfText("plain text, not RTF"), DocumentReadError);
    // Unbalanced braces end the text instead of failing.
    EXPECT_EQ(DocumentText::rtfText("{\\rtf1 {{{ deep"), QStringLiteral(" deep"));
}

TEST_F(DocumentReaders, RtfdIsAFolderWithTheTextInside)
{
    const QString bundle = file(QStringLiteral("memo.rtfd"));
    // Nothing else here makes the memo.rtfd folder, so the write has to create it.
    Files::writeAtomically(bundle + QStringLiteral("/TXT.rtf"), "{\\rtf1 memo text}");
    EXPECT_EQ(DocumentText::readRichDocument(bundle), QStringLiteral("memo text"));
    // The content is good RTF, but an .rtfd that is a file and not a folder is refused.
    EXPECT_THROW(DocumentText::readRichDocument(write(QStringLiteral("flat.rtfd"), "{\\rtf1 x}")), DocumentReadError);
}

TEST_F(DocumentReaders, Utf8TextIsStrict)
{
    EXPECT_EQ(DocumentText::readUtf8File(write(QStringLiteral("a.txt"), "caf\xC3\xA9\n")), QStringLiteral("caf\u00E9\n"));
    // The byte order mark is taken off and does not reach the text.
    EXPECT_EQ(DocumentText::readUtf8File(write(QStringLiteral("b.txt"), "\xEF\xBB\xBFwith mark")), QStringLiteral("with mark"));
    EXPECT_EQ(DocumentText::readUtf8File(write(QStringLiteral("c.txt"), "")), QString());
    try {
        // E9 is "é" in Latin 1, but in UTF-8 it opens a three-byte sequence that never comes. The
        // reader must not fall back to another encoding as the HTML reader does.
        DocumentText::readUtf8File(write(QStringLiteral("legacy.txt"), "caf\xE9"));
        FAIL() << "expected a decoding failure";
    } catch (const Files::FileError &error) {
        // Names the file without its folder, in curly quotes; the whole sentence is compared.
        EXPECT_EQ(error.description(),
                  QStringLiteral("The file \u201Clegacy.txt\u201D couldn\u2019t be opened using text encoding Unicode (UTF-8)."));
    }
    // E2 82 are two of the three bytes of the euro sign. A sequence cut off by the end of the file
    // must fail, not lose its tail quietly.
    EXPECT_THROW(DocumentText::readUtf8File(write(QStringLiteral("d.txt"), "truncated \xE2\x82")), Files::FileError);
    EXPECT_THROW(DocumentText::readUtf8File(file(QStringLiteral("missing.txt"))), Files::FileError);
}

TEST_F(DocumentReaders, OldWordFilesThatAreNotWordAreRefused)
{
    // The name looks like a command-line option, which must not change the outcome: still a
    // DocumentReadError.
    const QString path = write(QStringLiteral("-h.doc"), "not a Word document at all");
    EXPECT_THROW(DocumentText::readRichDocument(path), DocumentReadError);
    EXPECT_THROW(DocumentText::legacyWordText(file(QStringLiteral("missing.doc"))), DocumentReadError);
}

} // namespace
