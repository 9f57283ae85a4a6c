#include "File_Veskaroon/Settings/AnywhereValues.h"
#include "File_Veskaroon/Settings/HotFoldersView.h"
#include "File_Veskaroon/Settings/RunOptionsSection.h"
#include "File_Veskaroon/Settings/SettingsView.h"

#include "Base/Files.h"
#include "Base/Settings.h"
#include "VeskCore/HotFolders.h"
#include "VeskGraph/McpPolicy.h"
#include "VeskGraph/PondLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QuickResult> noQuickRun()
{
    co_return QuickResult{};
}

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<Settings>(dir.filePath("config"));
        HotFolders::Run run = [](OperationSet, QList<QUrl>, RunOptions, QUrl) { return noQuickRun(); };
        hot = std::make_unique<HotFolders>(dir.filePath("hot-folders.json"), run, 1h);
        library = std::make_unique<PondLibrary>(dir.filePath("Ponds"));
    }

    std::unique_ptr<SettingsView> makeWindow()
    {
        auto window = std::make_unique<SettingsView>(*settings, *hot, *library, dir.filePath("Ponds"));
        window->setFolderChooser([this](const QString &prompt) -> std::optional<QUrl> {
            prompts << prompt;
            return answer;
        });
        return window;
    }

    QTemporaryDir tmp;
    QDir dir{tmp.path()};
    std::unique_ptr<Settings> settings;
    std::unique_ptr<HotFolders> hot;
    std::unique_ptr<PondLibrary> library;
    QStringList prompts;
    std::optional<QUrl> answer;
};

} // namespace

TEST_F(SettingsWindowTest, HasItsFiveTabsAtItsFixedSize)
{
    auto window = makeWindow();
    QStringList titles;
    for (int i = 0; i < window->tabs()->count(); ++i)
        titles << window->tabs()->tabText(i);
    EXPECT_EQ(titles, QStringList({"General", "Account", "Anywhere", "Hot Folders", "Ponds"}));
    EXPECT_EQ(window->minimumSize(), QSize(560, 520));
    EXPECT_EQ(window->maximumSize(), QSize(560, 520));

    auto *account = new QWidget;
    window->setAccountView(account);
    EXPECT_EQ(window->tabs()->tabText(1), "Account");
    EXPECT_TRUE(window->tabs()->widget(1)->isAncestorOf(account));
}

TEST_F(SettingsWindowTest, TheLookIsStoredAppliedAndReadBack)
{
    settings->setString("appearance", "sepia");
    auto window = makeWindow();
    EXPECT_EQ(window->general()->appearance(), "light");

    QStringList applied;
    window->general()->setApplyAppearance([&](const QString &raw) { applied << raw; });
    QTest::mouseClick(window->general()->lookButton("dark"), Qt::LeftButton);
    EXPECT_EQ(settings->string("appearance"), "dark");
    EXPECT_EQ(applied, QStringList({"dark"}));
    EXPECT_EQ(window->general()->lookButton("system")->text(), "Match System");

    Settings reread(dir.filePath("config"));
    EXPECT_EQ(GeneralSettingsView(reread).appearance(), "dark");
}

TEST_F(SettingsWindowTest, TheAnywherePaneStoresTheFolderHotKeysAndOptions)
{
    auto window = makeWindow();
    AnywhereSettingsView *pane = window->anywhere();
    EXPECT_FALSE(settings->contains("runOptions")); // nothing is written just by showing it
    EXPECT_TRUE(pane->destination()->fullText().endsWith("/File Veskaroon"));

    // Cancelling the folder question changes nothing.
    QTest::mouseClick(pane->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(prompts, QStringList({"Choose"}));
    EXPECT_FALSE(settings->contains("destinationBookmark"));

    ASSERT_TRUE(dir.mkpath("Out"));
    answer = QUrl::fromLocalFile(dir.filePath("Out"));
    QTest::mouseClick(pane->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(settings->data("destinationBookmark"), dir.filePath("Out").toUtf8());
    for (const char *key : {"runOptions", "clipboardHotKey", "menuBarHotKey", "menuBarOperations"})
        EXPECT_TRUE(settings->contains(key)) << key;
    EXPECT_EQ(pane->destination()->fullText(), AnywhereSettingsView::displayPath(dir.filePath("Out"), QDir::homePath()));

    // A folder that cannot be remembered falls back to the default folder.
    answer = QUrl::fromLocalFile(dir.filePath("Gone"));
    QTest::mouseClick(pane->chooseButton(), Qt::LeftButton);
    EXPECT_FALSE(settings->contains("destinationBookmark"));

    int registrations = 0;
    pane->setRegisterHotKeys([&] { ++registrations; });
    pane->clipboardHotKey()->click();
    EXPECT_FALSE(settings->boolean("clipboardHotKey", true));
    EXPECT_TRUE(settings->boolean("menuBarHotKey", false));
    EXPECT_EQ(registrations, 1);

    pane->options()->speech()->setCurrentIndex(1);
    EXPECT_EQ(AnywhereValues::read(*settings).options.audioMode, AudioMode::mute);

    // A change stored by someone else shows in the pane.
    AnywhereValues values = AnywhereValues::read(*settings);
    values.trayHotKey = false;
    values.options.faces = true;
    values.write(*settings);
    EXPECT_FALSE(pane->trayHotKey()->isChecked());
    EXPECT_TRUE(pane->options()->faces()->isChecked());
    EXPECT_EQ(registrations, 1);
}

TEST(AnywhereSettingsView, ShowsFoldersInTheHomeFolderWithATilde)
{
    struct Case {
        QString path, home, shown;
    };
    const std::vector<Case> cases{
        {"/home/ann/Downloads/File Veskaroon/", "/home/ann", "~/Downloads/File Veskaroon"},
        {"/home/ann", "/home/ann/", "~"},
        {"/home/anna/Out", "/home/ann", "/home/anna/Out"},
        {"/srv/out/home/ann/x", "/home/ann", "/srv/out/home/ann/x"},
        {"/media/stick", "/home/ann", "/media/stick"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnywhereSettingsView::displayPath(c.path, c.home), c.shown) << c.path.toStdString();
}

TEST_F(SettingsWindowTest, TheSharingSwitchWritesThePolicyWithoutLockedPonds)
{
    PondInfo open = PondInfo::make("Open", {}, PondInfo::Mode::local, "general");
    PondInfo locked = PondInfo::make("Locked", {}, PondInfo::Mode::local, "general");
    locked.locked = true;
    library->add(open);
    library->add(locked);

    auto window = makeWindow();
    PondSettingsView *pane = window->ponds();
    EXPECT_FALSE(pane->shareSwitch()->isChecked());
    EXPECT_EQ(pane->shareSwitch()->text(), "Let AI tools on this computer read my ponds");

    pane->shareSwitch()->click();
    EXPECT_TRUE(settings->boolean("shareWithAITools"));
    MCPPolicy policy = MCPPolicy::read(dir.filePath("Ponds"));
    EXPECT_EQ(policy.access, MCPPolicy::Access::full);
    EXPECT_EQ(policy.ponds, std::vector<QUuid>{open.id});

    pane->shareSwitch()->click();
    EXPECT_FALSE(settings->boolean("shareWithAITools", true));
    policy = MCPPolicy::read(dir.filePath("Ponds"));
    EXPECT_EQ(policy.access, MCPPolicy::Access::none);
    EXPECT_TRUE(policy.ponds.empty());
    EXPECT_TRUE(QFile::exists(dir.filePath("Ponds/mcp.json")));

    // With a handler the application's model takes the switch over.
    std::vector<bool> handled;
    pane->setShareHandler([&](bool on) { handled.push_back(on); });
    pane->shareSwitch()->click();
    EXPECT_EQ(handled, std::vector<bool>{true});
    EXPECT_FALSE(settings->boolean("shareWithAITools", true));
}

TEST(PondSettingsView, TheConnectionTextsKeepThePathWholeAndCopyExactly)
{
    const QString path = "/opt/File Veskaroon/bin/vesk-mcp";
    EXPECT_EQ(PondSettingsView::commandLine(path), "claude mcp add file-veskaroon -- \"/opt/File Veskaroon/bin/vesk-mcp\"");
    EXPECT_EQ(PondSettingsView::configSnippet(path), "{\n"
                                                     "  \"mcpServers\": {\n"
                                                     "    \"file-veskaroon\": {\n"
                                                     "      \"command\": \"/opt/File Veskaroon/bin/vesk-mcp\",\n"
                                                     "      \"args\": []\n"
                                                     "    }\n"
                                                     "  }\n"
                                                     "}");
    // Characters that would end the quotation are escaped, so the path stays one word.
    EXPECT_EQ(PondSettingsView::commandLine("/a \"b\" $HOME/`x`"),
              "claude mcp add file-veskaroon -- \"/a \\\"b\\\" \\$HOME/\\`x\\`\"");
    EXPECT_TRUE(PondSettingsView::configSnippet("/a \"b\"\\c").contains("\"command\": \"/a \\\"b\\\"\\\\c\","));

    CommandRow row(PondSettingsView::configSnippet(path));
    QTest::mouseClick(row.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), PondSettingsView::configSnippet(path));
    EXPECT_TRUE(row.copied());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row.copied(); }, 30000));
}

TEST(PondSettingsHost, TheMcpHostShownIsTheRealProgramBesideTheApplication)
{
    QTemporaryDir dir;
    const auto program = [&](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    const QString bin = dir.filePath("build/File_Veskaroon");
    QDir().mkpath(bin);
    // In a build tree whose host sits in its own folder.
    program(dir.filePath("build/McpHost/vesk-mcp"));
    EXPECT_EQ(PondSettingsView::hostExecutableFor(bin), QFileInfo(dir.filePath("build/McpHost/vesk-mcp")).canonicalFilePath());
    // Beside the application wins.
    program(dir.filePath("build/File_Veskaroon/vesk-mcp"));
    EXPECT_EQ(PondSettingsView::hostExecutableFor(bin), QFileInfo(dir.filePath("build/File_Veskaroon/vesk-mcp")).canonicalFilePath());
}
