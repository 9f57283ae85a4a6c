// Renders the brand pieces and the history, videos and account screens to PNG files so a person
// can look at them: set VESK_SCREENSHOTS to a folder. Without it the test is skipped.
// VESK_BRAND_FONTS may name a folder of brand font files.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Screens/AccountView.h"
#include "File_Veskaroon/Screens/HistoryView.h"
#include "File_Veskaroon/Screens/VideoJobList.h"
#include "File_Veskaroon/Screens/VideosView.h"

#include "Base/Files.h"
#include "FakeVeskService.h"
#include "VeskCore/History.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The widget is not shown, so its style and layout are settled by hand before grab() draws it into
// a pixmap. A write that fails is recorded by EXPECT_TRUE without ending the test, so the
// remaining images are still rendered.
void save(QWidget &widget, const QString &folder, const QString &name)
{
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name + ".png")));
}

TEST(BrandScreenshots, RenderTheScreensToPng)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    // A variable that is unset and one set to nothing both read as an empty string, and both skip
    // the test.
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    // An existing folder is fine here. If it cannot be made, the saves further down fail and show
    // it.
    QDir().mkpath(folder);
    // VESK_BRAND_FONTS names a folder of brand font files to draw with.
    const QString fonts = qEnvironmentVariable("VESK_BRAND_FONTS");
    if (!fonts.isEmpty()) {
        EXPECT_TRUE(Brand::registerBrandFont(fonts));
    }

    // One pass per appearance, six images in each, twelve in total. The appearance is set before
    // the widgets of a pass are built, and the suffix keeps the dark images from overwriting the
    // light ones.
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        const QString suffix = dark ? "-dark" : "-light";

        QWidget page;
        page.setAutoFillBackground(true);
        page.resize(640, 420);
        auto *column = new QVBoxLayout(&page);
        column->addWidget(new VeskLogo(40), 0, Qt::AlignHCenter);
        auto *row = new QHBoxLayout;
        auto *card = new CartoonCard(Brand::Surface::card, 18, 4);
        auto *inside = new QVBoxLayout(card);
        inside->addWidget(new PeekingVesk(80, false));
        row->addWidget(card);
        row->addWidget(new CartoonButton("Feed the Vesk", {Brand::yellow50, true}));
        row->addWidget(new CartoonButton("Cancel", {Brand::Surface::blueCard, false}));
        auto *disabled = new CartoonButton("Disabled", {Brand::pink100, false});
        disabled->setEnabled(false);
        row->addWidget(disabled);
        // Until this call the row has no parent. Adding it to the column hands the card and the
        // buttons to the page, which deletes them at the end of the pass.
        column->addLayout(row);
        save(page, folder, "brand" + suffix);

        PondBackground pond(true);
        pond.resize(480, 300);
        save(pond, folder, "pond" + suffix);

        QTemporaryDir dir;
        auto service = std::make_shared<FakeVeskService>();
        std::vector<HistoryEntry> entries(3);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 3; ++i) {
            entries[i].id = QUuid::createUuid();
            // Dates step back an hour per entry: now, one hour ago, two hours ago.
            entries[i].date = now.addSecs(-3600 * i);
            entries[i].filename = QString("Quarterly report %1.pdf").arg(i + 1);
            entries[i].source = QUrl::fromLocalFile("/in/" + entries[i].filename);
        }
        // The three rows differ on purpose: finished operations with a link, a finished and a
        // failed operation with a link whose last flag is set, and a failure alone.
        entries[0].operations = {Operation::extract, Operation::summarise, Operation::share};
        entries[0].link = HistoryEntry::Link{QUrl("https://vesk.example/s/1"), "d", "s", now.addDays(1), false};
        entries[1].operations = {Operation::piiRedact};
        entries[1].failed = {Operation::share};
        entries[1].link = HistoryEntry::Link{QUrl("https://vesk.example/s/2"), "d", "s", now.addDays(1), true};
        entries[2].failed = {Operation::extract};
        // Written before a History is given the same path, so the entries are on disk whenever it
        // reads them.
        Files::writeAtomically(dir.filePath("history.json"), Json::encode(entries, Json::KeyStyle::asIs));
        History history(dir.filePath("history.json"));
        HistoryView historyView(history, service, [](const QList<QUrl> &) {});
        historyView.resize(720, 300);
        save(historyView, folder, "history" + suffix);

        // No file of this name is written, so this history has no entries and the view draws its
        // empty state.
        History empty(dir.filePath("none.json"));
        HistoryView emptyView(empty, service, [](const QList<QUrl> &) {});
        emptyView.resize(720, 300);
        save(emptyView, folder, "history-empty" + suffix);

        VideoJobList jobs(VideoJobRunner::standard(service), QUrl::fromLocalFile(dir.path()));
        std::vector<VideoJob> list(3);
        const JobStatus states[] = {JobStatus::running, JobStatus::done, JobStatus::failed};
        for (int i = 0; i < 3; ++i) {
            list[i].id = QString::number(i);
            list[i].kind = "video-redact";
            list[i].status = states[i];
            list[i].filename = QString("interview-%1.mov").arg(i + 1);
            // The same progress goes into all three jobs, so the picture also shows what a done or
            // failed job makes of it.
            list[i].progress = 0.37;
        }
        jobs.setJobs(list);
        VideosView videos(jobs, [](const QList<QUrl> &) {});
        videos.resize(560, 300);
        save(videos, folder, "videos" + suffix);

        AccountView account({}, {});
        account.setState(Account{false, QString("ada@example.com")}, true);
        account.resize(520, 220);
        save(account, folder, "account" + suffix);
    }
    // The appearance belongs to the whole process, so later tests in this program would otherwise
    // start in the dark one.
    Brand::showAppearance(Brand::Appearance::light);
}

} // namespace
