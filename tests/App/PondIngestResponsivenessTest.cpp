// The application stays responsive while a large pond is read: a pond of a few hundred documents
// (notes, web pages and PDFs) is ingested through the application's pond model with the pond's
// screen open on its Documents tab, while the hang watchdog measures how long the main thread's
// event loop is kept from running.

#include "File_Veskaroon/Ponds/Documents/PondDocumentsTab.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/PondStore.h"

#include "AppModelFixture.h"
#include "GeneratedCorpus.h"

#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>

#include <iostream>

namespace {

using namespace appmodel_test;

// How long the main thread is kept from its event loop during the pass is printed, not asserted:
// this program runs with address and behaviour sanitizers and beside seven other test programs on
// the same cores, so a time bound here would test the machine. The 50 ms goal is measured on a
// release build by bench/PondResponsivenessBench.cpp.

constexpr int notes = 80;
constexpr int pages = 50;
constexpr int pdfs = 30;

class PondIngestResponsivenessTest : public AppModelFixture {
protected:
    void TearDown() override
    {
        screen.reset();
        if (model)
            model->ponds()->stopAllWatchers();
        AppModelFixture::TearDown();
    }

    // A folder of notes, web pages and PDFs, in a few subfolders.
    QUrl makeCorpus()
    {
        const QString root = dir.filePath("Corpus");
        EXPECT_TRUE(Fixtures::writeGeneratedCorpus(root, {.notes = notes, .notesPerFolder = 30, .pages = pages, .pdfs = pdfs}));
        return QUrl::fromLocalFile(root);
    }

    // Runs the event loop until `done` holds (checked every 20 ms) or seven minutes pass. Unlike
    // QTest::qWaitFor it never sleeps on the main thread, which would count as a stall.
    bool waitWithoutSleeping(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        // A pass over the whole pond under the sanitizers on two busy cores takes minutes: the
        // wait ends well after that, and well before the suite's own timeout.
        QTimer::singleShot(std::chrono::minutes(7), &loop, &QEventLoop::quit);
        check.start(20);
        loop.exec();
        return done();
    }

    std::unique_ptr<QWidget> screen;
};

TEST_F(PondIngestResponsivenessTest, TheMainThreadKeepsAnsweringWhileALargePondIsRead)
{
    const QUrl corpus = makeCorpus();
    makeModel(QStringLiteral("device-key"));
    PondsModel *ponds = model->ponds();
    const PondInfo pond = ponds->library()->add(
        PondInfo::make("Archive", {FolderBookmarks::bookmark(corpus)}, PondInfo::Mode::local, "general"));
    PondIngestor *ingestor = ponds->ingestor(pond);
    ASSERT_TRUE(ingestor);

    // The pond's screen as the window shows it, on the tab that lists the documents.
    screen.reset(Screens::pondScreen(*model, pond, nullptr));
    auto *detail = qobject_cast<PondDetailView *>(screen.get());
    ASSERT_TRUE(detail);
    detail->resize(1024, 700);
    detail->setTab(PondTab::documents);
    detail->show();
    QCoreApplication::processEvents();

    CrashReporter watchdog(dir.filePath("Reports"));
    watchdog.startWatchdog(std::chrono::seconds(10), std::chrono::milliseconds(5));
    ponds->startWatching(pond);
    const bool finished = waitWithoutSleeping(
        [&] { return !ingestor->running() && !ingestor->mapping() && ingestor->progress().total > 0; });
    const auto waited = watchdog.longestWait();
    watchdog.stopWatchdog();
    ASSERT_TRUE(finished);

    // Everything was read and the screen shows it.
    const int documents = notes + pages + pdfs;
    EXPECT_EQ(ingestor->progress().done, documents);
    EXPECT_TRUE(ingestor->progress().failed.empty());
    EXPECT_EQ(ingestor->store()->documentCount(), documents);
    auto *table = detail->findChild<QTreeWidget *>("documentsTable");
    ASSERT_TRUE(table);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->topLevelItemCount() == documents; }, patience));
    std::cout << "longest wait of the main thread: " << waited.count() << " ms" << std::endl;
    RecordProperty("longestWaitMs", int(waited.count()));
}

} // namespace
