// Renders the main window with a pond of 120 documents, one PNG per pond tab, light and dark, at
// 1024x700, plus the lock card and the unlock dialog, so a person can look at them: set
// VESK_SCREENSHOTS to a folder. Without it the test is skipped.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"
#include "File_Veskaroon/Ponds/Graph/OntologyEditor.h"
#include "File_Veskaroon/Ponds/Screen/LockedPondView.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/UnlockDialog.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/PondStore.h"

#include "AppModelFixture.h"
#include "Contrast.h"
#include "DocumentFixtures.h"

#include <QLayout>
#include <QListWidget>
#include <QTreeWidget>

namespace {

using namespace appmodel_test;

const QStringList topics{"async", "backref", "borrow-checker", "closures", "concurrency", "error-handling",
                         "generics", "iterators", "lifetimes", "macros", "modules", "ownership",
                         "pattern-matching", "smart-pointers", "traits", "unsafe", "testing", "cargo",
                         "collections", "strings", "threads", "channels", "futures", "pinning"};
const QStringList people{"Ada Lovelace", "Grace Hopper", "Alan Turing", "Barbara Liskov", "Niklaus Wirth",
                         "Edsger Dijkstra", "Donald Knuth", "Tony Hoare", "Frances Allen", "John Backus"};
const QStringList organisations{"Mozilla Research", "Bell Labs", "Xerox PARC", "Carnegie Mellon University",
                                "The Rust Foundation & Friends", "ETH Zürich"};

class PondScreenshotsTest : public AppModelFixture {
protected:
    // A pond of 120 documents with passages, things, dates and merge proposals, written through
    // the store's own calls; the files exist in the pond's folder.
    PondInfo fillPond()
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath("Library"));
        const PondInfo pond = model->ponds()->library()->add(PondInfo::make(
            "Systems Reading List", {FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("Library")))},
            PondInfo::Mode::local, "general"));
        std::shared_ptr<PondStore> store = model->ponds()->library()->store(pond);
        for (int i = 0; i < 120; ++i) {
            const QString topic = topics[i % topics.size()];
            const QString title = i < int(topics.size()) ? topic : topic + QStringLiteral("-chapter-%1-revised-notes").arg(i);
            const QString path = dir.filePath("Library/" + title + (i % 3 == 0 ? ".pdf" : ".txt"));
            const QString body = people[i % people.size()] + " wrote about " + topic + " while at " +
                                 organisations[i % organisations.size()] + " in March " + QString::number(1970 + i % 40) +
                                 ". The notes cover how " + topic + " shapes the design of systems programs.";
            if (path.endsWith(".pdf")) {
                Fixtures::writePdf(path, {{{body.left(60), body.mid(60, 60)}}});
            } else {
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(body.toUtf8());
            }
            PondDocument document;
            document.path = path;
            document.folder = dir.filePath("Library");
            document.title = title;
            document.contentHash = QString(64, QLatin1Char('0'));
            document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
            document.ingestedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
            document.status = "ready";
            // A few long reports whose readers left pages out.
            if (i == 1)
                document.leftOutPages = {3, 7};
            else if (i == 4)
                document.leftOutPages = {12, 13, 14, 15, 16, 40};
            const PondDocument stored =
                store->saveDocument(document, {{0, path.endsWith(".pdf") ? std::optional<int>(1) : std::nullopt, body, 40, std::nullopt}});
            const qint64 passage = store->chunkTexts(*stored.id).front().first;
            std::vector<Findings::Entity> things{{people[i % people.size()], "Person"},
                                                 {organisations[i % organisations.size()], "Organization"},
                                                 {QString("%1-03-%2").arg(1970 + i % 40).arg(1 + i % 28, 2, 10, QChar('0')), "Date"}};
            if (i % 10 == 0)
                things.push_back({QString("March %1").arg(1970 + i % 40), "Date"});
            // Shortened names the review asks about.
            if (i % 7 == 0)
                things.push_back({people[i % people.size()].section(' ', -1), "Person"});
            store->storeFindings({things, {}}, passage);
            if (i < 100)
                store->markGraphed(*stored.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
        }
        return pond;
    }

    static void save(QWidget &widget, const QString &folder, const QString &name)
    {
        widget.ensurePolished();
        if (widget.layout())
            widget.layout()->activate();
        QCoreApplication::processEvents();
        // Every text on screen reads on what is behind it.
        EXPECT_EQ(Contrast::unreadableLabels(widget).join(u'\n').toStdString(), "") << name.toStdString();
        EXPECT_EQ(Contrast::unreadableItems(widget).join(u'\n').toStdString(), "") << name.toStdString();
        EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name + ".png")));
    }
};

TEST_F(PondScreenshotsTest, RenderThePondTabsToPng)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    model->ponds()->stopAllWatchers(); // the pond below is written by hand, not read from its folder
    const PondInfo pond = fillPond();
    model->ponds()->library()->add(PondInfo::make("Taxes 2023 & Receipts", {}, PondInfo::Mode::cloud, "general"));

    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        const QString suffix = dark ? "-dark" : "-light";
        RootView root(*model);
        root.setPondScreenFactory([this](const PondInfo &shown, QWidget *parent) -> QWidget * {
            return Screens::pondScreen(*model, shown, parent);
        });
        // As the application's window: composed for the graph's web view from its first show, the
        // view waiting in it.
        GraphPage::prepareWindow(&root);
        root.show();
        GraphPage::shared().parkIn(&root);
        root.setDestination(RootView::Destination::lake(pond.id));
        auto *screen = qobject_cast<PondDetailView *>(root.currentScreen());
        ASSERT_TRUE(screen);
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            root.resize(size);
            const QString at = size.width() == 1024 ? QString() : QStringLiteral("-1280");
            for (PondTab tab : PondTabInfo::allCases) {
                // The Things tab opens as the graph opens it: with a thing picked.
                if (tab == PondTab::things)
                    screen->showEntity(model->ponds()->library()->store(pond)->entities(QString("Person"), QString(), 1).front().id);
                else
                    screen->setTab(tab);
                // The graph is drawn by the web page; a page that never says so is pictured as it stands.
                if (tab == PondTab::graph)
                    (void)QTest::qWaitFor([] { return GraphPage::shared().rendered(); }, 60000);
                QTest::qWait(tab == PondTab::graph ? 4000 : 200);
                save(root, folder, "pond-" + PondTabInfo::caseName(tab) + at + suffix);
            }
            // Documents with three of them picked: the pane shows the operations and the cards.
            screen->setTab(PondTab::documents);
            auto *table = root.findChild<QTreeWidget *>(QStringLiteral("documentsTable"));
            ASSERT_TRUE(table);
            for (int row : {5, 6, 7})
                table->topLevelItem(row)->setSelected(true);
            QTest::qWait(300);
            save(root, folder, "pond-documents-picked" + at + suffix);
            table->clearSelection();
        }

        // The same pond with its personal data masked: one more chip in the header, which must still
        // fit a small window.
        {
            PondInfo masked = pond;
            masked.masking = PondInfo::Masking::detailsAndNames;
            model->ponds()->library()->update(masked);
            RootView maskedRoot(*model);
            maskedRoot.setPondScreenFactory([this](const PondInfo &shown, QWidget *parent) -> QWidget * {
                return Screens::pondScreen(*model, shown, parent);
            });
            maskedRoot.show();
            maskedRoot.setDestination(RootView::Destination::lake(pond.id));
            for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
                maskedRoot.resize(size);
                QTest::qWait(200);
                save(maskedRoot, folder, QStringLiteral("pond-masked") + (size.width() == 1024 ? "" : "-1280") + suffix);
            }
            model->ponds()->library()->update(pond);
        }

        // The lock card and the unlock dialog.
        PondInfo locked = model->ponds()->library()->add(PondInfo::make("Medical Records of the Family", {}, PondInfo::Mode::local, "general"));
        locked.locked = true;
        model->ponds()->library()->update(locked);
        LockedPondView lock(*model->ponds(), locked);
        lock.resize(1024 - 210, 700);
        lock.show();
        save(lock, folder, "pond-locked" + suffix);
        UnlockDialog unlock("open the Medical Records of the Family pond", [](bool, std::optional<QString>) {});
        unlock.show();
        save(unlock, folder, "pond-unlock" + suffix);
        model->ponds()->library()->remove(locked.id);
    }
    Brand::showAppearance(Brand::Appearance::light);
}

// The chat tab (its suggestions, the Ask button while nothing is typed) and the kinds editor of a
// local pond, built in one appearance and switched live to the other and back, at both sizes.
TEST_F(PondScreenshotsTest, TheChatAndTheKindsEditorAfterALiveSwitch)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    model->ponds()->stopAllWatchers();
    const PondInfo pond = fillPond();
    std::shared_ptr<PondStore> store = model->ponds()->library()->store(pond);
    Ontology kinds = store->ontology();
    kinds.entityTypes.push_back({"Pension", "A pension scheme, its provider, or a payment made from it to a member of the scheme"});
    store->saveOntology(kinds);

    for (bool startDark : {false, true}) {
        Brand::showAppearance(startDark ? Brand::Appearance::dark : Brand::Appearance::light);
        RootView root(*model);
        root.setPondScreenFactory([this](const PondInfo &shown, QWidget *parent) -> QWidget * {
            return Screens::pondScreen(*model, shown, parent);
        });
        root.show();
        root.setDestination(RootView::Destination::lake(pond.id));
        auto *screen = qobject_cast<PondDetailView *>(root.currentScreen());
        ASSERT_TRUE(screen);
        screen->setTab(PondTab::chat);
        OntologyEditor editor(store, &root, true);
        editor.show();
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            root.resize(size);
            for (bool dark : {!startDark, startDark}) {
                Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
                QTest::qWait(400);
                const QString name = QStringLiteral("-%1x%2-built-%3-shown-%4")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(startDark ? "dark" : "light", dark ? "dark" : "light");
                save(root, folder, "pond-chat" + name);
                save(editor, folder, "kinds-editor-local" + name);
            }
        }
    }
    Brand::showAppearance(Brand::Appearance::light);
}

} // namespace
