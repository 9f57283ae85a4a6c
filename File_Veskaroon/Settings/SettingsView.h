#pragma once

// The settings window: the tabs General, Account, Anywhere, Hot Folders and Ponds. Every pane
// stores a change at once, with no Apply or Cancel. Built from the models alone; the application
// adds the account view and the hooks that reach the rest of it (applying the look, registering
// the global hot keys, the sharing switch of the ponds model).

#include "File_Veskaroon/Settings/AnywhereValues.h"
#include "File_Veskaroon/Settings/FolderPicker.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class HotFolders;
class HotFoldersView;
class PondLibrary;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QToolButton;
class RunOptionsSection;
class SegmentedPicker;
class Settings;

// A one-line label that shortens its text in the middle to fit; the whole text is its tool tip.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString m_full;
};

// General: the look of the application ("appearance": "light", "dark" or "system").
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString appearanceKey = QStringLiteral("appearance");

    explicit GeneralSettingsView(Settings &settings, QWidget *parent = nullptr);

    // Called with the new raw value after it is stored, to apply the look to the application.
    void setApplyAppearance(std::function<void(const QString &)> apply) { m_apply = std::move(apply); }

    // The choice shown: "light", "dark" or "system".
    QString appearance() const;
    // The segment for a raw value.
    QAbstractButton *lookButton(const QString &raw) const;

private:
    Settings &m_settings;
    SegmentedPicker *m_look;
    std::function<void(const QString &)> m_apply;
};

// Anywhere: the output folder, the two global hot keys and the options of runs started outside
// the main window, kept under the anywhere settings keys.
class AnywhereSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AnywhereSettingsView(Settings &settings, QWidget *parent = nullptr);

    void setFolderChooser(FolderPicker::Chooser chooser) { m_chooser = std::move(chooser); }
    // Called after either hot-key switch changes, to register or clear both global hot keys.
    void setRegisterHotKeys(std::function<void()> registerHotKeys) { m_registerHotKeys = std::move(registerHotKeys); }

    // The folder as shown: its path with the home folder written "~".
    static QString displayPath(const QString &path, const QString &home);

    MiddleElidedLabel *destination() const { return m_destination; }
    QPushButton *chooseButton() const { return m_choose; }
    QCheckBox *clipboardHotKey() const { return m_clipboardHotKey; }
    QCheckBox *trayHotKey() const { return m_trayHotKey; }
    RunOptionsSection *options() const { return m_options; }
    QLabel *hotKeyStatus() const { return m_hotKeyStatus; }
    QPushButton *addActionsButton() const { return m_addActions; }
    QPushButton *removeActionsButton() const { return m_removeActions; }
    QLabel *actionsStatus() const { return m_actionsStatus; }

    // Where the file-manager actions go and the program they run; default: the user's data
    // folder and this program.
    void setFileManagerTarget(QString dataHome, QString program);

    // "Choose…": asks for a folder and keeps its bookmark; cancelling changes nothing.
    void chooseDestination();

private:
    void refresh();
    void showActions();
    QString dataHome() const;
    QString program() const;
    void change(const std::function<void(AnywhereValues &)> &edit);

    Settings &m_settings;
    FolderPicker::Chooser m_chooser;
    std::function<void()> m_registerHotKeys;
    MiddleElidedLabel *m_destination;
    QPushButton *m_choose;
    QCheckBox *m_clipboardHotKey;
    QCheckBox *m_trayHotKey;
    QLabel *m_hotKeyStatus = nullptr;
    RunOptionsSection *m_options;
    QPushButton *m_addActions = nullptr;
    QPushButton *m_removeActions = nullptr;
    QLabel *m_actionsStatus = nullptr;
    QString m_dataHome;
    QString m_program;
};

// A command or configuration text to show, select and copy.
class CommandRow : public QWidget {
    Q_OBJECT
public:
    explicit CommandRow(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    QToolButton *copyButton() const { return m_copy; }
    // True for 1.5 s after a copy.
    bool copied() const { return m_copied; }

private:
    void setCopied(bool copied);

    QLabel *m_label;
    QToolButton *m_copy;
    bool m_copied = false;
    int m_generation = 0;
};

// Ponds: the switch that lets AI tools read the ponds over MCP ("shareWithAITools", with the
// sharing policy "mcp.json" rewritten), and how to connect a tool to the MCP host.
class PondSettingsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString shareKey = QStringLiteral("shareWithAITools");

    // `policyFolder` is the Ponds folder that holds "mcp.json"; `hostExecutable` the MCP host.
    PondSettingsView(Settings &settings, PondLibrary &library, QString policyFolder,
                     QString hostExecutable = defaultHostExecutable(), QWidget *parent = nullptr);

    // Takes over the switch (the application's ponds model stores it and publishes the policy).
    // Without it the pane stores the key and writes the policy itself.
    void setShareHandler(std::function<void(bool)> handler) { m_shareHandler = std::move(handler); }

    // The MCP host "vesk-mcp" beside the application's program (or on the PATH).
    static QString defaultHostExecutable();
    // The MCP host program for an application in `applicationFolder`: the real path of the
    // first one found; the path beside the application when there is none.
    static QString hostExecutableFor(const QString &applicationFolder);
    // `claude mcp add file-veskaroon -- "<path>"`.
    static QString commandLine(const QString &executable);
    // The "mcpServers" entry for the host, two-space indented, without a final line feed.
    static QString configSnippet(const QString &executable);
    // Stores the switch and writes the policy: every pond that is not locked when on, none when off.
    static bool publish(Settings &settings, const PondLibrary &library, const QString &policyFolder, bool sharing);

    QCheckBox *shareSwitch() const { return m_share; }
    CommandRow *commandRow() const { return m_command; }
    CommandRow *configRow() const { return m_config; }

private:
    Settings &m_settings;
    PondLibrary &m_library;
    QString m_policyFolder;
    std::function<void(bool)> m_shareHandler;
    QCheckBox *m_share;
    CommandRow *m_command;
    CommandRow *m_config;
};

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // `policyFolder` is the Ponds folder, where "mcp.json" lives.
    SettingsView(Settings &settings, HotFolders &hotFolders, PondLibrary &library, QString policyFolder,
                 QWidget *parent = nullptr);

    // Puts the application's account view into the Account tab (the window takes it over).
    void setAccountView(QWidget *view);
    // Who answers folder questions (the folder dialog when never set).
    void setFolderChooser(const FolderPicker::Chooser &chooser);

    QTabWidget *tabs() const { return m_tabs; }
    GeneralSettingsView *general() const { return m_general; }
    AnywhereSettingsView *anywhere() const { return m_anywhere; }
    HotFoldersView *hotFolders() const { return m_hotFolders; }
    PondSettingsView *ponds() const { return m_ponds; }

private:
    void drawTabSymbols();

    QTabWidget *m_tabs;
    GeneralSettingsView *m_general;
    AnywhereSettingsView *m_anywhere;
    HotFoldersView *m_hotFolders;
    PondSettingsView *m_ponds;
};
