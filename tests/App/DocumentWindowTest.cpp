/*
 * Opens documents in real windows over files in a temporary folder and checks what the reader
 * would see: the view picked for the file, the page or scroll position it opens at, and the
 * passage marked in it. The fixture's helpers write the files, and show() lets a window's layout
 * settle before a test looks at it. Windows made through open() are found in a shared list, which
 * TearDown closes. The second half covers reference coding, link filtering and passage search
 * without a window, then measures where the marks lie.
 */
#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "File_Veskaroon/DocViewer/DocumentWindow.h"
#include "File_Veskaroon/Brand/WindowFit.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/DocViewer/PdfDocumentView.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"

#include "Base/Files.h"
#include "DocumentFixtures.h"

#include <QAction>
#include <QFontMetricsF>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QApplication>
#include <QPointer>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <poppler/qt6/poppler-qt6.h>

namespace {

class DocumentWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A closed window is deleted by a deferred event, and no event loop runs here to deliver
        // it, so it is sent by hand. A window left open would be counted by the next test that
        // looks at openWindows().
        for (DocumentWindow *window : DocumentWindow::openWindows())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        // An EXPECT, since ASSERT returns without a value and cannot stand in a function that
        // returns one. The file is closed, and so flushed, when it goes out of scope, before the
        // caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Six pages; the third reads "Page three", the fourth holds the passage.
    QString writeBook() const
    {
        const QString file = path("book.pdf");
        Fixtures::writePdf(file, {{{"Page one"}},
                                  {{"Page two"}},
                                  {{"Page three"}},
                                  {{"Nothing here", "The Quick brown fox jumps over"}},
                                  {{"Page five"}},
                                  {{"Page six"}}});
        return file;
    }

    // A window sized like a real one, shown, with its layout settled.
    std::unique_ptr<DocumentWindow> show(const DocumentRef &ref, DocumentWindow::Actions actions = {})
    {
        auto window = std::make_unique<DocumentWindow>(ref, std::move(actions));
        window->show();
        // The caller owns the window, which goes when the pointer does. Page and scroll positions
        // depend on the final size, so the events that follow exposure are run before it is handed
        // over.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        return window;
    }

    QTemporaryDir dir;
};

// The window closes with Escape and with Ctrl+W, wherever its focus is.
TEST_F(DocumentWindowTest, EscapeAndCtrlWCloseTheWindow)
{
    const QString file = write("note.txt", "Dear otter,\nthe pond is warm.\n");
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        // A new window for each key, as the one before was closed. QPointer turns null when the
        // window is deleted, so it can still be asked about afterwards.
        QPointer<DocumentWindow> window = DocumentWindow::open(DocumentRef{file, "Note", std::nullopt, std::nullopt});
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        QApplication::setActiveWindow(window.data());
        QWidget *content = window->viewer()->content();
        ASSERT_TRUE(content);
        content->setFocus();
        // The key goes to the widget that holds the focus, inside the content if possible, which
        // shows that the view does not swallow it before the window can act.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : content, keys.key(), keys.keyboardModifiers());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!window || !window->isVisible());
    }
}

TEST_F(DocumentWindowTest, KindFollowsTheExtension)
{
    // The paths need not exist, since the name alone decides. Case is ignored, and only the last
    // part of the path counts: in /x.md/plain the dot belongs to the folder, so the file has no
    // extension and goes to the general preview.
    const std::pair<const char *, DocumentKind> cases[] = {
        {"/x/notes.MD", DocumentKind::markdown}, {"/x/a.markdown", DocumentKind::markdown},
        {"/x/data.JSON", DocumentKind::text},    {"/x/t.txt", DocumentKind::text},
        {"/x/s.tsv", DocumentKind::text},        {"/x/run.log", DocumentKind::text},
        {"/x/report.PDF", DocumentKind::pdf},    {"/x/photo.heic", DocumentKind::quickLook},
        {"/x/README", DocumentKind::quickLook},  {"/x.md/plain", DocumentKind::quickLook},
    };
    for (const auto &[file, kind] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(documentKind(DocumentRef{file, "t", std::nullopt, std::nullopt}), kind);
    }
}

TEST_F(DocumentWindowTest, PassageTriesStartWithTheFirstEightWordsThenRunsOfFive)
{
    // The first two tries are runs of eight words, starting at word 1 and at word 2; runs of five
    // are among the later ones. A run that starts further on leaves out "ick", the cut-off first
    // word that a page would not have as a word of its own.
    const QStringList tries = DocumentPassage::searchTexts("ick brown fox jumps over the lazy dog and sleeps");
    ASSERT_GE(tries.size(), 3);
    EXPECT_EQ(tries[0], "ick brown fox jumps over the lazy dog");
    EXPECT_EQ(tries[1], "brown fox jumps over the lazy dog and");
    EXPECT_TRUE(tries.contains("ick brown fox jumps over"));
    EXPECT_TRUE(tries.contains("fox jumps over the lazy"));
    QStringList once = tries;
    EXPECT_EQ(once.removeDuplicates(), 0);
    EXPECT_TRUE(DocumentPassage::searchTexts(" \n ").isEmpty());
}

TEST_F(DocumentWindowTest, PassageSearchTextIsItsFirstEightWords)
{
    // A run of spaces, tabs and line breaks becomes one space and the ends are trimmed. A passage
    // shorter than eight words is taken whole, and a blank one gives an empty text.
    const std::pair<QString, QString> cases[] = {
        {"one two three four five six seven eight nine ten eleven twelve", "one two three four five six seven eight"},
        {"  alpha \t\n beta\r\ngamma  ", "alpha beta gamma"},
        {"   \t ", ""},
        {"", ""},
    };
    for (const auto &[passage, expected] : cases)
        EXPECT_EQ(DocumentPassage::searchText(passage), expected) << passage.toStdString();
}

TEST_F(DocumentWindowTest, PdfOpensAtTheGivenPage)
{
    const QString book = writeBook();
    // Requested pages count from 1 and the view's from 0, so 3 becomes 2. Pages outside 1 to 6
    // fall back to the first, as does no page at all: 99 opens at 0, not at the last page.
    const std::pair<std::optional<int>, int> cases[] = {{3, 2}, {1, 0}, {0, 0}, {-4, 0}, {99, 0}, {std::nullopt, 0}};
    for (const auto &[page, expected] : cases) {
        SCOPED_TRACE(page.value_or(-100));
        auto window = show(DocumentRef{book, "Book", page, std::nullopt});
        auto *pdf = qobject_cast<PdfDocumentView *>(window->viewer()->content());
        ASSERT_NE(pdf, nullptr);
        ASSERT_TRUE(pdf->isOpen());
        EXPECT_EQ(pdf->pageCount(), 6);
        EXPECT_EQ(pdf->currentPage(), expected);
        EXPECT_FALSE(pdf->selection().has_value());
        // A resize keeps the same page at the top.
        window->resize(900, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(pdf->currentPage(), expected);
        window->grab(); // draws the visible pages
    }
}

TEST_F(DocumentWindowTest, PdfPassageIsFoundWhateverTheCaseAndDecidesThePage)
{
    const QString book = writeBook();
    // Page 1 is asked for, but the words stand on the fourth page, index 3, and the passage wins.
    // Case, the extra spaces and the line break make no difference to the search.
    auto window = show(DocumentRef{book, "Book", 1, "the QUICK   brown\n fox"});
    auto *pdf = qobject_cast<PdfDocumentView *>(window->viewer()->content());
    ASSERT_NE(pdf, nullptr);
    ASSERT_TRUE(pdf->selection().has_value());
    EXPECT_EQ(pdf->selection()->page, 3);
    EXPECT_FALSE(pdf->selection()->areas.isEmpty());
    EXPECT_EQ(pdf->currentPage(), 3);
    EXPECT_FALSE(window->grab().isNull());

    // Not found: the requested page, nothing marked.
    auto other = show(DocumentRef{book, "Book", 2, "a slow green turtle"});
    auto *plain = qobject_cast<PdfDocumentView *>(other->viewer()->content());
    EXPECT_FALSE(plain->selection().has_value());
    EXPECT_EQ(plain->currentPage(), 1);
}

TEST_F(DocumentWindowTest, AnUnreadablePdfLeavesAnEmptyView)
{
    const QString broken = write("broken.pdf", "%PDF-1.4 this is not really a PDF");
    auto window = show(DocumentRef{broken, "Broken", 2, "x"});
    auto *pdf = qobject_cast<PdfDocumentView *>(window->viewer()->content());
    ASSERT_NE(pdf, nullptr);
    EXPECT_FALSE(pdf->isOpen());
    EXPECT_EQ(pdf->currentPage(), 0);
    EXPECT_FALSE(window->grab().isNull());
}

TEST_F(DocumentWindowTest, TextFilesShowTheirTextWithMarkupAsText)
{
    // Read as rich text, the tags would vanish from the plain text; the exact comparison below,
    // final line break included, rules that out.
    const QByteArray content = "a\"b <b>bold</b> & <script>alert(1)</script>\n<img src=\"http://127.0.0.1:9/x.png\">\n";
    const QString file = write("page.txt", content);
    auto window = show(DocumentRef{file, "Page", std::nullopt, std::nullopt});
    EXPECT_EQ(window->windowTitle(), "Page");
    auto *text = qobject_cast<TextDocumentView *>(window->viewer()->content());
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->markdown());
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8(content));

    // Not UTF-8: read as ISO Latin 1.
    const QString latin = write("latin.log", "caf\xe9 cr\xe8me");
    // 0xE9 followed by a space is not valid UTF-8, so the fallback is taken, in which each byte
    // becomes one character.
    EXPECT_EQ(readDocumentText(latin), QString::fromUtf8("café crème"));
    EXPECT_EQ(readDocumentText(path("none.txt")), "");
}

// A pond shows a name that is not UTF-8 with its bad bytes escaped; the viewer opens the file by
// that name, not as a moved one.
TEST_F(DocumentWindowTest, ADocumentWhoseNameIsNotUtf8OpensByTheNameThePondShows)
{
    // The name is built as bytes and the file made with POSIX calls, because a QString cannot
    // carry the lone 0xFF byte through to the file system.
    const QByteArray native = QFile::encodeName(dir.path()) + "/bad\xFFname.txt";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "Quokkas at dawn.", 16), 16);
    ::close(fd);
    // The one bad byte becomes four visible characters. The viewer gets this shown name and must
    // turn it back into the native one, or it would look for a file that does not exist.
    const QString shown = Files::decodeName(native);
    EXPECT_EQ(QFileInfo(shown).fileName(), "bad\\xFFname.txt");

    auto window = show(DocumentRef{shown, "bad\\xFFname", std::nullopt, std::nullopt});
    EXPECT_FALSE(window->viewer()->moved());
    auto *text = qobject_cast<TextDocumentView *>(window->viewer()->content());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), "Quokkas at dawn.");
    window.reset();
    EXPECT_EQ(::unlink(native.constData()), 0); // Qt's own removal cannot name it
}

TEST_F(DocumentWindowTest, MarkdownIsRenderedWithoutRawHtmlAndLinksLeaveThePageInPlace)
{
    const QString file = write("notes.MD", "# Notes\n\nSome **strong** words and <b>raw</b> tags.\n\n"
                                           "The passage   is HERE in the text.\n\n"
                                           "[site](https://example.org/a) [local](file:///bin/sh) "
                                           "![pic](http://127.0.0.1:9/p.png)\n");
    std::vector<QUrl> opened;
    // The passage differs from the text in case and spacing and must still be found in the
    // rendered text. Of the three actions only the last, for links, is set, and it collects what
    // it is given.
    auto window = show(DocumentRef{file, "Notes", std::nullopt, "the passage is here"},
                       DocumentWindow::Actions{{}, {}, [&](const QUrl &url) { opened.push_back(url); }});
    auto *text = qobject_cast<TextDocumentView *>(window->viewer()->content());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->markdown());
    const QString shown = text->toPlainText();
    EXPECT_TRUE(shown.contains("Some strong words")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("**"));
    // Raw HTML stays visible as typed; a renderer that took it as markup would show only the word
    // between the tags.
    EXPECT_TRUE(shown.contains("<b>raw</b>")) << shown.toStdString();

    ASSERT_TRUE(text->passageRange().has_value());
    EXPECT_EQ(shown.mid(text->passageRange()->first, text->passageRange()->second), "The passage   is HERE");

    EXPECT_TRUE(text->loadResource(QTextDocument::ImageResource, QUrl("http://127.0.0.1:9/p.png")).isNull());
    const QString before = text->toPlainText();
    text->followLink(QUrl("https://example.org/a"));
    text->followLink(QUrl("file:///bin/sh"));
    text->followLink(QUrl("javascript:alert(1)"));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.org/a")});
    EXPECT_EQ(text->toPlainText(), before);
}

TEST_F(DocumentWindowTest, AMovedFileShowsTheNoticeAndTheToolbarStillActsOnItsPath)
{
    // The file is never made. The tags in its name would turn the x bold if the notice treated the
    // path as rich text, which is why the label's text format is checked below.
    const QString gone = path("gone <b>x</b>.pdf");
    std::vector<QUrl> revealed, opened;
    auto window = show(DocumentRef{gone, "Gone", 2, std::nullopt},
                       DocumentWindow::Actions{[&](const QUrl &url) { revealed.push_back(url); },
                                               [&](const QUrl &url) { opened.push_back(url); }, {}});
    EXPECT_TRUE(window->viewer()->moved());
    auto *notice = qobject_cast<EmptyStateView *>(window->viewer()->content());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->title(), "This document has moved");
    EXPECT_EQ(notice->symbol(), "doc.questionmark");
    EXPECT_EQ(notice->description(), "It's no longer at " + gone + ". The pond will notice and update.");
    auto *description = notice->findChild<QLabel *>("description");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->textFormat(), Qt::PlainText);

    EXPECT_EQ(window->showInFilesAction()->text(), "Show in Files");
    EXPECT_EQ(window->openInDefaultAppAction()->text(), "Open in Default App");
    window->showInFilesAction()->trigger();
    window->openInDefaultAppAction()->trigger();
    EXPECT_EQ(revealed, std::vector<QUrl>{QUrl::fromLocalFile(gone)});
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(gone)});
}

TEST_F(DocumentWindowTest, OtherFilesArePreviewed)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(path("photo.png")));
    Fixtures::writeDocx(path("letter.docx"), "<w:p><w:r><w:t>Dear reader</w:t></w:r></w:p>");
    write("blob.bin", QByteArray(100, '\x01'));

    const std::pair<QString, QuickLookView::Shows> cases[] = {
        {path("photo.png"), QuickLookView::Shows::picture},
        {path("letter.docx"), QuickLookView::Shows::text},
        {path("blob.bin"), QuickLookView::Shows::summary},
    };
    for (const auto &[file, shows] : cases) {
        SCOPED_TRACE(file.toStdString());
        DocumentViewer viewer(DocumentRef{file, "f", std::nullopt, std::nullopt});
        EXPECT_EQ(viewer.kind(), DocumentKind::quickLook);
        auto *preview = qobject_cast<QuickLookView *>(viewer.content());
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->shows(), shows);
    }
}

TEST_F(DocumentWindowTest, APassageIsMarkedInPdfAndHtmlEvenWhenItStartsInsideAWord)
{
    // The stored passage starts in the middle of a word and runs past what the page has in a row.
    const QString passage = "ick brown fox jumps over the lazy dog and sleeps";
    const QString book = writeBook();
    // The page's line stops at "over", so it holds only the first five of the passage's ten words,
    // and the first of these only as the end of "Quick". That must be enough to mark it.
    auto window = show(DocumentRef{book, "Book", 4, passage});
    auto *pdf = qobject_cast<PdfDocumentView *>(window->viewer()->content());
    ASSERT_NE(pdf, nullptr);
    ASSERT_TRUE(pdf->selection().has_value());
    EXPECT_EQ(pdf->selection()->page, 3);
    EXPECT_EQ(pdf->currentPage(), 3);

    // An HTML page is shown as its text, opened at the passage, marked.
    QString page = "<html><body><h1>Field notes</h1>";
    // Enough lines to overflow the window; otherwise the scroll bar would stay at 0 even with the
    // passage found.
    for (int i = 0; i < 80; ++i)
        page += "<p>Filler line number " + QString::number(i) + " about nothing much.</p>";
    page += "<p>The otters   <b>hold hands</b> while they sleep in the river.</p></body></html>";
    const QString html = write("notes.html", page.toUtf8());
    auto htmlWindow = show(DocumentRef{html, "Field notes", std::nullopt, "The otters hold hands while they sleep in the river."});
    auto *preview = qobject_cast<QuickLookView *>(htmlWindow->viewer()->content());
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->shows(), QuickLookView::Shows::text);
    ASSERT_TRUE(preview->passageRange().has_value());
    auto *text = preview->findChild<QTextBrowser *>("previewText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().mid(preview->passageRange()->first, preview->passageRange()->second).startsWith("The otters"));
    EXPECT_GT(text->verticalScrollBar()->value(), 0) << "opened at the passage, not at the top";
    // The mark is an extra selection, which colours the text without changing the document or the
    // reader's own selection.
    EXPECT_EQ(text->extraSelections().size(), 1);
}

TEST_F(DocumentWindowTest, OneWindowPerReference)
{
    const QString file = write("a.txt", "hello");
    const DocumentRef first{file, "A", std::nullopt, std::nullopt};
    // Same file and title, but another page, which makes it a different reference and so a second
    // window.
    const DocumentRef second{file, "A", 2, std::nullopt};
    // The function from opener() follows the same rule as open(): a second call with an equal
    // reference brings no second window.
    OpenDocument open = DocumentWindow::opener();
    open(first);
    open(first);
    ASSERT_EQ(DocumentWindow::openWindows().size(), 1);
    DocumentWindow *window = DocumentWindow::openWindows().front();
    EXPECT_EQ(window->ref(), first);
    // The default size, cut to a smaller screen's available area.
    EXPECT_EQ(window->size().expandedTo(DocumentWindow::defaultSize), DocumentWindow::defaultSize);
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
    EXPECT_EQ(DocumentWindow::open(first), window);

    open(second);
    EXPECT_EQ(DocumentWindow::openWindows().size(), 2);

    // A closed window is gone; opening its reference again makes a new one.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(DocumentWindow::openWindows().size(), 1);
    open(first);
    EXPECT_EQ(DocumentWindow::openWindows().size(), 2);
}

} // namespace

// ---- the whole passage ----------------------------------------------------------------------------------

namespace passage_marking {

// A reference codes "path" and "title" always and "page" and "passage" only when present; read
// back, the two optional keys may be missing (or null), the two others may not.
TEST(DocumentRefCoding, WritesTheFourKeysAndRequiresPathAndTitle)
{
    // The quotes in the path show that escaping survives the round trip. The JSON is compared byte
    // for byte, so the order of the written keys is fixed too, while reading accepts them in
    // another order.
    const DocumentRef full{"/docs/a \"b\".pdf", "A b", 3, "the passage"};
    const QByteArray fullJson = Json::encode(full, Json::KeyStyle::asIs);
    EXPECT_EQ(fullJson, R"({"path":"/docs/a \"b\".pdf","title":"A b","page":3,"passage":"the passage"})");
    EXPECT_EQ(Json::decode<DocumentRef>(fullJson, Json::KeyStyle::asIs), full);
    const DocumentRef bare{"/docs/notes.txt", "Notes", std::nullopt, std::nullopt};
    EXPECT_EQ(Json::encode(bare, Json::KeyStyle::asIs), R"({"path":"/docs/notes.txt","title":"Notes"})");

    EXPECT_EQ(Json::decode<DocumentRef>(R"({"title":"Notes","path":"/docs/notes.txt"})", Json::KeyStyle::asIs), bare);
    EXPECT_EQ(Json::decode<DocumentRef>(R"({"path":"/docs/notes.txt","title":"Notes","page":null,"passage":null})",
                                        Json::KeyStyle::asIs),
              bare);

    // An empty message means that only the error's path is compared.
    struct Refused {
        const char *json;
        const char *message;
        const char *path;
    };
    // A missing key is reported at the object that lacks it, a wrong type at the value itself: [0]
    // against [0].page. In the first case the entry at 0 is valid, so the error must carry the
    // index of the second, [1].
    for (const Refused &c : {Refused{R"([{"path":"/a","title":"A"},{"path":"/b","page":2}])", "No value for key \"title\"", "[1]"},
                             Refused{R"([{"title":"A"}])", "No value for key \"path\"", "[0]"},
                             Refused{R"([{"path":"/a","title":"A","page":"2"}])", "", "[0].page"},
                             Refused{R"([{"path":"/a","title":7}])", "", "[0].title"}}) {
        SCOPED_TRACE(c.json);
        try {
            Json::decode<std::vector<DocumentRef>>(QByteArray(c.json), Json::KeyStyle::asIs);
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodeError &error) {
            if (*c.message) {
                EXPECT_EQ(error.message(), c.message);
            }
            EXPECT_EQ(error.path(), c.path);
        }
    }
}

// Only web and mail links leave a text document, and the page stays where it is.
TEST(TextDocumentLinks, OnlyHttpHttpsAndMailtoOpen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("links.md");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[a](https://example.org/a)\n");
    // Closed by hand, as the view reads the file while this object is still alive, and bytes left
    // in its buffer would be missing.
    out.close();
    std::vector<QUrl> opened;
    TextDocumentView view(DocumentRef{file, "Links", std::nullopt, std::nullopt}, true,
                          [&](const QUrl &url) { opened.push_back(url); });
    const QString before = view.toPlainText();
    // The case of a scheme does not matter, as HTTP shows. A relative link has no scheme at all
    // and is refused as well.
    const std::vector<std::pair<const char *, bool>> cases = {
        {"https://example.org/a", true},  {"HTTP://example.org/b", true}, {"mailto:otter@pond.test", true},
        {"file:///etc/passwd", false},     {"ftp://example.org/c", false}, {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false}, {"smb://server/share", false}, {"relative/page.md", false},
    };
    for (const auto &[link, opens] : cases) {
        SCOPED_TRACE(link);
        opened.clear();
        EXPECT_EQ(isOpenableLink(QUrl(link)), opens);
        view.followLink(QUrl(link));
        EXPECT_EQ(opened.size(), opens ? 1u : 0u);
        EXPECT_EQ(view.toPlainText(), before);
    }
}

TEST(PassageFinder, FindsTheWholePassageHoweverTheDocumentBreaksAndStylesIt)
{
    struct Case {
        const char *name;
        QString text;
        QString passage;
        std::optional<QString> marked; // from the first to the last word of the passage, as the text has it
    };
    // The mark covers whole words of the text, so it can differ from the passage. "ick" grows to
    // "quick" and "la" to "lazy", "spring" takes its comma along, and "cur-" with "rent" on the
    // next line counts as "current". Words that stand between two parts of the passage, such as a
    // page header, are skipped in the search but lie inside the mark. With "Ann rang" there twice,
    // the first stops matching after two words, so the second, which goes on to "budget today", is
    // taken.
    const std::vector<Case> cases{
        {"over line breaks", "Intro.\nThe otters hold\nhands while they\nsleep. Outro.", "The otters hold hands while they sleep.",
         "The otters hold\nhands while they\nsleep."},
        {"a number in pieces stays whole", "Her NHS number 943 476 5919 is on file.", "NHS number 943 476 5919",
         "NHS number 943 476 5919"},
        {"a word hyphenated at a line end", "It is the cur-\nrent plan for now.", "the current plan", "the cur-\nrent plan"},
        {"starts and ends inside words", "The quick brown fox jumps over the lazy dog.", "ick brown fox jumps over the la",
         "quick brown fox jumps over the lazy"},
        {"a footnote mark and other case", "Rivers flow¹ SOUTH in spring, mostly.", "rivers flow south in spring",
         "Rivers flow¹ SOUTH in spring,"},
        {"a running head between", "the end of one page\nPAGE HEADER 12\nand the start of the next", "one page and the start",
         "one page\nPAGE HEADER 12\nand the start"},
        {"the longest match wins", "Ann rang. Later: Ann rang about the budget today.", "Ann rang about the budget today",
         "Ann rang about the budget today."},
        {"not there", "Nothing of it here at all.", "The otters hold hands", std::nullopt},
        {"only spaces", "Some text.", "   \n ", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = DocumentPassage::findIn(c.text, c.passage);
        // Stops the test when the two differ, so that below a found range also means c.marked can
        // be dereferenced.
        ASSERT_EQ(found.has_value(), c.marked.has_value());
        if (found) {
            EXPECT_EQ(c.text.mid(found->first, found->second), *c.marked);
        }
    }
}

class PassageMarkingTest : public DocumentWindowTest {};

// The words' boxes on a page, as the PDF reader gives them.
QList<QRectF> boxesOf(const QString &file, int page, const QString &word)
{
    // Loads the file again instead of asking the view under test. A file or page that cannot be
    // loaded gives an empty list, which the callers check for. The page is declared after its
    // document and so is destroyed before it.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    std::unique_ptr<Poppler::Page> p = document ? document->page(page) : nullptr;
    QList<QRectF> boxes;
    if (!p)
        return boxes;
    // Poppler splits the text into words and leaves punctuation on them, so "Smith." has to be
    // asked for with its full stop.
    for (const auto &box : p->textList())
        if (box->text() == word)
            boxes << box->boundingBox();
    return boxes;
}

// The box must fit inside a single area, with half a point of slack on each side for rounding. A
// box spread over two areas does not count.
bool coveredBy(const QRectF &box, const QList<QRectF> &areas)
{
    for (const QRectF &area : areas)
        if (area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
            return true;
    return false;
}

TEST_F(PassageMarkingTest, APdfPassageIsMarkedWholeOverStyledRunsAndLineBreaksInTheMiddleOfTheWindow)
{
    // Two tall pages; the passage sits in the middle of the second, over three lines, with an
    // italic and a bold run inside.
    const QString file = path("letter.pdf");
    {
        Fixtures::PdfPages pdf(file, QSizeF(300, 800), 12);
        pdf.nextPage().drawText(QPointF(20, 40), "A first page of nothing much.");
        QPainter &painter = pdf.nextPage();
        painter.drawText(QPointF(20, 380), "Some words before. The patient with");
        QFont plain = painter.font();
        QFont italic = plain;
        italic.setItalic(true);
        QFont bold = plain;
        bold.setBold(true);
        // Each run starts where the last one ended, its width measured for the PDF's own device.
        // With screen metrics the runs could overlap or gape, and the number would no longer read
        // as one line.
        qreal x = 20;
        for (const auto &[text, font] : std::vector<std::pair<QString, QFont>>{
                 {"NHS number ", plain}, {"943", italic}, {" 476 ", plain}, {"5919", bold}, {" was seen", plain}}) {
            painter.setFont(font);
            painter.drawText(QPointF(x, 400), text);
            x += QFontMetricsF(font, painter.device()).horizontalAdvance(text);
        }
        painter.setFont(plain);
        // The passage ends in the middle of this line and begins in the middle of the one at 380,
        // so its mark must start and stop inside a line.
        painter.drawText(QPointF(20, 420), "on Monday by Dr Ann Smith. After that,");
        painter.drawText(QPointF(20, 440), "nothing else of note.");
        ASSERT_TRUE(pdf.finish());
    }
    const QString passage = "The patient with NHS number 943 476 5919 was seen on Monday by Dr Ann Smith.";
    auto window = show(DocumentRef{file, "Letter", std::nullopt, passage});
    auto *pdf = qobject_cast<PdfDocumentView *>(window->viewer()->content());
    ASSERT_NE(pdf, nullptr);
    ASSERT_TRUE(pdf->selection().has_value());
    EXPECT_EQ(pdf->selection()->page, 1);
    const QList<QRectF> areas = pdf->selection()->areas;
    EXPECT_EQ(areas.size(), 3) << "one area a line";
    // Every word of the passage is under the mark, the styled ones too; the words around it are not.
    for (const QString word : {"The", "patient", "NHS", "943", "476", "5919", "seen", "Monday", "Smith."}) {
        const QList<QRectF> boxes = boxesOf(file, 1, word);
        ASSERT_FALSE(boxes.isEmpty()) << word.toStdString();
        EXPECT_TRUE(coveredBy(boxes.last(), areas)) << word.toStdString();
    }
    // "before." and "After" share a line with the passage, so a mark drawn over full lines would
    // fail here.
    for (const QString word : {"before.", "After", "nothing"}) {
        const QList<QRectF> boxes = boxesOf(file, 1, word);
        ASSERT_FALSE(boxes.isEmpty()) << word.toStdString();
        EXPECT_FALSE(coveredBy(boxes.last(), areas)) << word.toStdString();
    }
    // Drawn in the middle of the window.
    QRectF passageArea;
    for (const QRectF &area : areas)
        passageArea = passageArea.united(area);
    // The page's rectangle is in pixels of the scrolled content, the areas are in PDF points. A
    // page 600 pixels wide gives a scale of 2: the passage's centre is multiplied by it, moved
    // down by the page's top and reduced by the scroll value. The tolerance of 20 points is the
    // distance between two lines of the letter.
    const QRect page = pdf->pageRect(1);
    const qreal scale = page.width() / 300.0;
    const qreal onScreen = page.top() - pdf->verticalScrollBar()->value() + passageArea.center().y() * scale;
    EXPECT_NEAR(onScreen, pdf->viewport()->height() / 2.0, 20 * scale);
}

TEST_F(PassageMarkingTest, TextAndHtmlPassagesAreMarkedWholeInTheMiddleOfTheWindow)
{
    // Filler before and after leaves room to scroll both ways; a passage near the end could not
    // reach the middle, because the scroll bar would stop first.
    QString page = "<html><body><h1>Field notes</h1>";
    for (int i = 0; i < 60; ++i)
        page += "<p>Filler line number " + QString::number(i) + " about nothing much.</p>";
    page += "<p>The otters   <b>hold hands</b><br>while they <i>sleep</i> in the river.</p>";
    for (int i = 60; i < 120; ++i)
        page += "<p>Filler line number " + QString::number(i) + " about nothing much.</p>";
    page += "</body></html>";
    QString notes;
    for (int i = 0; i < 80; ++i)
        notes += "Line " + QString::number(i) + " of the notes.\n";
    notes += "The otters hold\nhands while they sleep\nin the river.\n";
    for (int i = 80; i < 160; ++i)
        notes += "Line " + QString::number(i) + " of the notes.\n";
    const QString passage = "The otters hold hands while they sleep in the river.";
    for (const QString &file : {write("notes.html", page.toUtf8()), write("notes.txt", notes.toUtf8())}) {
        SCOPED_TRACE(file.toStdString());
        auto window = show(DocumentRef{file, "Field notes", std::nullopt, passage});
        QTextEdit *text = window->viewer()->findChild<QTextEdit *>();
        ASSERT_NE(text, nullptr);
        QCoreApplication::processEvents();
        ASSERT_EQ(text->extraSelections().size(), 1);
        const QTextCursor marked = text->extraSelections()[0].cursor;
        QString words = marked.selectedText();
        // Qt's selectedText() puts U+2029 between paragraphs and U+2028 at a forced line break.
        // With these turned into spaces, one comparison serves both the HTML and the text file.
        words.replace(QChar::ParagraphSeparator, ' ').replace(QChar::LineSeparator, ' ').replace('\n', ' ');
        EXPECT_EQ(words.simplified(), passage);
        QTextCursor first(text->document());
        first.setPosition(marked.selectionStart());
        QTextCursor last(text->document());
        last.setPosition(marked.selectionEnd());
        // cursorRect() is relative to the viewport, so the scroll position is already in it. The
        // midpoint between the top of the first line and the bottom of the last may be off by a
        // line and a half.
        const qreal middle = (text->cursorRect(first).top() + text->cursorRect(last).bottom()) / 2.0;
        EXPECT_NEAR(middle, text->viewport()->height() / 2.0, text->fontMetrics().lineSpacing() * 1.5);
    }
}

TEST_F(PassageMarkingTest, APassageThatIsTheWholeFileIsMarkedWhole)
{
    const QString text = "First line of the note.\nSecond line, with more.\nThird and last line.";
    // File and passage are the same string, thirteen words over three lines. A mark made from a
    // search text of eight words would stop early, so the length must equal the full size.
    auto window = show(DocumentRef{write("whole.txt", text.toUtf8()), "Whole", std::nullopt, text});
    auto *view = qobject_cast<TextDocumentView *>(window->viewer()->content());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->passageRange().has_value());
    EXPECT_EQ(view->passageRange()->first, 0);
    EXPECT_EQ(view->passageRange()->second, text.size());
}

// Ink rows of a drawn label, in runs: one run a line of text.
std::vector<std::pair<int, int>> inkBands(const QImage &drawn)
{
    // A row counts as inked once one pixel is darker than grey 110, which leaves out the pale
    // edges of smoothed letters. A run grows while inked rows follow each other: ink in rows 5, 6,
    // 7 and 12 gives (5, 7) and (12, 12).
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < drawn.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < drawn.width() && !ink; ++x)
            ink = qGray(drawn.pixel(x, y)) < 110;
        if (ink && (bands.empty() || bands.back().second != y - 1))
            bands.emplace_back(y, y);
        else if (ink)
            bands.back().second = y;
    }
    return bands;
}

TEST(PassageExcerpt, ShowsWholeLinesInTheFontTheStyleSheetGives)
{
    for (const int lines : {3, 4}) {
        SCOPED_TRACE(lines);
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        // Three hundred words wrap to far more lines than are shown. "word" has no letter with a
        // separate dot, so each line makes a single run of ink, and black on white keeps the ink
        // threshold independent of the theme.
        QLabel *label = Brand::plainLabel(QString("word ").repeated(300), "font-size: 15pt; color: black; background: white;", &host);
        // Called before the label is shown; the height it ends up with must fit the font from the
        // style sheet, not the application's default font.
        DocumentPassage::showWholeLines(label, lines);
        column->addWidget(label);
        // The stretch takes the spare height of the 600-pixel host, which the layout could
        // otherwise give to the label.
        column->addStretch(1);
        host.resize(320, 600);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        EXPECT_EQ(label->height(), lines * label->fontMetrics().lineSpacing());
        const QImage drawn = label->grab().toImage();
        const auto bands = inkBands(drawn);
        ASSERT_EQ(bands.size(), std::size_t(lines)) << "whole lines only, none cut at the top or the bottom";
        // Ink in the very first or last row would mean that a line is cut there.
        EXPECT_GT(bands.front().first, 0);
        EXPECT_LT(bands.back().second, drawn.height() - 1);
    }
}

} // namespace passage_marking
