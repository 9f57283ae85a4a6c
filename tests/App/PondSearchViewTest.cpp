#include "File_Veskaroon/Ponds/Search/PondSearchView.h"

#include "File_Veskaroon/Brand/Brand.h"

#include "Contrast.h"
#include "PondPagesFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>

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
    EXPECT_EQ(view.startingText()->text(), "By words or meaning, across 3 ponds.") << "locked ponds count";

    search(view, "otter");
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

    // Once opened in this run, the locked pond is searched too.
    model->setUnlocked({vault.id});
    search(view, "otter");
    EXPECT_TRUE(pondsOf(view).contains("Vault"));
    EXPECT_EQ(view.hits().size(), 3u);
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
