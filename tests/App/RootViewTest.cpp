#include "File_Veskaroon/Shell/MainWindow.h"

#include <QPointer>
#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/SignInView.h"
#include "File_Veskaroon/Shell/Notifier.h"
#include "File_Veskaroon/Ponds/Model/PondModelView.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "VeskGraph/SearchModel.h"
#include "Base/Files.h"
#include "File_Veskaroon/Brand/WindowFit.h"

#include "AppModelFixture.h"
#include "OnScreen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

using namespace appmodel_test;

class RootViewTest : public AppModelFixture {
protected:
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < root->sidebar()->count(); ++i)
            out << root->sidebar()->item(i)->text();
        return out;
    }

    QListWidgetItem *row(const QString &text) const
    {
        const auto found = root->sidebar()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    void click(const QString &text)
    {
        QListWidgetItem *item = row(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        const QRect rect = root->sidebar()->visualItemRect(item);
        QTest::mouseClick(root->sidebar()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The title on the plain page of a destination without a screen.
    static QString pageTitle(QWidget *page)
    {
        auto *label = page ? page->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QString();
    }

    void makeRoot()
    {
        root = std::make_unique<RootView>(*model);
        root->resize(1100, 720);
        root->show();
    }

    void TearDown() override
    {
        root.reset();
        AppModelFixture::TearDown();
    }

    std::unique_ptr<RootView> root;
};

// Saved files that could not be read are told in the window itself: the test's own session bus
// has no notification service, so the desktop notification goes nowhere. Each file the line
// names is there under that name, and the line stays until it is dismissed.
TEST_F(RootViewTest, WhatWasSetAsideIsToldInTheWindowWithoutANotificationServiceUntilDismissed)
{
    {
        PondLibrary library(support() + "/Ponds");
        library.add(PondInfo::make("Research", {}, PondInfo::Mode::local, "general"));
    }
    Files::writeAtomically(support() + "/hot-folders.json", "[{\"id\":1}]");
    Files::writeAtomically(support() + "/Ponds/ponds.json", "[{");
    notifierInUse = std::make_shared<DBusNotifier>();
    makeModel(std::nullopt);
    makeRoot();
    QCoreApplication::processEvents();

    QWidget *line = root->setAsideLine();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    auto *title = line->findChild<QLabel *>("setAsideTitle");
    auto *text = line->findChild<QLabel *>("setAsideText");
    ASSERT_TRUE(title && text);
    EXPECT_EQ(title->text(), AppModel::setAsideTitle);
    const QString said = text->text();
    EXPECT_TRUE(said.contains("Your hot folders couldn\u2019t be read")) << said.toStdString();
    EXPECT_TRUE(said.contains("The list of ponds couldn\u2019t be read")) << said.toStdString();
    // “folder” … “file”: every file the line names is where it says.
    static const QRegularExpression named(QStringLiteral("in \u201c([^\u201d]+)\u201d as \u201c([^\u201d]+)\u201d( until)?"));
    int checked = 0;
    for (auto it = named.globalMatch(said); it.hasNext(); ++checked) {
        const QRegularExpressionMatch m = it.next();
        const bool inPlace = !m.captured(3).isEmpty();
        const QString file = QDir(m.captured(1)).filePath(m.captured(2));
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString() << " in: " << said.toStdString();
        if (inPlace)
            EXPECT_EQ(Files::readAll(file), "[{\"id\":1}]") << "the unreadable rules stay in place until the next change";
    }
    EXPECT_EQ(checked, 2) << said.toStdString();

    // At rest the line is one row, so a small window keeps its room for the screens below; its
    // sentences open under it.
    EXPECT_FALSE(text->isVisible());
    EXPECT_LE(line->sizeHint().height(), 2 * title->sizeHint().height() + 24);
    QPushButton *details = line->findChild<QPushButton *>("setAsideDetails");
    ASSERT_TRUE(details);
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_TRUE(text->isVisible());

    QPushButton *dismiss = line->findChild<QPushButton *>("dismissSetAside");
    ASSERT_TRUE(dismiss);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(model->setAside().isEmpty());

    // Without anything set aside there is no line at all.
    root.reset();
    model.reset();
    ASSERT_TRUE(QFile::remove(support() + "/hot-folders.json"));
    makeModel(std::nullopt);
    makeRoot();
    EXPECT_FALSE(root->setAsideLine()->isVisible());
}

// The details name the files as they are now: once a save has moved the unreadable settings
// aside ("settings.json" then holds the defaults) and a hot folder has been added, the sentences
// say so, and every file they name holds what they say it holds.
TEST_F(RootViewTest, WhatWasSetAsideNamesTheFilesAsTheyAreNow)
{
    const QString settingsFile = dir.filePath("config/settings.json");
    const QString rulesFile = support() + "/hot-folders.json";
    const std::map<QString, QByteArray> unreadable{{"settings.json", "{\"appearance\": "}, {"hot-folders.json", "[{\"id\":1}]"}};
    Files::writeAtomically(settingsFile, unreadable.at("settings.json"));
    Files::writeAtomically(rulesFile, unreadable.at("hot-folders.json"));
    makeModel(std::nullopt);
    makeRoot();
    QCoreApplication::processEvents();
    auto *text = root->setAsideLine()->findChild<QLabel *>("setAsideText");
    ASSERT_TRUE(text);

    // Each “folder” … “name” the text gives: the user's unreadable text is there, in its place
    // ("until the next change") or under the kept name; and a file left in place is still theirs.
    const auto namesWhatExists = [&](const QString &said) {
        static const QRegularExpression named(QStringLiteral("in \u201c([^\u201d]+)\u201d as \u201c([^\u201d]+)\u201d( until)?"));
        int checked = 0;
        for (auto it = named.globalMatch(said); it.hasNext(); ++checked) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(2);
            const QString original = name.section(".unreadable-", 0, 0);
            EXPECT_EQ(m.captured(3).isEmpty(), name.contains(".unreadable-")) << said.toStdString();
            const QString file = QDir(m.captured(1)).filePath(name);
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
            if (QFile::exists(file) && unreadable.count(original))
                EXPECT_EQ(Files::readAll(file), unreadable.at(original)) << file.toStdString() << " in: " << said.toStdString();
        }
        return checked;
    };
    QString said = text->text();
    EXPECT_EQ(namesWhatExists(said), 2) << said.toStdString();

    // A setting changes: the settings are saved, the unreadable file moved aside first.
    QSignalSpy retold(model.get(), &AppModel::setAsideChanged);
    model->settings()->setString("appearance", "dark");
    QCoreApplication::processEvents();
    EXPECT_NE(Files::readAll(settingsFile), unreadable.at("settings.json"));
    said = text->text();
    EXPECT_GE(retold.count(), 1);
    EXPECT_TRUE(said.contains("as \u201csettings.json.unreadable-")) << said.toStdString();
    EXPECT_EQ(namesWhatExists(said), 2) << said.toStdString();
    EXPECT_TRUE(said.contains("so none is watched")) << said.toStdString();

    // A hot folder is added: one is watched now, and the old rules are kept aside.
    HotFolderRule rule = HotFolderRule::make("Scans", HotFolders::bookmark(QUrl::fromLocalFile(dir.filePath("watched"))),
                                             HotFolders::bookmark(QUrl::fromLocalFile(dir.filePath("results"))),
                                             {Operation::extract}, RunOptions());
    ASSERT_TRUE(model->hotFolders()->add(rule));
    QCoreApplication::processEvents();
    said = text->text();
    EXPECT_FALSE(said.contains("none is watched")) << said.toStdString();
    EXPECT_TRUE(said.contains("so only the one added since is watched")) << said.toStdString();
    EXPECT_TRUE(said.contains("as \u201chot-folders.json.unreadable-")) << said.toStdString();
    EXPECT_EQ(namesWhatExists(said), 2) << said.toStdString();
}

// A search model that can't be fetched (its host answers 503) is one short line in the pond's
// header, which keeps the room it always keeps; the why, the host and the next try are on the
// Model tab.
TEST_F(RootViewTest, AnUnfetchableSearchModelIsOneHeaderLineAndTheModelTabSaysWhy)
{
    FakeHttpServer modelHost;
    modelHost.setHandler([](const RecordedRequest &) { return ScriptedReply::text(503, "busy"); });
    modelsFolder = dir.filePath("Models");
    makeModel(QStringLiteral("device-key"));
    SearchModel::Source source = SearchModel::pinned();
    source.base = modelHost.url();
    model->ponds()->searchModel()->setSource(source);
    const PondInfo pond = addFolderPond(QStringLiteral("Household letters"));
    Async::syncWait(model->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->ponds()->searchModel()->error().isEmpty(); }, patience));

    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(pond.id));
    auto *screen = qobject_cast<PondDetailView *>(window.rootView()->currentScreen());
    ASSERT_TRUE(screen);
    // Once the pond's first reading is over, the header's line is the search model's.
    const QString unavailable = QStringLiteral("Search model unavailable \u2014 details in Model");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->header()->statusText() == unavailable; }, patience))
        << screen->header()->statusText().toStdString();
    QCoreApplication::processEvents();
    auto *line = screen->header()->findChild<QWidget *>("statusLine");
    auto *text = screen->header()->findChild<QLabel *>("statusText");
    ASSERT_TRUE(line && text);
    EXPECT_LT(text->height(), 2 * text->fontMetrics().lineSpacing()) << "one line at 1024 wide";
    EXPECT_EQ(line->height(), line->minimumHeight()) << "the line takes no more room than it keeps while idle";

    screen->setTab(PondTab::model);
    auto *tab = screen->findChild<PondModelView *>();
    ASSERT_TRUE(tab);
    const QString details = tab->searchModelText();
    EXPECT_TRUE(details.contains(model->ponds()->searchModel()->error())) << details.toStdString();
    EXPECT_TRUE(details.contains("503")) << details.toStdString();
    EXPECT_TRUE(details.contains(modelHost.url().host())) << details.toStdString();
    EXPECT_TRUE(details.contains("tries again the next time File Veskaroon starts or you sign in")) << details.toStdString();
}

TEST_F(RootViewTest, TheGateFollowsTheSignInState)
{
    makeModel(std::nullopt);
    makeRoot();
    SignInView *signIn = root->signInView();
    EXPECT_EQ(root->gate(), RootView::Gate::checking);

    Async::syncWait(model->start());
    EXPECT_EQ(root->gate(), RootView::Gate::signIn);
    EXPECT_FALSE(signIn->showsSigningIn());
    EXPECT_EQ(signIn->signInButton()->text(), QStringLiteral("Sign In with Your Browser"));
    EXPECT_TRUE(signIn->errorLine()->isHidden());

    // A refused sign-in comes back with its sentence under the card.
    tokenReplies.push_back(ScriptedReply::json(400, R"({"error":"expired_token"})"));
    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->signInRunning(); }, patience));
    EXPECT_EQ(root->gate(), RootView::Gate::signIn);
    EXPECT_FALSE(signIn->errorLine()->isHidden());
    EXPECT_EQ(signIn->errorLine()->text(), QStringLiteral("The code expired. Start again."));

    // While signing in: the code to compare, and Cancel goes back without an error.
    pollsWait = true;
    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return signIn->showsSigningIn(); }, patience));
    EXPECT_EQ(root->gate(), RootView::Gate::signIn);
    EXPECT_TRUE(signIn->errorLine()->isHidden()) << "a new sign-in clears the old error";
    EXPECT_EQ(signIn->codeLabel()->text(), QStringLiteral("ABCD-EFGH"));
    EXPECT_TRUE(signIn->codeLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_NE(signIn->signingInContent()->findChild<QLabel *>("sentence"), nullptr);
    EXPECT_EQ(signIn->signingInContent()->findChild<QLabel *>("sentence")->text(),
              QStringLiteral("Your browser is open at vesk.test. Approve this computer there if the code matches:"));
    // The approval page's address stays at hand, selectable and with its Copy button.
    EXPECT_EQ(signIn->addressLabel()->text(), QStringLiteral("https://vesk.test/device?code=ABCD"));
    EXPECT_TRUE(signIn->addressLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseClick(signIn->copyAddressButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://vesk.test/device?code=ABCD"));
    QTest::mouseClick(signIn->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->signInRunning(); }, patience));

    // No browser came up: the text says to open the address.
    browserStarts = false;
    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return signIn->showsSigningIn(); }, patience));
    EXPECT_EQ(signIn->signingInContent()->findChild<QLabel *>("sentence")->text(),
              QStringLiteral("Open the address below in your browser and approve this computer there if the code matches:"));
    EXPECT_EQ(signIn->addressLabel()->text(), QStringLiteral("https://vesk.test/device?code=ABCD"));
    browserStarts = true;
    QTest::mouseClick(signIn->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(signIn->showsSigningIn());
    EXPECT_TRUE(signIn->errorLine()->isHidden());

    // Approved: the navigation replaces the sign-in screen.
    pollsWait = false;
    tokenReplies.push_back(ScriptedReply::json(200, R"({"access_token":"k","device_id":"d","email":"e"})"));
    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->gate() == RootView::Gate::navigation; }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->account().has_value(); }, patience));

    // Signing out brings the sign-in screen back at once.
    Async::syncWait(model->signOut());
    EXPECT_EQ(root->gate(), RootView::Gate::signIn);
}

TEST_F(RootViewTest, TheSidebarSelectsTheScreen)
{
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    makeRoot();
    ASSERT_EQ(root->gate(), RootView::Gate::navigation);
    EXPECT_EQ(rows(), (QStringList{"Pond", "History", "Videos", "Ponds", "New Pond…"}));
    EXPECT_EQ(root->destination(), RootView::Destination::pond());
    EXPECT_EQ(pageTitle(root->currentScreen()), "Pond");

    click("History");
    EXPECT_EQ(root->destination(), RootView::Destination::history());
    EXPECT_EQ(pageTitle(root->currentScreen()), "History");

    // A screen handed in replaces the plain page.
    auto *videos = new QWidget;
    root->setScreen(RootView::Destination::videos(), videos);
    click("Videos");
    EXPECT_EQ(root->currentScreen(), videos);

    // "New Pond…" asks for the sheet and never becomes the selection.
    QSignalSpy newPond(root.get(), &RootView::newPondRequested);
    click("New Pond…");
    EXPECT_EQ(newPond.count(), 1);
    EXPECT_EQ(root->destination(), RootView::Destination::videos());

    // Two ponds bring "All Ponds" above them; a pond row shows that pond.
    const PondInfo lake = model->ponds()->library()->add(PondInfo::make("Lake", {}, PondInfo::Mode::local, "general"));
    EXPECT_EQ(rows(), (QStringList{"Pond", "History", "Videos", "Ponds", "Lake", "New Pond…"}));
    const PondInfo tarn = model->ponds()->library()->add(PondInfo::make("Tarn", {}, PondInfo::Mode::cloud, "general"));
    EXPECT_EQ(rows(), (QStringList{"Pond", "History", "Videos", "Ponds", "All Ponds", "Lake", "Tarn", "New Pond…"}));
    EXPECT_EQ(root->currentScreen(), videos) << "the selection stays while the list changes";
    click("Tarn");
    EXPECT_EQ(root->destination(), RootView::Destination::lake(tarn.id));
    EXPECT_EQ(pageTitle(root->currentScreen()), "Tarn");

    // The selected pond gone: an empty detail area, the selection kept.
    model->ponds()->library()->remove(tarn.id);
    EXPECT_EQ(root->destination(), RootView::Destination::lake(tarn.id));
    EXPECT_EQ(pageTitle(root->currentScreen()), QString());
    EXPECT_EQ(rows(), (QStringList{"Pond", "History", "Videos", "Ponds", "Lake", "New Pond…"}));
    (void)lake;

    // The selection survives a sign-out and a new sign-in.
    click("History");
    Async::syncWait(model->signOut());
    EXPECT_EQ(root->gate(), RootView::Gate::signIn);
    keyStore->save("device-key");
    Async::syncWait(model->start());
    EXPECT_EQ(root->gate(), RootView::Gate::navigation);
    EXPECT_EQ(root->destination(), RootView::Destination::history());
}

// A right-click on a pond row opens its menu only: it does not select the pond (which for a
// locked pond would ask for the password first).
TEST_F(RootViewTest, ARightClickOnAPondRowLeavesTheSelectionAlone)
{
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    makeRoot();
    model->ponds()->library()->add(PondInfo::make("Lake", {}, PondInfo::Mode::local, "general"));
    click("History");
    ASSERT_EQ(root->destination(), RootView::Destination::history());
    QListWidgetItem *lake = row("Lake");
    ASSERT_NE(lake, nullptr);
    const QPoint at = root->sidebar()->visualItemRect(lake).center();
    QTest::mousePress(root->sidebar()->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(root->sidebar()->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(root->destination(), RootView::Destination::history());
    EXPECT_NE(root->sidebar()->currentItem(), lake);
}

TEST_F(RootViewTest, EachVisitToAPondBuildsItsScreenAfresh)
{
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    makeRoot();
    std::vector<QString> built;
    root->setPondScreenFactory([&built](const PondInfo &pond, QWidget *parent) -> QWidget * {
        built.push_back(pond.name);
        auto *screen = new QWidget(parent);
        screen->setObjectName(pond.name);
        return screen;
    });
    const PondInfo lake = model->ponds()->library()->add(PondInfo::make("Lake", {}, PondInfo::Mode::local, "general"));
    const PondInfo tarn = model->ponds()->library()->add(PondInfo::make("Tarn", {}, PondInfo::Mode::local, "general"));

    click("Lake");
    EXPECT_EQ(root->currentScreen()->objectName(), "Lake");
    QPointer<QWidget> first = root->currentScreen();
    // Changes elsewhere (another pond added) keep the screen shown.
    model->ponds()->library()->add(PondInfo::make("Mere", {}, PondInfo::Mode::local, "general"));
    EXPECT_EQ(root->currentScreen(), first.data());

    click("Tarn");
    EXPECT_EQ(root->currentScreen()->objectName(), "Tarn");
    click("Lake");
    EXPECT_EQ(root->currentScreen()->objectName(), "Lake");
    EXPECT_NE(root->currentScreen(), first.data()) << "coming back starts over";
    EXPECT_EQ(built, (std::vector<QString>{"Lake", "Tarn", "Lake"}));
    (void)tarn;
    (void)lake;
}

TEST_F(RootViewTest, TheCommandsFollowTheBatch)
{
    makeModel(std::nullopt);
    MainWindow window(*model);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("File Veskaroon"));
    EXPECT_EQ(window.addFilesAction()->text(), QStringLiteral("Add Files…"));
    EXPECT_EQ(window.addFilesAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(window.feedAction()->text(), QStringLiteral("Feed the Vesk"));
    EXPECT_EQ(window.clearAction()->text(), QStringLiteral("Clear the Pond"));
    EXPECT_FALSE(window.feedAction()->isEnabled()) << "nothing to feed";
    EXPECT_TRUE(window.clearAction()->isEnabled());

    QFile file(dir.filePath("a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    model->batch()->add({QUrl::fromLocalFile(file.fileName())});
    EXPECT_TRUE(window.feedAction()->isEnabled());
    model->batch()->setRunning(true);
    EXPECT_FALSE(window.feedAction()->isEnabled());
    EXPECT_FALSE(window.clearAction()->isEnabled());
    model->batch()->setRunning(false);

    // Clearing is offered only where the batch it clears is shown: not on a pond's screen, the
    // history or the search across ponds.
    const PondInfo pond = model->ponds()->library()->add(PondInfo::make("Mere", {}, PondInfo::Mode::local, "general"));
    for (const RootView::Destination &elsewhere :
         {RootView::Destination::lake(pond.id), RootView::Destination::history(), RootView::Destination::allPonds()}) {
        window.rootView()->setDestination(elsewhere);
        EXPECT_FALSE(window.clearAction()->isVisible());
        EXPECT_FALSE(window.clearAction()->isEnabled());
        window.clearAction()->trigger();
        EXPECT_EQ(model->batch()->items().size(), 1u) << "the batch nobody sees is kept";
    }
    window.rootView()->setDestination(RootView::Destination::pond());
    EXPECT_TRUE(window.clearAction()->isVisible());
    EXPECT_TRUE(window.clearAction()->isEnabled());

    // Showing the window starts the model.
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->session() == AppModel::Session::signedOut(); }, patience));
    EXPECT_EQ(window.rootView()->gate(), RootView::Gate::signIn);

    // The settings window is one window, made on first use and kept.
    window.settingsAction()->trigger();
    QWidget *settings = window.settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isWindow());
    EXPECT_TRUE(settings->isVisible());
    window.settingsAction()->trigger();
    EXPECT_EQ(window.settingsWindow(), settings);
}

// At 1024 by 700 with the line of what was set aside open, the drop screen still fits: the window
// is not pushed taller than the screen (which cut "Feed the Vesk!"), and the vesk is never drawn
// over the card's title.
TEST_F(RootViewTest, TheDropScreenFitsASmallWindowUnderTheSetAsideLineOpen)
{
    Files::writeAtomically(support() + "/hot-folders.json", "[{\"id\":1}]");
    QDir().mkpath(support() + "/Ponds");
    Files::writeAtomically(support() + "/Ponds/ponds.json", "[{");
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_EQ(model->setAside().size(), 3);
    ASSERT_TRUE(signedIn());
    MainWindow window(*model);
    window.show();
    window.rootView()->setDestination(RootView::Destination::pond());
    auto *details = window.findChild<QPushButton *>(QStringLiteral("setAsideDetails"));
    ASSERT_TRUE(details);
    // As a user would: the window settled, the sentences opened, then the window made small.
    QTest::qWait(100);
    details->click();
    QTest::qWait(100);
    window.resize(1024, 700);
    QTest::qWait(100);
    EXPECT_LE(window.minimumSizeHint().height(), 700);
    EXPECT_EQ(window.height(), 700);
    auto *feed = window.findChild<QPushButton *>(QStringLiteral("feed"));
    ASSERT_TRUE(feed);
    const QRect feedInWindow(feed->mapTo(&window, QPoint(0, 0)), feed->size());
    EXPECT_TRUE(window.rect().contains(feedInWindow)) << "Feed the Vesk! is cut";
    QWidget *vesk = window.findChild<QWidget *>(QStringLiteral("peekingVesk"));
    QWidget *title = window.findChild<QWidget *>(QStringLiteral("dropHint"))->findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_TRUE(vesk && title);
    if (vesk->isVisibleTo(&window)) {
        const QRect veskRect(vesk->mapTo(&window, QPoint(0, 0)), vesk->size());
        const QRect titleRect(title->mapTo(&window, QPoint(0, 0)), title->size());
        EXPECT_FALSE(veskRect.intersects(titleRect)) << "the vesk covers the drop text";
    }
}

// On a small screen the window opens whole on it, as the application shows it (fitted to the
// screen's available area), with the line of what was set aside at start and without it, and
// with the line's sentences open. Its least size follows the drop screen as that is laid out
// anew for a narrower or wider window: it was left at what the screen needed before its first
// layout (a single column of operation tiles), 707 pixels on a 700-pixel screen.
TEST_F(RootViewTest, TheWindowOpensInsideASmallScreenWithOrWithoutTheSetAsideLine)
{
    const auto screen = onEachScreen({QSize(1024, 700), QSize(1280, 800)});
    if (!screen)
        return;
    std::unique_ptr<QObject> fitter(WindowFit::fitEveryWindow());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool setAside : {false, true}) {
        SCOPED_TRACE(setAside ? "with the set-aside line" : "without the set-aside line");
        if (setAside) {
            Files::writeAtomically(support() + "/hot-folders.json", "[{\"id\":1}]");
            QDir().mkpath(support() + "/Ponds");
            Files::writeAtomically(support() + "/Ponds/ponds.json", "[{");
        }
        makeModel(QStringLiteral("device-key"));
        Async::syncWait(model->start());
        ASSERT_EQ(model->setAside().empty(), !setAside);
        ASSERT_TRUE(signedIn());
        {
            MainWindow window(*model);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const auto describe = [&] {
                return QStringLiteral("window %1x%2 at %3,%4, least %5x%6 (its content %7x%8), area %9x%10")
                    .arg(window.width())
                    .arg(window.height())
                    .arg(window.x())
                    .arg(window.y())
                    .arg(window.minimumWidth())
                    .arg(window.minimumHeight())
                    .arg(window.minimumSizeHint().width())
                    .arg(window.minimumSizeHint().height())
                    .arg(area.width())
                    .arg(area.height())
                    .toStdString();
            };
            // The frame as the window manager will draw it, a title bar included.
            const auto fits = [&] { return area.contains(window.geometry().marginsAdded(WindowFit::frameMargins(&window))); };
            const auto leastFollowsContent = [&] {
                return QTest::qWaitFor([&] { return window.minimumHeight() == window.minimumSizeHint().height(); }, 5000);
            };
            EXPECT_TRUE(fits()) << describe();
            EXPECT_TRUE(leastFollowsContent()) << describe();
            if (setAside) {
                auto *details = window.findChild<QPushButton *>(QStringLiteral("setAsideDetails"));
                ASSERT_TRUE(details);
                details->click();
                EXPECT_TRUE(leastFollowsContent()) << "the sentences open: " << describe();
                EXPECT_TRUE(fits()) << "the sentences open: " << describe();
            }
            // Narrowed as far as it goes (the tiles take fewer columns), then widened again.
            const QSize opened = window.size();
            window.resize(window.minimumWidth(), opened.height());
            EXPECT_TRUE(leastFollowsContent()) << "narrowed: " << describe();
            EXPECT_LE(window.minimumHeight() + WindowFit::frameMargins(&window).top() + WindowFit::frameMargins(&window).bottom(),
                      area.height())
                << "narrowed: " << describe();
            window.resize(opened);
            EXPECT_TRUE(leastFollowsContent()) << "widened: " << describe();
            if (setAside) {
                // Every screen the sidebar leads to, each tab of a pond's among them, keeps the window
                // on the screen as the least size follows it.
                const PondInfo pond = addFolderPond(QStringLiteral("Household letters"));
                for (const RootView::Destination &destination :
                     {RootView::Destination::history(), RootView::Destination::videos(), RootView::Destination::allPonds(),
                      RootView::Destination::lake(pond.id), RootView::Destination::pond()}) {
                    window.rootView()->setDestination(destination);
                    SCOPED_TRACE(window.rootView()->title(destination).toStdString());
                    std::vector<std::optional<PondTab>> tabs{std::nullopt};
                    if (destination.kind == RootView::Destination::Kind::lake)
                        tabs.assign(PondTabInfo::allCases.begin(), PondTabInfo::allCases.end());
                    for (const std::optional<PondTab> tab : tabs) {
                        if (tab) {
                            auto *screen = qobject_cast<PondDetailView *>(window.rootView()->currentScreen());
                            ASSERT_TRUE(screen);
                            screen->setTab(*tab);
                        }
                        EXPECT_TRUE(leastFollowsContent()) << int(tab.value_or(PondTab::chat)) << " " << describe();
                        EXPECT_TRUE(fits()) << int(tab.value_or(PondTab::chat)) << " " << describe();
                    }
                }
            }
        }
        model->hotFolders()->stopAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->hotFolders()->liveTasks() == 0; }, appmodel_test::patience));
        model.reset();
    }
}

TEST_F(RootViewTest, SettingsOpenCentredAndEscapeClosesThemAndTheWindowKeepsItsPlace)
{
    makeModel(std::nullopt);
    {
        MainWindow window(*model);
        window.resize(1024, 700);
        window.move(40, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.settingsAction()->trigger();
        QWidget *settings = window.settingsWindow();
        ASSERT_TRUE(settings->isVisible());
        // Centred on the main window, as far as the screen allows.
        QRect expected(QPoint(0, 0), settings->frameGeometry().size());
        expected.moveCenter(window.frameGeometry().center());
        if (QScreen *screen = window.screen()) {
            const QRect area = screen->availableGeometry();
            if (area.width() >= expected.width() && area.height() >= expected.height()) {
                expected.moveLeft(std::clamp(expected.left(), area.left(), area.right() + 1 - expected.width()));
                expected.moveTop(std::clamp(expected.top(), area.top(), area.bottom() + 1 - expected.height()));
                EXPECT_TRUE(area.contains(settings->frameGeometry()));
            }
        }
        const QPoint off = settings->frameGeometry().topLeft() - expected.topLeft();
        EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();

        QApplication::setActiveWindow(settings);
        QTest::keyClick(settings, Qt::Key_Escape);
        EXPECT_FALSE(settings->isVisible());

        window.resize(1100, 760);
        window.close();
    }
    // The next window comes back at the size the last one had.
    MainWindow again(*model);
    EXPECT_EQ(again.size(), QSize(1100, 760));
}


// Files that join the main batch from elsewhere (the command line, the inbox, "Add Files…") while
// another screen is shown turn the window to the file list holding them; other changes of the
// batch leave the screen alone.
TEST_F(RootViewTest, FilesJoiningTheBatchTurnTheWindowToTheFileList)
{
    makeModel(QStringLiteral("device-key"));
    MainWindow window(*model);
    QStringList files;
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
        files << file.fileName();
    }
    window.rootView()->setDestination(RootView::Destination::history());
    model->batch()->add({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1]), QUrl::fromLocalFile(files[2])});
    EXPECT_EQ(window.rootView()->destination(), RootView::Destination::pond());

    window.rootView()->setDestination(RootView::Destination::history());
    model->batch()->setRunning(true);
    model->batch()->setRunning(false);
    model->batch()->clear();
    EXPECT_EQ(window.rootView()->destination(), RootView::Destination::history());
}

// "Add Files…" (and "--add-files") opens its chooser in the folder files were last added from,
// else in the home folder: never in the working folder of whoever started the application.
TEST_F(RootViewTest, TheFileChooserOpensInTheLastFolderUsedOrTheHomeFolder)
{
    makeModel(std::nullopt);
    QTemporaryDir callerFolder;
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(callerFolder.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(was); });
    ASSERT_TRUE(QDir(dir.path()).mkpath("picked"));
    QFile picked(dir.filePath("picked/a.txt"));
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    picked.write("hello");
    picked.close();

    // Opens the chooser, notes the folder it shows and picks `file` (none: cancels). The answer is
    // given again at every tick until the chooser has closed: a dialog met while it is still
    // being set up may not take the first one. A chooser that never closes is ended and fails
    // the case instead of holding the suite.
    const auto choose = [&](const QString &file) {
        QString shown;
        int ticks = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (shown.isEmpty())
                shown = QDir::cleanPath(dialog->directory().absolutePath());
            if (++ticks > 6000) {
                ADD_FAILURE() << "the file chooser did not close when answered";
                dialog->hide(); // ends its event loop whatever the dialog makes of answers
            } else if (file.isEmpty()) {
                dialog->reject();
            } else {
                // The file is typed as a user would, by its whole path, and the dialog accepted
                // once it holds it, whether or not a folder's listing has been read yet (its own
                // accept() waits for that, and a busy machine may never let it catch up).
                const QString path = QFileInfo(file).absoluteFilePath();
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                else
                    dialog->selectFile(path);
                if (dialog->selectedFiles() == QStringList{path})
                    static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
            }
        });
        poll.start(20);
        model->chooseFiles();
        poll.stop();
        return shown;
    };
    EXPECT_EQ(choose(picked.fileName()), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(model->batch()->items().size(), 1u);
    EXPECT_EQ(choose({}), QDir::cleanPath(dir.filePath("picked")));
    ASSERT_TRUE(QDir(dir.filePath("picked")).removeRecursively());
    EXPECT_EQ(choose({}), QDir::cleanPath(QDir::homePath())) << "a folder gone since is passed over";
}

} // namespace
