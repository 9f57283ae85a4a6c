#pragma once

// What the batch did with one dropped file: its name, then one card per operation of its last run,
// in operation order ("Pick what to do and feed the vesk." before the first run). Hand it each new
// copy of the item; cards keep their identity per operation, so only changed states are redrawn.

#include "File_Veskaroon/Results/ResultActions.h"
#include "VeskCore/BatchItem.h"

#include <QScrollArea>

#include <map>

class QLabel;
class QVBoxLayout;
class ResultCard;

class ResultsView final : public QScrollArea {
    Q_OBJECT
public:
    ResultsView(BatchItem item, ResultActions actions, QWidget *parent = nullptr);

    const BatchItem &item() const { return m_item; }
    void setItem(BatchItem item);

    // The cards in the order shown.
    QList<ResultCard *> cards() const;

    // Seconds between the entrances of neighbouring cards.
    static constexpr double popInStep = 0.06;

private:
    void update(bool rebuildAll);

    BatchItem m_item;
    ResultActions m_actions;
    QLabel *m_name = nullptr;
    QLabel *m_empty = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    std::map<Operation, ResultCard *> m_cards;
};

// The overview across all files of the last run.
class CombinedSummaryView final : public QScrollArea {
    Q_OBJECT
public:
    CombinedSummaryView(OpState state, const ResultActions &actions, QWidget *parent = nullptr);
};
