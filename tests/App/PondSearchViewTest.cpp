#include "File_Veskaroon/Ponds/Search/PondSearchView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "File_Veskaroon/DocViewer/DocumentWindow.h"

#include "Contrast.h"
#include "HeldWriteLock.h"
#include "PondPagesFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QRegularExpression>

namespace {

class PondSearchViewTest : public PondPagesFixture {
protected:
    PondInfo pondWith(const QString &name, const QString &file, const QByteArray &text, bool locked = false)
    {
        const PondInfo pond = addPond(name, {folderWith(name, {{file, text}})}, locked);
        ingest(pond);
        return pond;
    }

    // Runs one search with the query and waits for it.
    void search(PondSearchView &view, const QString &query)
    {
        view.setQuery(query);
        Async::syncWait(view.searchAll());
    }

    static QStringList pondsOf(const PondSearchView &view)
    {
        QStringList out;
        for (const auto &found : view.hits())
            out << found.pond.name;
        return out;
    }
};

TEST_F(PondSearchViewTest, SearchesEveryOpenPondAndSkipsLockedOnes)
{
    pondWith("River", "Otters.txt", "The otter builds a den by the river bank.\n");
    pondWith("Lake", "Lake.txt", "An otter was seen swimming across the lake at dawn.\n");
    const PondInfo vault = pondWith("Vault", "Secret.txt", "The secret otter diary lives here.\n", true);

    std::vector<DocumentRef> opened;
    PondSearchView view(*model, [&](const DocumentRef &ref) { opened.push_back(ref); });
    EXPECT_EQ(view.searchField()->placeholderText(), "Search every pond");
    EXPECT_EQ(view.pages()->currentWidget(), view.startingView());
    // The locked pond not opened in this run is not searched, so it is not counted either.
    EXPECT_EQ(view.startingText()->text(), "By words or meaning, across 2 ponds.");

    search(view, "otter");
    EXPECT_FALSE(view.searchWaiting()) << "a search still waiting would overtake the next one and drop its hits";
    QStringList ponds = pondsOf(view);
    ponds.sort();
    EXPECT_EQ(ponds, (QStringList{"Lake", "River"}));
    EXPECT_EQ(view.pages()->currentWidget(), view.list());
    EXPECT_EQ(view.list()->count(), 2);
    for (size_t i = 1; i < view.hits().size(); ++i)
        EXPECT_GE(view.hits()[i - 1].hit.score, view.hits()[i].hit.score) << "best first";

    view.openRow(0);
    ASSERT_EQ(opened.size(), 1u);
    const SearchHit &first = view.hits().front().hit;
    EXPECT_EQ(opened[0], (DocumentRef{first.path, first.title, first.page, first.text}));

    // Once opened in this run, the locked pond is searched too: the search started after the
    // unlock is the one whose hits the view shows (no search still waiting from the typing
    // overtakes it).
    model->setUnlocked({vault.id});
    QSignalSpy searched(&view, &PondSearchView::searched);
    Async::detach(view.searchAll());
    ASSERT_TRUE(searched.count() > 0 || searched.wait(patience));
    EXPECT_EQ(searched.count(), 1);
    EXPECT_TRUE(pondsOf(view).contains("Vault"));
    EXPECT_EQ(view.hits().size(), 3u);
    EXPECT_EQ(view.startingText()->text(), "By words or meaning, across 3 ponds.");
    EXPECT_EQ(view.statusLabel()->text(), "Searched across 3 ponds.");
}

// While a pond's database still opens (another connection holds its write lock) the search says
// which ponds are still to come and counts only those it searched; a pond locked while it opened
// adds nothing once it is open.
TEST_F(PondSearchViewTest, APondStillOpeningIsNamedAndOneLockedMeanwhileAddsNothing)
{
    const PondInfo river = pondWith("River", "Otters.txt", "The otter builds a den by the river bank.\n");
    const PondInfo lake = pondWith("Lake", "Lake.txt", "An otter was seen swimming across the lake at dawn.\n");
    model->stopAllWatchers();
    settle();
    model.reset();
    makeModel(); // the next start: no database is open yet
    PondLibrary *library = model->library();
    ASSERT_TRUE(Async::syncWait(library->storeInBackground(river)));
    auto held = std::make_unique<HeldWriteLock>(library->databasePath(lake.id));
    library->openInBackground(lake);

    PondSearchView view(*model);
    view.show();
    QSignalSpy searched(&view, &PondSearchView::searched);
    view.setQuery("otter");
    Async::detach(view.searchAll());
    ASSERT_TRUE(searched.wait(patience));
    EXPECT_EQ(pondsOf(view), QStringList{"River"});
    EXPECT_EQ(view.statusLabel()->text(),
              "Searched across 1 pond. Still opening: Lake. Their passages join the list once they're open.");
    EXPECT_TRUE(view.statusLabel()->isVisibleTo(&view));

    PondInfo locked = lake;
    locked.locked = true;
    library->update(locked);
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.statusLabel()->text().contains("Still opening"); }, patience));
    EXPECT_TRUE(library->openedStore(lake.id)) << "it opened, and was searched by nobody";
    EXPECT_EQ(pondsOf(view), QStringList{"River"}) << "no hit of a pond locked while it opened";
    EXPECT_EQ(view.statusLabel()->text(), "Searched across 1 pond.");
    view.setQuery(QString());
    EXPECT_EQ(view.startingText()->text(), "By words or meaning, across 1 pond.");
}

// A pond whose database is still being opened (the start, a migration) while another connection
// holds its write lock is opened off the main thread: the window keeps answering, the hits of the
// open ponds show meanwhile, and the pond adds its own once it is open.
TEST_F(PondSearchViewTest, SearchingWhileAPondOpensKeepsTheWindowAnswering)
{
    const PondInfo river = pondWith("River", "Otters.txt", "The otter builds a den by the river bank.\n");
    const PondInfo lake = pondWith("Lake", "Lake.txt", "An otter was seen swimming across the lake at dawn.\n");
    model->stopAllWatchers();
    settle();
    model.reset();
    makeModel(); // the next start: no database is open yet
    PondLibrary *library = model->library();
    ASSERT_TRUE(Async::syncWait(library->storeInBackground(river)));
    auto held = std::make_unique<HeldWriteLock>(library->databasePath(lake.id));
    library->openInBackground(lake);
    ASSERT_TRUE(library->isOpening(lake.id));

    // The longest time the event loop went without turning, while the lock is held.
    QElapsedTimer sinceTick;
    qint64 longestWait = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestWait = std::max(longestWait, sinceTick.restart());
    });
    PondSearchView view(*model);
    QSignalSpy searched(&view, &PondSearchView::searched);
    view.setQuery("otter");
    sinceTick.start();
    ticks.start();
    Async::detach(view.searchAll());
    ASSERT_TRUE(searched.wait(patience));
    longestWait = std::max(longestWait, sinceTick.elapsed());
    ticks.stop();
    RecordProperty("longestWaitMs", int(longestWait));
    EXPECT_LT(longestWait, 250) << "ms without the event loop turning";
    EXPECT_EQ(pondsOf(view), QStringList{"River"}) << "the open pond's hits show while the other opens";
    EXPECT_TRUE(library->isOpening(lake.id));
    EXPECT_EQ(view.pages()->currentWidget(), view.list());

    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pondsOf(view).contains("Lake"); }, patience));
    QStringList ponds = pondsOf(view);
    ponds.sort();
    EXPECT_EQ(ponds, (QStringList{"Lake", "River"}));
    EXPECT_TRUE(library->openedStore(lake.id));
}

// A page in the shape of a handbook section: paragraphs of sentences, one line each and no blank
// line between them, so the page is one paragraph to the chunker and its passages are two sentence
// groups long, the first repeated from the passage before. Taller than the window; "pppconfig"
// stands in its middle, the firmware paragraph a few groups above it.
QByteArray handbookSection()
{
    QString html = "<html><head><title>Configuring the Network</title></head><body><h1>Configuring the Network</h1>";
    const auto paragraph = [&html](const QString &topic, int count, const QString &closing = {}) {
        html += "<p>";
        for (int i = 1; i <= count; ++i)
            html += QString("Step %1 about %2 takes a sentence of about eighty characters. ").arg(i).arg(topic);
        html += closing + "</p>";
    };
    for (const QString topic : {"network interfaces", "routing tables", "name resolution"})
        paragraph(topic, 10);
    paragraph("the firmware-* packages", 8);
    paragraph("the kernel modules of network cards", 10);
    paragraph("wireless networks", 10);
    paragraph("telephone modems", 9, "Such a connection is configured using the pppconfig tool of the same name.");
    paragraph("ADSL modems", 10);
    for (const QString topic : {"PPPOE connections", "roaming laptops", "host names", "IPv6 addresses"})
        paragraph(topic, 10);
    html += "</body></html>";
    return html.toUtf8();
}

// The window opened from a hit marks the part of the passage that the hit's row shows, whatever
// the kind of file: in an HTML page, the sentences around "pppconfig", not the firmware
// paragraphs the passage repeats from the one before; the marked words are in view.
TEST_F(PondSearchViewTest, AnOpenedHtmlHitMarksThePassageTheRowShows)
{
    pondWith("Handbook", "sect.network-config.html", handbookSection());
    std::vector<DocumentRef> opened;
    PondSearchView view(*model, [&](const DocumentRef &ref) { opened.push_back(ref); });
    search(view, "pppconfig");
    int holding = 0;
    for (int row = 0; row < int(view.hits().size()); ++row) {
        const SearchHit &hit = view.hits()[size_t(row)].hit;
        if (!hit.text.contains("pppconfig"))
            continue; // found by meaning alone
        ++holding;
        SCOPED_TRACE(hit.text.toStdString());
        ASSERT_TRUE(hit.snippet && hit.snippet->contains("«pppconfig»"));
        EXPECT_TRUE(hit.text.contains("\n\n")) << "the fixture makes passages of two pieces";
        opened.clear();
        view.openRow(row);
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_TRUE(opened.back().passage);
        const QString passage = *opened.back().passage;
        EXPECT_TRUE(passage.contains("pppconfig"));
        EXPECT_FALSE(passage.contains("firmware")) << "the piece repeated from the passage before";
        EXPECT_FALSE(passage.contains("\n\n")) << "the one piece holding the words the row shows";
        EXPECT_TRUE(hit.text.contains(passage));
    }
    ASSERT_GT(holding, 0);
    ASSERT_TRUE(view.hits()[0].hit.text.contains("pppconfig")) << "the best hit holds the word";
    opened.clear();
    view.openRow(0);
    ASSERT_EQ(opened.size(), 1u);

    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(QString("%1x%2 %3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light").toStdString());
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            DocumentWindow window(opened.back());
            window.resize(size);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QCoreApplication::processEvents();
            auto *text = window.viewer()->findChild<QTextEdit *>();
            ASSERT_NE(text, nullptr);
            ASSERT_EQ(text->extraSelections().size(), 1);
            const QTextCursor marked = text->extraSelections()[0].cursor;
            const QString words = marked.selectedText();
            EXPECT_TRUE(words.contains("pppconfig"));
            EXPECT_FALSE(words.contains("firmware"));
            QTextCursor word(text->document());
            word.setPosition(int(text->toPlainText().indexOf("pppconfig")));
            EXPECT_TRUE(text->viewport()->rect().contains(text->cursorRect(word))) << "the marked words are in view";
            if (!folder.isEmpty()) {
                EXPECT_TRUE(window.grab().save(QDir(folder).filePath(
                    QString("document-html-hit-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"))));
            }
            window.close();
        }
    }
    Brand::showAppearance(Brand::Appearance::light);
}

// A chapter in the shape of the Debian handbook's network chapter: an example's <pre> block opens
// with a line break, so a blank line starts a piece that runs on over the paragraphs below it, to
// the one naming "pppconfig" after a numbered heading whose number a no-break space ends.
QByteArray networkChapter()
{
    QString html = "<html><head><title>Network Configuration</title></head><body><h2>8.2.&nbsp;Configuring the Network</h2>";
    const auto para = [&html](const QString &text) { html += "<div class=\"para\">\n\t\t\t\t" + text + "\n\t\t\t</div>"; };
    const auto sentences = [](const QString &topic, int count) {
        QString text;
        for (int i = 1; i <= count; ++i)
            text += QString("Step %1 about %2 takes a sentence of about eighty characters. ").arg(i).arg(topic);
        return text;
    };
    for (const QString topic : {"network interfaces", "routing tables", "name resolution"})
        para(sentences(topic, 8));
    para("Then you have to install the appropriate <code>firmware-*</code> packages. " + sentences("the firmware", 4));
    html += "<h4>8.2.2.2.&nbsp;Wireless specific entries in <code>/etc/network/interfaces</code></h4>";
    para(sentences("wireless networks", 4));
    html += "<div class=\"example\"><p class=\"title\"><strong>Example 8.3. DHCP configuration for a wireless interface</strong></p>"
            "<pre class=\"programlisting\">\nauto wlp4s0\niface wlp4s0 inet dhcp\n  wpa-ssid Falcot\n</pre></div>";
    para("The <code>wpa-psk</code> parameter can contain either the plain text passphrase or its hashed version. " + sentences("keys", 2));
    para("At this point, you should consider restricting the read permissions on the file to the root user only.");
    para("Usage of the deprecated WEP encryption protocol is possible. See <code>README.Debian</code> for instructions.");
    html += "<h3>8.2.3.&nbsp;Connecting with PPP through a PSTN Modem</h3>";
    para("A point to point (PPP) connection establishes an intermittent connection; this is the most common solution "
         "for connections made with a telephone modem.");
    para("A connection by telephone modem requires an account with an access provider, including a telephone number. "
         "Such a connection is configured using the <code>pppconfig</code> tool in the Debian package of the same name. "
         "By default, it sets up a connection named <code>provider</code>.");
    for (const QString topic : {"ADSL modems", "PPPOE connections", "roaming laptops", "host names"})
        para(sentences(topic, 8));
    html += "</body></html>";
    return html.toUtf8();
}

// Opened from its row, a hit in that chapter marks the paragraph holding the word, not the example
// and the paragraphs above it where its piece begins.
TEST_F(PondSearchViewTest, AnOpenedHitMarksTheParagraphOfItsWordsBelowAnExample)
{
    pondWith("Handbook", "sect.network-config.html", networkChapter());
    std::vector<DocumentRef> opened;
    PondSearchView view(*model, [&](const DocumentRef &ref) { opened.push_back(ref); });
    search(view, "pppconfig");
    ASSERT_FALSE(view.hits().empty());
    ASSERT_TRUE(view.hits()[0].hit.text.contains("pppconfig"));
    view.openRow(0);
    ASSERT_EQ(opened.size(), 1u);
    DocumentWindow window(opened.back());
    window.resize(1024, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *text = window.viewer()->findChild<QTextEdit *>();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->extraSelections().size(), 1);
    const QString marked = text->extraSelections()[0].cursor.selectedText();
    EXPECT_TRUE(marked.contains("pppconfig")) << marked.toStdString();
    EXPECT_FALSE(marked.contains("wlp4s0")) << marked.toStdString();
    QTextCursor word(text->document());
    word.setPosition(int(text->toPlainText().indexOf("pppconfig")));
    EXPECT_TRUE(text->viewport()->rect().contains(text->cursorRect(word))) << "the marked words are in view";
}

// The matched words stay in the main text colour of the appearance shown, also after a live switch.
TEST_F(PondSearchViewTest, MatchedWordsFollowALiveAppearanceSwitch)
{
    pondWith("River", "Otters.txt", "The otter builds a den by the river bank.\n");
    PondSearchView view(*model);
    search(view, "otter");
    auto *row = view.list()->findChild<HitRow *>();
    ASSERT_TRUE(row);
    for (const bool dark : {true, false}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        QCoreApplication::processEvents();
        const QString ink = row->palette().color(QPalette::Text).name();
        EXPECT_TRUE(row->excerpt()->text().contains("color:" + ink)) << row->excerpt()->text().toStdString();
    }
}

TEST_F(PondSearchViewTest, ABlankQueryShowsTheStartAndFindsNothing)
{
    pondWith("River", "Otters.txt", "The otter builds a den by the river bank.\n");
    PondSearchView view(*model);
    search(view, "otter");
    ASSERT_FALSE(view.hits().empty());

    view.setQuery(" \t");
    EXPECT_EQ(view.pages()->currentWidget(), view.startingView()) << "whatever the hits";
    Async::syncWait(view.searchAll());
    EXPECT_TRUE(view.hits().empty());

    search(view, "zebra");
    EXPECT_EQ(view.pages()->currentWidget(), view.noResultsView());
    EXPECT_EQ(view.noResultsText()->text(), "No Results for “zebra”");
}

TEST_F(PondSearchViewTest, TypingSearchesOnceTheQueryRests)
{
    pondWith("River", "Otters.txt", "The otter builds a den by the river bank.\n");
    PondSearchView view(*model);
    QSignalSpy searched(&view, &PondSearchView::searched);
    for (const QString typed : {"o", "ot", "ott", "otte", "otter"})
        view.searchField()->setText(typed);
    ASSERT_TRUE(searched.wait(patience));
    EXPECT_EQ(searched.count(), 1);
    EXPECT_EQ(view.hits().size(), 1u);
}

TEST_F(PondSearchViewTest, WithNoPondTheStartCountsNoneAndAQueryFindsNothing)
{
    PondSearchView view(*model);
    EXPECT_EQ(view.startingText()->text(), "By words or meaning, across 0 ponds.");
    search(view, "otter");
    EXPECT_EQ(view.pages()->currentWidget(), view.noResultsView());
}

// A query that finds nothing is answered on screen: the no-results view is shown and its
// sentences are drawn readable, in both appearances.
TEST_F(PondSearchViewTest, AQueryThatFindsNothingDrawsTheNoResultsView)
{
    pondWith("Harbour", "notes.txt", "The harbour opens at dawn.");
    pondWith("Rivers", "rivers.txt", "Otters fish at dusk.");
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        PondSearchView view(*model);
        view.resize(800, 600);
        view.show();
        search(view, "qqxyzzyplugh");
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.hits().empty());
        ASSERT_TRUE(view.noResultsView()->isVisible()) << (dark ? "dark" : "light");
        EXPECT_GT(view.noResultsView()->height(), view.noResultsText()->height());
        EXPECT_TRUE(view.noResultsText()->isVisible());
        EXPECT_EQ(view.noResultsText()->text(), "No Results for “qqxyzzyplugh”");
        EXPECT_EQ(Contrast::unreadableLabels(view).join(u'\n').toStdString(), "") << (dark ? "dark" : "light");
    }
    Brand::showAppearance(Brand::Appearance::light);
}

TEST(HitRowTest, TheExcerptBoldsWhatTheMarksEnclose)
{
    SearchHit hit;
    hit.title = "Notes";
    hit.path = "/nowhere/Notes.txt";
    hit.text = QString(300, u'x');
    const struct {
        std::optional<QString> snippet;
        std::vector<std::pair<QString, bool>> pieces;
    } cases[] = {
        {"the «otter» and the «river»…",
         {{"the ", false}, {"otter", true}, {" and the ", false}, {"river", true}, {"…", false}}},
        {"«otter» swims", {{"", false}, {"otter", true}, {" swims", false}}},
        {"plain text", {{"plain text", false}}},
        {std::nullopt, {{QString(280, u'x'), false}}},
    };
    for (const auto &c : cases) {
        hit.snippet = c.snippet;
        EXPECT_EQ(HitRow::excerptPieces(hit), c.pieces) << c.snippet.value_or("(none)").toStdString();
    }

    hit.snippet = "a «<b>» & b";
    EXPECT_EQ(HitRow::excerptHtml(hit, QColor("#000000")), "a <b style=\"color:#000000\">&lt;b&gt;</b> &amp; b")
        << "passage text never becomes markup";

    hit.page = 3;
    HitRow row(hit);
    ASSERT_TRUE(row.page());
    EXPECT_EQ(row.page()->text(), "page 3");
    hit.page.reset();
    EXPECT_FALSE(HitRow(hit).page());
}

TEST_F(PondSearchViewTest, LeavingTheViewEndsItsSearchAndComingBackStartsFresh)
{
    pondWith("River", "Otters.txt", "The otter builds a den by the river bank.\n");
    std::vector<DocumentRef> opened;
    QStackedWidget window; // the detail area: another screen takes the view's place
    auto *view = new PondSearchView(*model, [&](const DocumentRef &ref) { opened.push_back(ref); });
    auto *other = new QWidget;
    window.addWidget(view);
    window.addWidget(other);
    window.resize(1024, 700);
    window.show();

    view->searchField()->setText("otter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hits().size() == 1; }, 30000));
    EXPECT_EQ(view->pages()->currentWidget(), view->list());

    // The row opens the way the desktop opens items, and its tooltip says how.
    QListWidgetItem *item = view->list()->item(0);
    const bool single = view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view->list());
    EXPECT_EQ(item->toolTip(), single ? "Click to open the document at this passage."
                                      : "Double-click to open the document at this passage.");
    const QPoint centre = view->list()->visualItemRect(item).center();
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(opened.size(), single ? 1u : 0u);
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().title, "Otters");

    // Typed, then left before the wait ran out: no search runs while away.
    view->searchField()->setText("river");
    QSignalSpy searched(view, &PondSearchView::searched);
    window.setCurrentWidget(other);
    QTest::qWait(PondSearchView::waitMs * 2);
    EXPECT_EQ(searched.count(), 0);

    // Back again: nothing of the earlier search is left.
    window.setCurrentWidget(view);
    EXPECT_EQ(view->query(), QString());
    EXPECT_EQ(view->searchField()->text(), QString());
    EXPECT_TRUE(view->hits().empty());
    EXPECT_EQ(view->pages()->currentWidget(), view->startingView());
}

} // namespace

