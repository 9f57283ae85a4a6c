#pragma once

// The modal sheet of a pond's folders: one row per folder the pond reads (its name, where it lies,
// "Show in Files" and "Remove", which is never offered for the last folder), "Add Folder…" and
// "Done". Follows the pond list, so every add and remove shows at once.

#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"
#include "VeskGraph/PondInfo.h"

#include <QDialog>

#include <vector>

class PondsModel;
class QPushButton;
class QVBoxLayout;

class PondFoldersSheet : public QDialog {
    Q_OBJECT
public:
    PondFoldersSheet(PondsModel &ponds, PondInfo pond, PondScreenActions actions = {}, QWidget *parent = nullptr);

    void redraw();
    // The folders listed, in the pond's order.
    const std::vector<QUrl> &folders() const { return m_folders; }
    QPushButton *removeButton(int row) const { return m_remove.at(size_t(row)); }
    QPushButton *showButton(int row) const { return m_show.at(size_t(row)); }
    QPushButton *addButton() const { return m_add; }
    QPushButton *doneButton() const { return m_done; }

    // "Add Folder…": asks for a folder and adds it; a failure is shown and changes nothing.
    void addFolder();

    static inline const QString lastFolderHelp = QStringLiteral("A pond needs at least one folder");
    static inline const QString removeHelp = QStringLiteral("Stop reading this folder (its files stay where they are)");

private:
    PondsModel &m_ponds;
    const PondInfo m_pond;
    PondScreenActions m_actions;
    std::vector<QUrl> m_folders;
    std::vector<QPushButton *> m_remove;
    std::vector<QPushButton *> m_show;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_done = nullptr;
};
