#pragma once

// The Hot Folders pane: the rules of HotFolders with their last activity, a switch per rule, and
// adding, editing and removing rules. The pane only calls HotFolders and redraws when it changes;
// a rule HotFolders refuses (its results would land in the folder it watches) shows the reason.

#include "File_Veskaroon/Settings/FolderPicker.h"
#include "VeskCore/HotFolderRule.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class HotFolders;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RunOptionsSection;
class Settings;

// The sheet that edits a working copy of one rule: its name, operations and options. Save hands
// the copy on; Cancel drops it. Folders and the on switch pass through unchanged.
class HotFolderEditor : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const HotFolderRule &)>;

    HotFolderEditor(const HotFolderRule &rule, Save save, QWidget *parent = nullptr);

    const HotFolderRule &rule() const { return m_rule; }

    QLineEdit *nameField() const { return m_name; }
    QCheckBox *operationSwitch(Operation op) const;
    // Whether "Shares the original. …" is shown.
    bool sharesOriginalShown() const;
    RunOptionsSection *options() const { return m_options; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

private:
    void refresh();

    HotFolderRule m_rule;
    Save m_saveRule;
    QLineEdit *m_name;
    std::map<Operation, QCheckBox *> m_switches;
    QLabel *m_sharesOriginal;
    RunOptionsSection *m_options;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

class HotFoldersView : public QWidget {
    Q_OBJECT
public:
    static inline const QString emptyText = QStringLiteral(
        "No hot folders yet. Add one to redact (or summarise, or share) everything that lands in a folder.");

    // `settings` gives the anywhere options a new rule starts with.
    HotFoldersView(HotFolders &hotFolders, Settings &settings, QWidget *parent = nullptr);

    // Who answers the folder questions; the dialog when never set.
    void setFolderChooser(FolderPicker::Chooser chooser) { m_chooser = std::move(chooser); }

    // "Redact: Scans → Clean": the operations' titles as a list, the watched and output folders' names.
    static QString description(const HotFolderRule &rule);

    // "Add Hot Folder…": asks for the watched and the output folder, adds the rule and opens the
    // editor on it.
    void addHotFolder();
    // Opens the editor on the rule.
    void edit(const HotFolderRule &rule);

    QPushButton *addButton() const { return m_addButton; }
    QLabel *emptyState() const { return m_empty; }
    // The line that says why a rule was refused; hidden when there is nothing to say.
    QLabel *notice() const { return m_notice; }
    // The open editor, if any.
    HotFolderEditor *editor() const { return m_editor; }
    // The row of a rule, if shown. Its children: labels "name", "description" and "status", the
    // switch "enabled", buttons "edit" and "remove".
    QWidget *row(const QUuid &id) const;

private:
    void rebuild();
    QWidget *makeRow(const HotFolderRule &rule);
    void showNotice(const QString &text);
    void store(const HotFolderRule &rule);

    HotFolders &m_hot;
    Settings &m_settings;
    FolderPicker::Chooser m_chooser;
    QLabel *m_empty;
    QVBoxLayout *m_rowsLayout;
    std::map<QUuid, QWidget *> m_rows;
    QLabel *m_notice;
    QPushButton *m_addButton;
    QPointer<HotFolderEditor> m_editor;
};
