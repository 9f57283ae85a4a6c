#pragma once

// The Review tab: one card per open merge proposal of a pond's knowledge graph, with the two
// names, their mention counts and three answers (keep the first name, keep the second, or
// different). An answer is written on a worker, in the order given, and its card goes at once; once
// it is stored the proposals are read again and only the rows that changed are touched. While
// another program holds the pond's database the tab says so across its top and the answers wait
// and are tried again until they are stored; an answer that fails otherwise brings its card back
// and the tab says why.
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
#include <set>
#include <vector>

class PondStore;
class QLabel;
class QTreeView;
class StoreWrite;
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

    // The three answers. Without a store nothing is written and the proposals are read again.
    void keep(const Proposal &proposal, qint64 entityId);
    void different(const Proposal &proposal);
    // Whether an answer is still to be stored (under way or waiting for the pond's database).
    bool answering() const;
    // What the tab says across its top: the busy sentence while answers wait for the pond's
    // database, why an answer failed; empty otherwise.
    QString notice() const;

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
    void answer(qint64 proposalId, std::function<void(PondStore &)> write);
    void showProposals(std::vector<Proposal> proposals);
    void showNotice(const QString &text);

    std::shared_ptr<PondStore> m_store;
    std::function<bool()> m_busy;
    StoreRead<std::vector<Proposal>> m_read{this};
    bool m_answerPending = false;
    int m_refresh = 0;
    StoreWrite *m_writes = nullptr;
    std::set<qint64> m_unsaved; // answered proposals whose answer is not stored yet: not shown
    QLabel *m_notice = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QTreeView *m_list = nullptr;
    ProposalListModel *m_model = nullptr;
    ProposalCardDelegate *m_delegate = nullptr;
};
