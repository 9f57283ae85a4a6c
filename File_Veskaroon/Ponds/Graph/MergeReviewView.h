#pragma once

// The Review tab: one card per open merge proposal of a pond's knowledge graph, with the two
// names, their mention counts and three answers (keep the first name, keep the second, or
// different). An answer changes the store at once; the proposals are read again and only the rows
// that changed are touched.
//
// The cards are drawn by a delegate over a list model, so a pond with many thousands of proposals
// shows them without building a widget per card.

#include "File_Veskaroon/Ponds/Screen/PondTab.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/GraphRecords.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class PondStore;
class QTreeView;
class QStackedWidget;

// The open proposals, one row each, in the store's order.
class ProposalListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int proposalIdRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const Proposal &proposal(int row) const { return m_proposals.at(std::size_t(row)); }
    // Brings the rows in line with `proposals` (ascending ids, as the store gives them): rows whose
    // proposal is gone are removed, new ones inserted, changed ones redrawn; the rest stay as
    // they are.
    void sync(std::vector<Proposal> proposals);

private:
    std::vector<Proposal> m_proposals;
};

// Draws one proposal as a card and turns a click on one of its three answers into `answer`.
class ProposalCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Answer { keepA, keepB, different };
    Q_ENUM(Answer)

    // Where the parts of a card fall inside its row, and what they say.
    struct Card {
        QRect frame;
        QRect question, chipA, equal, chipB, counts;
        QRect keepA, keepB, different;
        QString questionText, nameA, nameB, countsText, keepAText, keepBText, differentText;
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    // The card of `proposal` drawn in `row` with `font`.
    static Card layout(const Proposal &proposal, const QRect &row, const QFont &font);
    static QRect answerRect(const Card &card, Answer answer);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void answer(int row, ProposalCardDelegate::Answer answer);

private:
    QPersistentModelIndex m_pressed;
    int m_pressedAnswer = -1;
};

class MergeReviewView : public QWidget, public GraphFollower {
    Q_OBJECT
public:
    // `store` is the pond's open store, or null when it could not be opened. `busy` tells whether
    // the pond is being written now: the proposals are then read on the worker pool and shown when
    // they come (unset: never busy).
    explicit MergeReviewView(std::shared_ptr<PondStore> store, QWidget *parent = nullptr, std::function<bool()> busy = {});

    // The number of open proposals: the badge of the Review tab. 0 without a store or on a
    // failing read.
    static int openCount(const std::shared_ptr<PondStore> &store);

    // Reads the proposals again and brings the list in line.
    void reload();
    // New proposals join the list; the rows the user looks at stay where they are.
    void followGraph() override { reload(); }
    // Raised by one after every answer.
    int refreshCount() const { return m_refresh; }
    // The open proposals shown now.
    int count() const;

    // The three answers; a failure of the store is ignored and the proposals are read again.
    void keep(const Proposal &proposal, qint64 entityId);
    void different(const Proposal &proposal);

    // ---- parts, for the pond screen and for tests --------------------------------------------------
    QAbstractItemView *list() const;
    ProposalListModel *model() const { return m_model; }
    // The card of a row as it is drawn now (in the list's viewport coordinates).
    ProposalCardDelegate::Card card(int row) const;

signals:
    // An answer was given: the open proposals (and perhaps the things) changed. Comes once the
    // proposals left open are shown.
    void answered();

private:
    void showProposals(std::vector<Proposal> proposals);

    std::shared_ptr<PondStore> m_store;
    std::function<bool()> m_busy;
    StoreRead<std::vector<Proposal>> m_read{this};
    bool m_answerPending = false;
    int m_refresh = 0;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QTreeView *m_list = nullptr;
    ProposalListModel *m_model = nullptr;
    ProposalCardDelegate *m_delegate = nullptr;
};
