#include "GraphTabsFixture.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Graph/EntityDetailView.h"
#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "File_Veskaroon/Ponds/Graph/ThingsView.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class ThingsViewTest : public GraphTabsFixture {
protected:
    qint64 ann = 0, bob = 0, acme = 0;

    // Ann Lee (also written Mrs Ann Lee) in two documents, Bob and Acme once; Ann works for Acme.
    void fill()
    {
        store->saveOntology({{{"Person", "A human"}, {"Organization", "A company"}, {"Date", "A day"}}, {}});
        const auto letters = addDocument("Letters", {"Ann Lee wrote to ann lee about ANN LEE.", "Mrs Ann Lee met Bob at Acme."},
                                         true);
        const auto notes = addDocument("Notes", {"Ann Lee <b>owes</b> & pays."});
        found(letters[0], {{"Ann Lee", "Person"}});
        found(letters[1], {{"Mrs Ann Lee", "Person"}, {"Bob", "Person"}, {"Acme", "Organization"}},
              {{"Mrs Ann Lee", "works_for", "Acme"}});
        found(notes[0], {{"Ann Lee", "Person"}});
        mapAll();
        ann = idOf("Ann Lee");
        bob = idOf("Bob");
        acme = idOf("Acme");
        ASSERT_GT(ann, 0);
        ASSERT_GT(bob, 0);
        ASSERT_GT(acme, 0);
    }

    // The titles of the visible empty-state panels.
    static QStringList emptyTitles(ThingsView &view)
    {
        QStringList titles;
        for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("emptyTitle")))
            if (label->isVisibleTo(&view))
                titles << label->text();
        return titles;
    }

    // "package", named in the 600 passages of 60 manuals, ten each; gives its id.
    qint64 fillManuals()
    {
        store->saveOntology({{{"Topic", "A subject"}}, {}});
        std::vector<std::pair<qint64, Findings>> passages;
        for (int d = 0; d < 60; ++d) {
            QStringList texts;
            for (int p = 0; p < 10; ++p)
                texts << QString("Passage %1 of manual %2 says how the package is built and installed. ").arg(p).arg(d)
                             + QString("Its maintainer scripts run when the package is unpacked, and the files it holds "
                                       "are recorded so that removing it later takes exactly those files away. ")
                                   .repeated(p % 4);
            const auto ids = addDocument(QString("Manual %1").arg(d, 2, 10, QChar('0')), texts);
            for (const qint64 id : ids) {
                Findings findings;
                findings.entities = {{"package", "Topic"}, {QString("Manual %1").arg(d), "Topic"}};
                passages.push_back({id, std::move(findings)});
            }
        }
        store->storeFindings(passages);
        mapAll();
        return idOf("package");
    }

    // Waits until the details of the selected thing have been read and shown.
    static EntityDetailView &shownDetail(ThingsView &view)
    {
        const bool shown = QTest::qWaitFor([&] {
            EntityDetailView *detail = view.detail();
            return detail && (detail->findChild<QLabel *>(QStringLiteral("entityName")) || !emptyTitle(detail).isEmpty());
        }, 20000);
        EXPECT_TRUE(shown) << "the details never came";
        return *view.detail();
    }

    static QStringList names(ThingsView &view, PondStore &store)
    {
        QStringList out;
        for (qint64 id : view.listedIds())
            out << store.entity(id)->name;
        return out;
    }
};

TEST_F(ThingsViewTest, AnEmptyGraphOrNoStoreShowsBothEmptyPanels)
{
    ThingsView empty(store);
    ThingsView none(nullptr, qint64(1));
    for (ThingsView *view : {&empty, &none}) {
        QStringList titles;
        for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("emptyTitle")))
            if (label->isVisibleTo(view))
                titles << label->text();
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"No things yet", "Pick something"}));
        EXPECT_TRUE(view->listedIds().isEmpty());
        auto *menu = view->findChild<QComboBox *>(QStringLiteral("kindMenu"));
        EXPECT_EQ(menu->count(), 1);
        EXPECT_EQ(menu->itemText(0), "Everything");
    }
}

// While the pond is written the kinds and the list come from the worker pool, after the view opens.
// A local pond never files anything under a kind of the user's own: its empty list says so
// instead of promising things that will not come.
TEST_F(ThingsViewTest, AKindALocalPondDoesNotMapSaysSo)
{
    store->saveOntology({{{"Person", ""}, {"Pension", ""}}, {}});
    ThingsView view(store);
    view.setLocalPond(true);
    view.setKind(QStringLiteral("Pension"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.emptyText().startsWith("A local pond maps only"); }, 5000));
    const auto texts = view.findChildren<QLabel *>(QStringLiteral("emptyText"));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel *l) { return l->text().startsWith("A local pond maps only"); }));
    view.setKind(QStringLiteral("Person"));
    EXPECT_EQ(view.emptyText(), "They appear as the vesk reads the pond's documents.");
    view.setLocalPond(false);
    view.setKind(QStringLiteral("Pension"));
    EXPECT_EQ(view.emptyText(), "They appear as the vesk reads the pond's documents.");
}

TEST_F(ThingsViewTest, ABusyPondFillsTheKindsAndTheListWhenTheReadsCome)
{
    fill();
    ThingsView view(store, std::nullopt, nullptr, [] { return true; });
    auto *menu = view.findChild<QComboBox *>(QStringLiteral("kindMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->count() == 4 && view.listedIds().size() == 3; }, 20000));
    EXPECT_EQ(menu->itemText(1), "Person");
}

TEST_F(ThingsViewTest, TheListFollowsKindAndFilter)
{
    fill();
    ThingsView view(store);
    auto *menu = view.findChild<QComboBox *>(QStringLiteral("kindMenu"));
    auto *filter = view.findChild<QLineEdit *>(QStringLiteral("filter"));
    ASSERT_TRUE(menu && filter);
    EXPECT_EQ(menu->count(), 4);
    EXPECT_EQ(menu->itemText(1), "Person");

    struct Case {
        const char *kind; // nullptr: "Everything"
        const char *filter;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {nullptr, "", {"Ann Lee", "Acme", "Bob"}}, // most mentioned first, then by name
        {"Person", "", {"Ann Lee", "Bob"}},
        {"Person", " \t ", {"Ann Lee", "Bob"}},
        {"Person", "MRS", {"Ann Lee"}}, // only through an alias, regardless of case
        {"Organization", "bob", {}},
        {nullptr, "AC", {"Acme"}},
        {nullptr, "", {"Ann Lee", "Acme", "Bob"}}, // "Everything" after a kind lists every kind again
    };
    for (const Case &c : cases) {
        menu->setCurrentIndex(c.kind ? menu->findText(QLatin1String(c.kind)) : 0);
        filter->setText(QLatin1String(c.filter));
        EXPECT_EQ(names(view, *store), c.expected) << (c.kind ? c.kind : "Everything") << " / " << c.filter;
        EXPECT_EQ(view.kind(), c.kind ? std::optional<QString>(QLatin1String(c.kind)) : std::nullopt);
        QStringList titles;
        for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("emptyTitle")))
            if (label->isVisibleTo(&view))
                titles << label->text();
        EXPECT_EQ(titles.contains("No things yet"), c.expected.isEmpty()) << c.filter;
    }
}

// While nothing is picked the right pane holds only a hint: the list takes the room and long
// names are drawn whole; a pick gives the room to the details.
TEST_F(ThingsViewTest, NamesGetTheRoomWhileNothingIsPicked)
{
    const QString name = QStringLiteral("The Rust Foundation and Friends of Systems Code");
    const auto passage = addDocument("Letters", {name + QStringLiteral(" met.")});
    found(passage[0], {{name, "Organization"}});
    mapAll();
    ThingsView view(store);
    view.resize(1024, 600);
    view.show();
    QCoreApplication::processEvents();
    auto *list = view.findChild<QListWidget *>(QStringLiteral("things"));
    ASSERT_EQ(list->count(), 1);

    QFont nameFont = list->font();
    nameFont.setPointSize(13);
    nameFont.setWeight(QFont::Medium);
    QFont badgeFont = list->font();
    badgeFont.setPointSize(11);
    badgeFont.setWeight(QFont::DemiBold);
    // The row: margins, the kind's badge, the name, the count.
    const int needed = 2 * 7 + QFontMetrics(badgeFont).horizontalAdvance("Organization") + 17 + 8 +
                       QFontMetrics(nameFont).horizontalAdvance(name) + 8 + 40;
    EXPECT_GE(list->viewport()->width(), needed) << "the name is cut while the details pane is empty";

    list->setCurrentRow(0);
    ASSERT_TRUE(view.detail());
    QCoreApplication::processEvents();
    EXPECT_LT(list->width(), view.width() / 2) << "the details take the room back";
}

TEST_F(ThingsViewTest, PickingARowReportsItAndShowsTheDetails)
{
    fill();
    ThingsView view(store);
    QSignalSpy picked(&view, &ThingsView::selectedChanged);
    auto *list = view.findChild<QListWidget *>(QStringLiteral("things"));
    list->setCurrentRow(view.listedIds().indexOf(ann));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toLongLong(), ann);
    ASSERT_TRUE(view.detail());
    EXPECT_EQ(view.detail()->entityId(), ann);

    EntityDetailView &detail = shownDetail(view);
    EXPECT_EQ(detail.findChild<QLabel *>(QStringLiteral("entityName"))->text(), "Ann Lee");
    EXPECT_EQ(detail.findChild<QLabel *>(QStringLiteral("aliases"))->text(), "Also written Mrs Ann Lee");
    EXPECT_EQ(detail.findChild<QLabel *>(QStringLiteral("mentionsHeading"))->text(), "Mentioned in 2 documents");
    const auto cards = detail.findChildren<QAbstractButton *>(QStringLiteral("passageCard"));
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->findChild<QLabel *>(QStringLiteral("passageTitle"))->text(), "Letters, page 1");
    EXPECT_EQ(cards[2]->findChild<QLabel *>(QStringLiteral("passageTitle"))->text(), "Notes");

    // Three spellings of the name in one passage are all bold; markup in a passage stays text.
    const auto *first = cards[0]->findChild<PassageText *>(QStringLiteral("passageText"));
    EXPECT_EQ(first->boldStretches(), (QStringList{"Ann Lee", "ann lee", "ANN LEE"}));
    const auto *third = cards[2]->findChild<PassageText *>(QStringLiteral("passageText"));
    EXPECT_EQ(third->text(), "Ann Lee <b>owes</b> & pays.");
    EXPECT_EQ(third->boldStretches(), QStringList{"Ann Lee"});

    QSignalSpy opened(&view, &ThingsView::openDocument);
    QTest::mouseClick(cards[1], Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), "/pond/Letters.txt");
    EXPECT_EQ(opened[0][1].toString(), "Letters");
    EXPECT_EQ(opened[0][2].value<std::optional<int>>(), std::optional<int>(2));
    EXPECT_EQ(opened[0][3].value<std::optional<QString>>(), std::optional<QString>("Mrs Ann Lee met Bob at Acme."));
}

TEST_F(ThingsViewTest, AConnectedThingOpensOnClickAndAStatedRelationIsListedFirst)
{
    fill();
    ThingsView view(store, ann);
    const auto chips = shownDetail(view).findChildren<QAbstractButton *>(QStringLiteral("connectedChip"));
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->property("entityId").toLongLong(), acme);
    EXPECT_EQ(chips[0]->findChild<QLabel *>(QStringLiteral("relation"))->text(), "works for");
    EXPECT_EQ(chips[0]->toolTip(), "Stated in the documents");
    EXPECT_EQ(chips[1]->property("entityId").toLongLong(), bob);
    EXPECT_EQ(chips[1]->findChild<QLabel *>(QStringLiteral("relation")), nullptr);
    EXPECT_EQ(chips[1]->toolTip(), "Mentioned together 1 time");

    QSignalSpy picked(&view, &ThingsView::selectedChanged);
    QTest::mouseClick(chips[1], Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toLongLong(), bob);
    EXPECT_EQ(view.detail()->entityId(), bob);
    EXPECT_EQ(shownDetail(view).findChild<QLabel *>(QStringLiteral("mentionsHeading"))->text(), "Mentioned in 1 document");
    EXPECT_EQ(view.findChild<QListWidget *>(QStringLiteral("things"))->currentItem()->data(Qt::UserRole).toLongLong(), bob);
}

TEST_F(ThingsViewTest, AThingMergedAwayShowsGone)
{
    fill();
    ThingsView view(store, bob);
    store->mergeEntities(ann, bob);
    view.reload();
    ASSERT_TRUE(view.detail());
    EXPECT_EQ(emptyTitle(&shownDetail(view)), "Gone");
    EXPECT_FALSE(view.listedIds().contains(bob));
}

// A thing named in 600 passages: opening it hands the window back before the store is read (the
// read waits here for a writer that holds the pond), then shows its passages a page at a time.
TEST_F(ThingsViewTest, AThingWithHundredsOfMentionsOpensWithoutWaitingForTheStore)
{
    const qint64 package = fillManuals();
    ASSERT_GT(package, 0);

    // A writer holds the pond (so the pond is busy) until the view has been built, or for at most
    // 20 s.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, built = false, heldToTheEnd = false;
    std::thread writer([&] {
        store->db->write([&](Db::Connection &) {
            std::unique_lock lock(mutex);
            holding = true;
            changed.notify_all();
            heldToTheEnd = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return built; });
        });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    ThingsView view(store, package, nullptr, [] { return true; });
    {
        std::lock_guard lock(mutex);
        built = true;
    }
    changed.notify_all();
    writer.join();
    EXPECT_FALSE(heldToTheEnd) << "the view read the store on the main thread";

    EntityDetailView &detail = shownDetail(view);
    EXPECT_EQ(detail.findChild<QLabel *>(QStringLiteral("mentionsHeading"))->text(), "Mentioned in 60 documents");
    const auto cards = [&] { return detail.findChildren<QAbstractButton *>(QStringLiteral("passageCard")).size(); };
    const qsizetype firstPage = cards();
    EXPECT_GT(firstPage, 0);
    EXPECT_LE(firstPage, 25) << "the first page only";
    auto *more = detail.findChild<QAbstractButton *>(QStringLiteral("showMore"));
    ASSERT_TRUE(more);
    for (int click = 0; click < 10 && !more->isHidden(); ++click)
        more->click();
    EXPECT_EQ(cards(), 100) << "every passage read, once";
    EXPECT_TRUE(more->isHidden());
}

// The Things tab with a much-mentioned thing open, rendered for a person to look at: set
// VESK_SCREENSHOTS to a folder.
TEST_F(ThingsViewTest, AMuchMentionedThingRendersInBothAppearances)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    const qint64 package = fillManuals();
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        for (const bool dark : {false, true}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            ThingsView view(store, package);
            view.resize(size);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            shownDetail(view);
            QCoreApplication::processEvents();
            EXPECT_TRUE(view.grab().save(QDir(folder).filePath(
                QString("things-package-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"))));
            // And at the end of the first page, where the next one is offered.
            auto *scroll = view.detail()->findChild<QScrollArea *>(QStringLiteral("detailScroll"));
            ASSERT_TRUE(scroll);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            // The next page may come on reaching the end: its cards are laid out at the next turns.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            EXPECT_TRUE(view.grab().save(QDir(folder).filePath(
                QString("things-package-end-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"))));
        }
    }
    Brand::showAppearance(Brand::Appearance::light);
}

TEST(KindColourTest, NamedKindsThenThePaletteOfTheHash)
{
    struct Case {
        QString kind;
        int hash; // -1: not checked
        QString badge;
        QString payload;
    };
    const std::vector<Case> cases = {
        {"Person", -1, "#ffadd0", "#ffadd0"},
        {"Organization", -1, "#ffe27a", "#ffd23f"},
        {"Company", -1, "#ffe27a", "#ffd23f"},
        {"Money", -1, "#9fd36b", "#9fd36b"},
        {"money", 1324, "#9fd36b", "#9fd36b"}, // the palette entry of its hash, by chance the colour of "Money"
        {"Contract", 8207, "#c9f2a4", "#c9f2a4"},
        {"Invoice", 2370, "#ffd3e6", "#ffd3e6"},
        {"Team", 9641, "#ffd23f", "#ffe27a"},
        {"", 0, "#ffd3e6", "#ffd3e6"},
    };
    for (const Case &c : cases) {
        if (c.hash >= 0) {
            EXPECT_EQ(kindHash(c.kind), c.hash) << c.kind.toStdString();
        }
        EXPECT_EQ(kindColour(c.kind).name(), c.badge) << c.kind.toStdString();
        if (!c.payload.isEmpty()) {
            EXPECT_EQ(entityColour(c.kind), c.payload) << c.kind.toStdString();
        }
    }
    EXPECT_EQ(kindHash("person"), 3686);
    EXPECT_EQ(kindColour("person").name(), "#ffd23f"); // not the colour of "Person"
}

TEST(GraphTextTest, ListsAndHighlights)
{
    EXPECT_EQ(orList({"A"}), "A");
    EXPECT_EQ(orList({"A", "B"}), "A or B");
    EXPECT_EQ(orList({"A", "B", "C"}), "A, B, or C");
    EXPECT_EQ(highlightedText("Bob & bobby", {"", "bob"}),
              "<span style=\"white-space: pre-wrap\"><b>Bob</b> &amp; <b>bob</b>by</span>");
    EXPECT_EQ(EntityDetailView::mentionsHeading(0), "Mentioned in 0 documents");
}

// A list read the store fails (its graph tables gone) shows the empty state: never old rows, never
// an empty list without it; on the main thread and from the worker pool alike.
TEST_F(ThingsViewTest, AFailedReadShowsTheEmptyStateInsteadOfOldRows)
{
    fill();
    const auto listEmpty = [](ThingsView &view) {
        return view.listedIds().isEmpty() && emptyTitles(view).contains("No things yet");
    };
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "read on the worker pool" : "read at once");
        ThingsView shown(store, std::nullopt, nullptr, [busy] { return busy; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.listedIds().size() == 3; }, 20000));
        breakGraph();
        ThingsView fresh(store, std::nullopt, nullptr, [busy] { return busy; });
        shown.reload();
        EXPECT_TRUE(QTest::qWaitFor([&] { return listEmpty(fresh); }, 20000)) << emptyTitles(fresh).join(", ").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return listEmpty(shown); }, 20000)) << names(shown, *store).join(", ").toStdString();
        mendGraph();
    }
}

} // namespace
