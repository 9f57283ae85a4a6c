#pragma once

// The dropped files of a batch: one card per item, in the batch's order, each showing a FileRow.
// A click on a card selects its file, a second click deselects it; the card's menu removes the file
// or shows it in the file manager, and Delete removes the selected file. A dashed tile below the
// cards asks for more files.
//
// The list follows the batch one item at a time: an added item gets a new card, a removed one loses
// its card, a changed one redraws its own row only. Other changes of the list (a whole new list)
// are reconciled once per turn of the event loop, again touching only the cards that differ.

#include "VeskCore/Batch.h"

#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>

class FileRow;
class QAbstractButton;
class QMenu;
class QVBoxLayout;

class FileList : public QScrollArea {
    Q_OBJECT
public:
    explicit FileList(Batch &batch, QWidget *parent = nullptr);

    // The id of the selected item; it may name an item that has gone, which then matches no card.
    const std::optional<QUuid> &selection() const { return m_selection; }
    void setSelection(std::optional<QUuid> selection);
    // A click on a card: selects it, or clears the selection when it was the selected one.
    void toggleSelection(const QUuid &id);
    // Delete: removes the selected item and clears the selection, unless a run is under way.
    void deleteSelected();

    // How a file is shown in the file manager; by default its folder is opened.
    void setReveal(std::function<void(const QUrl &)> reveal) { m_reveal = std::move(reveal); }

    // The card menu of an item: "Remove from Pond" (disabled while running) and "Show in Files".
    QMenu *menuFor(const QUuid &id, QWidget *parent);

    // The rows in their shown order, and one row by item id.
    std::vector<FileRow *> rows() const;
    FileRow *row(const QUuid &id) const;
    // The card around a row.
    QWidget *card(const QUuid &id) const;
    QAbstractButton *addTile() const { return m_addTile; }

signals:
    void selectionChanged();
    // The add tile was clicked.
    void chooseFilesRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // What a card shows of an item: before its first run, the selected operations that cannot take
    // the file's kind already show as skipped, with the reason.
    static BatchItem shown(const BatchItem &item, const OperationSet &selected);

private:
    void insertCard(const QUuid &id);
    void refreshAllCards();
    void dropCard(const QUuid &id);
    void refreshCard(const QUuid &id);
    void scheduleReconcile();
    void reconcile();
    void paintSelection();

    QPointer<Batch> m_batch;
    std::optional<QUuid> m_selection;
    std::function<void(const QUrl &)> m_reveal;
    QWidget *m_content;
    QVBoxLayout *m_cards;
    QAbstractButton *m_addTile;
    std::map<QUuid, QWidget *> m_cardsById;
    bool m_reconcilePending = false;
};
