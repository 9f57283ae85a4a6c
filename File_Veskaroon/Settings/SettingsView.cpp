/*
 * Builds the Settings window: a fixed-size set of tabs, each holding a scrolling pane. The panes
 * write a choice to the shared Settings as soon as it is made, with no save step. The Anywhere and
 * Ponds panes also listen to Settings::changed and redraw from what is stored, blocking their
 * controls' signals so that a redraw is not taken for a new choice. Controls are filled before
 * they are connected for the same reason. Optional callbacks let the owner apply a look, register
 * hot keys or take over pond sharing.
 */
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Settings/SettingsView.h"
#include "File_Veskaroon/Settings/WheelGuard.h"

#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Brand/Symbols.h"
#include "File_Veskaroon/Settings/HotFoldersView.h"
#include "File_Veskaroon/Settings/RunOptionsSection.h"

#include "Base/Json.h"
#include "File_Veskaroon/Anywhere/FileManagerActions.h"
#include "File_Veskaroon/Anywhere/HotKeys.h"
#include "Base/Settings.h"
#include "VeskCore/HotFolders.h"
#include "VeskGraph/McpPolicy.h"
#include "VeskGraph/PondLibrary.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Wraps a pane so that it follows the width of the view and scrolls when it is too tall. setWidget
// makes the scroll area the pane's parent, so panes may be created without one and are deleted
// along with it.
QWidget *scrolling(QWidget *pane, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(pane);
    return scroll;
}

// The stored values, in the order of the picker's segments: "dark" is 1 here and the second label
// in GeneralSettingsView. Both lists must change together.
const QStringList appearances{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("system")};

} // namespace

// ---- elided label ------------------------------------------------------------------------------

MiddleElidedLabel::MiddleElidedLabel(QWidget *parent) : QLabel(parent)
{
    // Plain text keeps a path that contains markup characters from being read as rich text.
    setTextFormat(Qt::PlainText);
    // The layout ignores the width the text would like, so a long path is shortened instead of
    // pushing its row wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// QLabel's own text holds only the shortened form, so the full one is kept apart for the next
// resize and shown in the tooltip.
void MiddleElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setToolTip(text);
    elide();
}

// A minimum width of 0 lets the label shrink below its present text; the height is still QLabel's.
QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

// Shortens from m_full each time, not from the text on show, so widening the label brings the
// hidden middle back. The width is taken as at least 1 for a label that has none yet; the resize
// event that gives it one elides again.
void MiddleElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(width(), 1)));
}

// ---- General -----------------------------------------------------------------------------------

GeneralSettingsView::GeneralSettingsView(Settings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    auto *section = new QGroupBox(QStringLiteral("Appearance"), this);
    auto *form = new QFormLayout(section);

    m_look = new SegmentedPicker({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Match System")}, section);
    form->addRow(QStringLiteral("Look"), m_look);
    form->addRow(Kit::captionLabel(QStringLiteral("Light is File Veskaroon's own look. Dark keeps the pond, the vesk and its "
                                        "colours, on deep water. Match System follows your computer."),
                         section));
    auto *still = new QCheckBox(QStringLiteral("Reduce motion"), section);
    still->setObjectName(QStringLiteral("reduceMotion"));
    // The stored choice is optional, and both no choice and a stored false show as an unticked
    // box.
    still->setChecked(Motion::reduceMotionChoice(m_settings).value_or(false));
    connect(still, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking removes the choice and does not store false. That is what hands the decision
        // back to the desktop, as the caption promises.
        Motion::setReduceMotionChoice(m_settings, on ? std::optional<bool>(true) : std::nullopt);
    });
    form->addRow(QString(), still);
    form->addRow(Kit::captionLabel(QStringLiteral("Things stop popping, wiggling and bobbing. Off, the application follows "
                                        "your desktop's animation setting."),
                         section));
    column->addWidget(section);
    column->addStretch(1);

    // Anything but the three raw values shows as light.
    const qsizetype stored = appearances.indexOf(m_settings.string(appearanceKey));
    m_look->setCurrent(int(std::max<qsizetype>(stored, 0)));

    // Connected only after the stored look is set, so opening the pane writes nothing. The choice
    // is stored first and then handed to m_apply, if the owner has set one.
    connect(m_look, &SegmentedPicker::chosen, this, [this](int id) {
        const QString raw = appearances[id];
        m_settings.setString(appearanceKey, raw);
        if (m_apply)
            m_apply(raw);
    });
}

// A negative current index means no segment is chosen and counts as light, the first entry.
QString GeneralSettingsView::appearance() const
{
    const int id = m_look->current();
    return id < 0 ? appearances.first() : appearances[id];
}

// Gives null for a value that is not one of the three, so a caller has to check the result.
QAbstractButton *GeneralSettingsView::lookButton(const QString &raw) const
{
    const qsizetype i = appearances.indexOf(raw);
    return i < 0 ? nullptr : m_look->button(int(i));
}

// ---- Anywhere ----------------------------------------------------------------------------------

AnywhereSettingsView::AnywhereSettingsView(Settings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    // Each section is built first, then refresh fills the controls from the settings, and only
    // then are the controls connected. New controls should keep that order, or filling them would
    // store values and register hot keys.
    auto *column = new QVBoxLayout(this);

    auto *saving = new QGroupBox(QStringLiteral("Saving"), this);
    auto *savingForm = new QFormLayout(saving);
    auto *folderRow = new QWidget(saving);
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    m_destination = new MiddleElidedLabel(folderRow);
    m_destination->setObjectName(QStringLiteral("destination"));
    m_choose = new QPushButton(QStringLiteral("Choose…"), folderRow);
    // The stretch of 1 gives the label all the spare width, and the button keeps its own size.
    folderLayout->addWidget(m_destination, 1);
    folderLayout->addWidget(m_choose);
    savingForm->addRow(QStringLiteral("Put what the vesk makes in"), folderRow);
    savingForm->addRow(Kit::captionLabel(QStringLiteral("File-manager actions, scripts and desktop shortcuts and the tray save here. "
                                              "A run from the tray shows the files in Files; the others offer to "
                                              "in the notification that ends them. Share links are copied to the clipboard."),
                               saving));
    column->addWidget(saving);

    auto *shortcuts = new QGroupBox(QStringLiteral("Shortcuts"), this);
    auto *shortcutsColumn = new QVBoxLayout(shortcuts);
    m_clipboardHotKey = new QCheckBox(QStringLiteral("Redact the clipboard with %1 anywhere").arg(HotKeys::keyText(HotKeys::Slot::clipboard)), shortcuts);
    m_trayHotKey = new QCheckBox(QStringLiteral("Open the tray panel with %1 anywhere").arg(HotKeys::keyText(HotKeys::Slot::panel)), shortcuts);
    shortcutsColumn->addWidget(m_clipboardHotKey);
    shortcutsColumn->addWidget(m_trayHotKey);
    // What the desktop made of the keys: taken ones, or the commands to bind where it takes none.
    m_hotKeyStatus = Kit::captionLabel(QString(), shortcuts);
    m_hotKeyStatus->setObjectName(QStringLiteral("hotKeyStatus"));
    m_hotKeyStatus->setWordWrap(true);
    m_hotKeyStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shortcutsColumn->addWidget(m_hotKeyStatus);
    // Shows the current status and hides the line when there is none, so that it leaves no gap. It
    // runs once here, since a status set before the pane existed sends no signal to it.
    const auto showHotKeyStatus = [this] {
        m_hotKeyStatus->setText(HotKeys::shared().status());
        m_hotKeyStatus->setVisible(!m_hotKeyStatus->text().isEmpty());
    };
    // HotKeys::shared() is not owned by the pane. Naming this as the context ends the connection
    // when the pane is destroyed.
    connect(&HotKeys::shared(), &HotKeys::statusChanged, this, showHotKeyStatus);
    showHotKeyStatus();
    shortcutsColumn->addWidget(Kit::captionLabel(QStringLiteral("Copy text, press the shortcut, paste: names, emails, numbers and "
                                                      "the like come out as [Person], [Email]…"),
                                       shortcuts));
    column->addWidget(shortcuts);

    m_options = new RunOptionsSection(AnywhereValues::read(m_settings).options, this);
    column->addWidget(m_options);

    auto *files = new QGroupBox(QStringLiteral("In the file manager"), this);
    auto *filesColumn = new QVBoxLayout(files);
    auto *howTo = Kit::captionLabel(QStringLiteral("Add the file-manager actions, then right-click files in Files (Scripts › File "
                                         "Veskaroon), Dolphin or Nemo: Redact, Summarise, Sniff PII, Extract, Share Redacted "
                                         "Copy or Add to Pond. Scripts and desktop shortcuts can run the same from the "
                                         "command line: file-veskaroon --help."),
                          files);
    howTo->setWordWrap(true);
    // Undoes the caption's own font: these are instructions and are shown in the pane's normal
    // text.
    howTo->setFont(font());
    filesColumn->addWidget(howTo);
    auto *actionRow = new QHBoxLayout;
    m_addActions = new QPushButton(QStringLiteral("Add to file-manager menus"), files);
    m_removeActions = new QPushButton(QStringLiteral("Remove"), files);
    actionRow->addWidget(m_addActions);
    actionRow->addWidget(m_removeActions);
    actionRow->addStretch(1);
    filesColumn->addLayout(actionRow);
    m_actionsStatus = Kit::captionLabel(QString(), files);
    m_actionsStatus->setObjectName(QStringLiteral("actionsStatus"));
    m_actionsStatus->setWordWrap(true);
    filesColumn->addWidget(m_actionsStatus);
    column->addWidget(files);
    // dataHome() and program() are asked at the click, so a target set after construction is the
    // one used. Any failure switches to the error text, with the failures joined by semicolons.
    // The buttons are then redrawn from what is really installed, since some actions may have been
    // added even so.
    connect(m_addActions, &QPushButton::clicked, this, [this] {
        const auto outcome = FileManagerActions::add(dataHome(), program());
        m_actionsStatus->setText(outcome.failures.isEmpty()
                                     ? QStringLiteral("Added to the menus of Files, Dolphin and Nemo. A file manager that "
                                                      "is open may need a restart to show them.")
                                     : QStringLiteral("Couldn't add all actions: ") + outcome.failures.join(QStringLiteral("; ")));
        showActions();
    });
    connect(m_removeActions, &QPushButton::clicked, this, [this] {
        const auto outcome = FileManagerActions::remove(dataHome());
        m_actionsStatus->setText(outcome.failures.isEmpty()
                                     ? QStringLiteral("Removed from the file-manager menus.")
                                     : QStringLiteral("Couldn't remove all actions: ") + outcome.failures.join(QStringLiteral("; ")));
        showActions();
    });
    showActions();

    // Asked once, while the pane is built; the note does not come or go if the desktop's tray does
    // later.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        auto *noTray = Kit::captionLabel(QStringLiteral("This desktop has no tray: open the quick panel from File › Show Quick Panel in "
                                              "the main window, or from the Quick Panel action of File Veskaroon in the "
                                              "application launcher."),
                               this);
        noTray->setObjectName(QStringLiteral("noTray"));
        noTray->setWordWrap(true);
        column->addWidget(noTray);
    }
    column->addStretch(1);

    refresh();

    connect(m_choose, &QPushButton::clicked, this, &AnywhereSettingsView::chooseDestination);
    // The choice is stored before the callback runs, so a callback that reads the settings sees
    // the new state. The second shortcut below follows the same order.
    connect(m_clipboardHotKey, &QCheckBox::toggled, this, [this](bool on) {
        change([on](AnywhereValues &v) { v.clipboardHotKey = on; });
        if (m_registerHotKeys)
            m_registerHotKeys();
    });
    connect(m_trayHotKey, &QCheckBox::toggled, this, [this](bool on) {
        change([on](AnywhereValues &v) { v.trayHotKey = on; });
        if (m_registerHotKeys)
            m_registerHotKeys();
    });
    // Once the options are stored, change ends in refresh, which passes the same value back to the
    // section. The section finds it equal and does nothing, which ends the round trip.
    connect(m_options, &RunOptionsSection::optionsChanged, this,
            [this](const RunOptions &options) { change([&options](AnywhereValues &v) { v.options = options; }); });
    // Whoever else writes these keys, the pane shows what is stored.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (AnywhereValues::isAnywhereKey(key))
            refresh();
    });
}

// An empty override means the default folder, worked out at each call.
QString AnywhereSettingsView::dataHome() const
{
    return m_dataHome.isEmpty() ? FileManagerActions::defaultDataHome() : m_dataHome;
}

QString AnywhereSettingsView::program() const
{
    return m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
}

// Replaces the folder and program the action buttons work with. An empty value goes back to the
// default, and the buttons are redrawn because the new folder may have the actions or lack them.
void AnywhereSettingsView::setFileManagerTarget(QString dataHome, QString program)
{
    m_dataHome = std::move(dataHome);
    m_program = std::move(program);
    showActions();
}

// Remove is enabled only while the actions are there. Add stays usable either way, and its text
// says when it would be a repeat.
void AnywhereSettingsView::showActions()
{
    const bool added = FileManagerActions::added(dataHome());
    m_removeActions->setEnabled(added);
    m_addActions->setText(added ? QStringLiteral("Add Again") : QStringLiteral("Add to file-manager menus"));
}

// Shortens a path below the home folder for display only. With home "/home/me", "/home/me/Out/"
// loses its last slash and becomes "~/Out", and the home folder itself becomes "~".
QString AnywhereSettingsView::displayPath(const QString &path, const QString &home)
{
    QString shown = path;
    // The size check keeps the root "/" from being cut down to nothing.
    if (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    const QString cleanHome = QDir::cleanPath(home);
    // An empty home would make every absolute path look as if it were below it, and a home of "/"
    // would turn the root into "~", so neither is shortened.
    if (cleanHome.isEmpty() || cleanHome == QLatin1String("/"))
        return shown;
    if (shown == cleanHome)
        return QStringLiteral("~");
    // The slash is part of the comparison so that only whole folder names match: "/home/meadow" is
    // not below "/home/me" and stays as it is.
    if (shown.startsWith(cleanHome + QLatin1Char('/')))
        return QLatin1Char('~') + shown.mid(cleanHome.size());
    return shown;
}

// Uses the chooser that was set, or else a dialog over this pane. No folder back means the
// question was cancelled, and the stored destination stays.
void AnywhereSettingsView::chooseDestination()
{
    const FolderPicker::Chooser chooser = m_chooser ? m_chooser : FolderPicker::dialogChooser(this);
    const std::optional<QUrl> folder = chooser(QStringLiteral("Choose"));
    if (!folder)
        return;
    // A folder that cannot be remembered clears the choice: the default folder is used.
    const std::optional<QByteArray> bookmark = FolderPicker::bookmark(*folder);
    change([&bookmark](AnywhereValues &v) { v.destinationBookmark = bookmark; });
}

// Reads the stored values afresh, edits them and writes them back, so a field changed elsewhere
// since the last redraw is not overwritten with an old one. The pane keeps no copy of its own that
// could fall behind. The edit runs before this returns, which is why callers can capture by
// reference.
void AnywhereSettingsView::change(const std::function<void(AnywhereValues &)> &edit)
{
    AnywhereValues values = AnywhereValues::read(m_settings);
    edit(values);
    values.write(m_settings);
    refresh();
}

void AnywhereSettingsView::refresh()
{
    const AnywhereValues values = AnywhereValues::read(m_settings);
    m_destination->setFullText(displayPath(values.destination().toLocalFile(), QDir::homePath()));
    // Without the blockers, setChecked would emit toggled on a difference, and a mere redraw would
    // store values and register the hot keys again.
    const QSignalBlocker b1(m_clipboardHotKey), b2(m_trayHotKey);
    m_clipboardHotKey->setChecked(values.clipboardHotKey);
    m_trayHotKey->setChecked(values.trayHotKey);
    // Needs no blocker: setOptions emits nothing.
    m_options->setOptions(values.options);
}

// ---- command row -------------------------------------------------------------------------------

CommandRow::CommandRow(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignTop);
    m_label = new QLabel(text, this);
    // The text is a command or a JSON snippet, so it must appear letter for letter and never be
    // read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_label->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Takes its size from the label's present font, not from the fixed font's own: a 10 point
    // label gives 8.5 points.
    mono.setPointSizeF(m_label->font().pointSizeF() * 0.85);
    m_label->setFont(mono);
    m_copy = new QToolButton(this);
    m_copy->setAutoRaise(true);
    m_copy->setToolButtonStyle(Qt::ToolButtonIconOnly);
    row->addWidget(m_label, 1, Qt::AlignTop);
    row->addWidget(m_copy, 0, Qt::AlignTop);
    // Gives the button its first icon, text and tooltip, so both states are set up in one place.
    setCopied(false);

    connect(m_copy, &QToolButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_label->text());
        setCopied(true);
        // Numbers the clicks so that only the timer of the latest one resets the button. With
        // clicks at 0 and 1000 ms, the first timer fires at 1500, holds 1 while m_generation is 2,
        // and does nothing; the second fires at 2500 and turns "Copied" back into "Copy". Without
        // the number, the second click would show its answer for only 500 ms.
        const int generation = ++m_generation;
        QTimer::singleShot(1500, this, [this, generation] {
            if (generation == m_generation)
                setCopied(false);
        });
    });
}

QString CommandRow::text() const
{
    return m_label->text();
}

// Sets icon, text, tooltip and accessible name together, so a screen reader also learns of the
// change.
void CommandRow::setCopied(bool copied)
{
    m_copied = copied;
    const QString title = copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
    const QIcon icon = QIcon::fromTheme(copied ? QStringLiteral("object-select") : QStringLiteral("edit-copy"));
    m_copy->setIcon(icon);
    m_copy->setText(title);
    m_copy->setToolTip(title);
    m_copy->setAccessibleName(title);
    // Without a themed icon the title stands in for the symbol.
    m_copy->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

// ---- Ponds -------------------------------------------------------------------------------------

PondSettingsView::PondSettingsView(Settings &settings, PondLibrary &library, QString policyFolder, QString hostExecutable,
                                   QWidget *parent)
    : QWidget(parent), m_settings(settings), m_library(library), m_policyFolder(std::move(policyFolder))
{
    // The command and the snippet are made once from hostExecutable and do not change while the
    // pane lives. Only the sharing switch follows the settings.
    auto *column = new QVBoxLayout(this);

    auto *sharing = new QGroupBox(QStringLiteral("AI tools (MCP)"), this);
    auto *sharingColumn = new QVBoxLayout(sharing);
    m_share = new QCheckBox(QStringLiteral("Let AI tools on this computer read my ponds"), sharing);
    sharingColumn->addWidget(m_share);
    sharingColumn->addWidget(Kit::captionLabel(QStringLiteral("Claude Desktop, Claude Code, Cursor and other MCP apps can search "
                                                    "your ponds, read their entities and timelines, and quote passages. "
                                                    "Read-only, and only while you allow it."),
                                     sharing));
    column->addWidget(sharing);

    auto *claudeCode = new QGroupBox(QStringLiteral("Claude Code"), this);
    auto *codeColumn = new QVBoxLayout(claudeCode);
    m_command = new CommandRow(commandLine(hostExecutable), claudeCode);
    codeColumn->addWidget(m_command);
    column->addWidget(claudeCode);

    auto *others = new QGroupBox(QStringLiteral("Claude Desktop, Cursor and others"), this);
    auto *othersColumn = new QVBoxLayout(others);
    m_config = new CommandRow(configSnippet(hostExecutable), others);
    othersColumn->addWidget(m_config);
    othersColumn->addWidget(Kit::captionLabel(QStringLiteral("Add this to the app's MCP settings (in Claude Desktop: Settings › "
                                                   "Developer › Edit Config), then restart it."),
                                    others));
    column->addWidget(others);
    column->addStretch(1);

    // Set before the switch is connected, so opening the pane does not publish anything. Sharing
    // counts as off until it has been stored as on.
    m_share->setChecked(m_settings.boolean(shareKey, false));
    // A handler set by the owner replaces the default entirely: publish is not called then, so the
    // handler has to store the setting and write the policy itself.
    connect(m_share, &QCheckBox::toggled, this, [this](bool on) {
        if (m_shareHandler)
            m_shareHandler(on);
        else
            publish(m_settings, m_library, m_policyFolder, on);
    });
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key != shareKey)
            return;
        // A change that came from the settings only moves the switch. Unblocked, it would run the
        // toggled handler and publish once more.
        const QSignalBlocker block(m_share);
        m_share->setChecked(m_settings.boolean(shareKey, false));
    });
}

QString PondSettingsView::defaultHostExecutable()
{
    return hostExecutableFor(QCoreApplication::applicationDirPath());
}

QString PondSettingsView::hostExecutableFor(const QString &applicationFolder)
{
    // Beside the application (where the build and the install step put it), then in a build
    // tree's own folder for it, then on the PATH. The path shown is the program's real one.
    const QDir folder(applicationFolder);
    // The first candidate that is an executable file wins, so a program beside the application
    // goes before the one in the build tree. canonicalFilePath resolves links and the ".." of the
    // second candidate.
    for (const QString &candidate : {folder.filePath(QStringLiteral("vesk-mcp")), folder.filePath(QStringLiteral("../McpHost/vesk-mcp"))}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("vesk-mcp"));
    if (!onPath.isEmpty())
        return QFileInfo(onPath).canonicalFilePath();
    // Nothing was found, so the place beside the application is named even though no program is
    // there. canonicalFilePath would give an empty string for a missing file; cleanPath only
    // tidies the text.
    return QDir::cleanPath(folder.filePath(QStringLiteral("vesk-mcp")));
}

// Builds the line for the user to paste into a shell. The path /opt/my $x/vesk-mcp comes out as
// "/opt/my \$x/vesk-mcp": the quotes hold the space, and the backslash keeps the shell from
// replacing $x.
QString PondSettingsView::commandLine(const QString &executable)
{
    // Inside double quotes a shell still reads \ " $ and `: escaped, the path stays one word.
    QString quoted;
    for (const QChar c : executable) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('$') || c == QLatin1Char('`'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QStringLiteral("claude mcp add file-veskaroon -- \"") + quoted + QLatin1Char('"');
}

QString PondSettingsView::configSnippet(const QString &executable)
{
    // A JSON string: quotes and backslashes in the path are escaped.
    const QString command = QString::fromStdString(Json::Value(executable.toStdString()).dump());
    return QStringLiteral("{\n"
                          "  \"mcpServers\": {\n"
                          "    \"file-veskaroon\": {\n"
                          "      \"command\": ")
        + command
        + QStringLiteral(",\n"
                         "      \"args\": []\n"
                         "    }\n"
                         "  }\n"
                         "}");
}

// Stores the switch and writes the policy from the library's present list of ponds. The policy is
// a snapshot: publish has to be called again for it to take in later changes to that list. The
// result tells only whether the policy was written; the setting is stored either way.
bool PondSettingsView::publish(Settings &settings, const PondLibrary &library, const QString &policyFolder, bool sharing)
{
    settings.setBoolean(shareKey, sharing);
    return MCPPolicy::write(policyFolder, MCPPolicy::forPonds(sharing, library.ponds()));
}

// ---- window ------------------------------------------------------------------------------------

SettingsView::SettingsView(Settings &settings, HotFolders &hotFolders, PondLibrary &library, QString policyFolder,
                           QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    WheelGuard::install();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    column->addWidget(m_tabs);

    // The panes get no parent here, because scrolling hands each of them to its scroll area below.
    m_general = new GeneralSettingsView(settings);
    m_anywhere = new AnywhereSettingsView(settings);
    m_hotFolders = new HotFoldersView(hotFolders, settings);
    m_ponds = new PondSettingsView(settings, library, std::move(policyFolder));

    m_tabs->addTab(scrolling(m_general, m_tabs), QStringLiteral("General"));
    // An empty page holds the place at index 1 until setAccountView fills it. That method and the
    // symbol list both rely on this order of tabs.
    m_tabs->addTab(new QWidget(m_tabs), QStringLiteral("Account"));
    m_tabs->addTab(scrolling(m_anywhere, m_tabs), QStringLiteral("Anywhere"));
    m_tabs->addTab(scrolling(m_hotFolders, m_tabs), QStringLiteral("Hot Folders"));
    m_tabs->addTab(scrolling(m_ponds, m_tabs), QStringLiteral("Ponds"));
    m_tabs->setIconSize(QSize(16, 16));
    // Comes after the tabs are added, since drawTabSymbols goes over the tabs that exist.
    // Redrawing is needed because the icons are made in a fixed ink and do not change colour by
    // themselves.
    Brand::follow(this, [this] { drawTabSymbols(); });
    setFixedSize(560, 520);
}

void SettingsView::drawTabSymbols()
{
    // Each tab's symbol, in the ink of the appearance shown.
    static const char *const symbols[] = {"gearshape", "person.crop.circle", "hand.point.up.left", "folder.badge.gearshape",
                                          "water.waves"};
    // Symbols are matched to tabs by position, and the loop stops at the shorter of the two. A new
    // tab needs its symbol at the same place in the list, or it shifts the others.
    for (int i = 0; i < m_tabs->count() && i < int(std::size(symbols)); ++i)
        m_tabs->setTabIcon(i, Symbols::icon(QLatin1String(symbols[i]), Brand::ink()));
}

// Puts the given view in the Account tab, where a scroll area takes ownership of it. It can be
// called again: the page before it is then deleted, together with the view it held.
void SettingsView::setAccountView(QWidget *view)
{
    // Fetched before the tab goes, since removeTab only takes the page out and does not delete it.
    // deleteLater then waits for the event loop, so a signal from the old page can still finish if
    // it led here.
    QWidget *old = m_tabs->widget(1);
    m_tabs->removeTab(1);
    m_tabs->insertTab(1, scrolling(view, m_tabs), QStringLiteral("Account"));
    old->deleteLater();
    // The inserted tab starts without an icon, so the symbols are drawn again.
    drawTabSymbols();
}

// Passes one chooser to both panes that ask for folders, so their questions are answered in the
// same way.
void SettingsView::setFolderChooser(const FolderPicker::Chooser &chooser)
{
    m_anywhere->setFolderChooser(chooser);
    m_hotFolders->setFolderChooser(chooser);
}
