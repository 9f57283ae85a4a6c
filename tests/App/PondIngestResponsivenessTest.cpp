// The application stays responsive while a large pond is read: a pond of a few hundred documents
// (notes, web pages and PDFs) is ingested through the application's pond model with the pond's
// screen open on its Documents tab, while the hang watchdog measures how long the main thread's
// event loop is kept from running.

#include "File_Veskaroon/PondPages/PondDocumentsTab.h"
#include "File_Veskaroon/PondScreens/PondDetailView.h"
#include "File_Veskaroon/PondScreens/PondHeader.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/PondStore.h"

#include "AppModelFixture.h"
#include "DocumentFixtures.h"

#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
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

struct Words {
    std::uint32_t state = 11;
    QString next()
    {
        static const char *const syllables[] = {"ka", "ro", "mi", "ten", "sul", "ba", "vor", "li", "que", "dra",
                                                "ne", "pos", "hu", "gar", "te", "zim", "lo", "fa", "rin", "cho"};
        QString word;
        state = state * 1664525u + 1013904223u;
        const int length = 2 + int((state >> 8) % 3);
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            word += QLatin1String(syllables[(state >> 8) % 20]);
        }
        return word;
    }
    QString sentence(int words)
    {
        QStringList out;
        for (int i = 0; i < words; ++i)
            out << next();
        out.front()[0] = out.front()[0].toUpper();
        return out.join(QLatin1Char(' ')) + QLatin1Char('.');
    }
};

class PondIngestResponsivenessTest : public AppModelFixture {
protected:
    void TearDown() override
    {
        screen.reset();
        if (model)
            model->ponds()->stopAllWatchers();
        AppModelFixture::TearDown();
    }

    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A folder of notes, web pages and PDFs, in a few subfolders.
    QUrl makeCorpus()
    {
        const QString root = dir.filePath("Corpus");
        Words words;
        for (int i = 0; i < notes; ++i) {
            const QString folder = QStringLiteral("%1/notes-%2").arg(root).arg(i / 30);
            EXPECT_TRUE(QDir().mkpath(folder));
            QStringList paragraphs;
            for (int p = 0; p < 8; ++p) {
                QStringList sentences;
                for (int s = 0; s < 6; ++s)
                    sentences << words.sentence(8 + s);
                paragraphs << sentences.join(QLatin1Char(' '));
            }
            write(QStringLiteral("%1/note-%2.txt").arg(folder).arg(i, 3, 10, QLatin1Char('0')),
                  paragraphs.join(QStringLiteral("\n\n")).toUtf8());
        }
        EXPECT_TRUE(QDir().mkpath(root + "/web"));
        for (int i = 0; i < pages; ++i) {
            QString html = QStringLiteral("<html><head><title>Page %1 %2</title></head><body><h1>%2</h1>").arg(i).arg(words.next());
            for (int p = 0; p < 6; ++p)
                html += QStringLiteral("<p>%1 %2</p>").arg(words.sentence(12), words.sentence(9));
            html += QStringLiteral("</body></html>");
            write(QStringLiteral("%1/web/page-%2.html").arg(root).arg(i, 3, 10, QLatin1Char('0')), html.toUtf8());
        }
        EXPECT_TRUE(QDir().mkpath(root + "/papers"));
        for (int i = 0; i < pdfs; ++i) {
            QList<Fixtures::PdfPage> pdfPages;
            for (int p = 0; p < 2; ++p) {
                Fixtures::PdfPage page;
                for (int line = 0; line < 8; ++line)
                    page.lines << words.sentence(5);
                pdfPages << page;
            }
            Fixtures::writePdf(QStringLiteral("%1/papers/paper-%2.pdf").arg(root).arg(i, 3, 10, QLatin1Char('0')), pdfPages);
        }
        return QUrl::fromLocalFile(root);
    }

    // Runs the event loop until `done` holds (checked every 20 ms) or patience runs out. Unlike
    // QTest::qWaitFor it never sleeps on the main thread, which would count as a stall.
    bool waitWithoutSleeping(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QTimer::singleShot(patience, &loop, &QEventLoop::quit);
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
