#pragma once

// The card of one operation on one dropped file: the operation's title, then its state (waiting,
// working, the result, the failure or why it was skipped). `ResultBody` makes the view of a result,
// one per kind of result.
//
// A card is a view over a copy of the item; hand it the new copy with setItem whenever the batch
// changes the item. Only a change of this operation's state (or of the file) rebuilds the content.
//
//     auto *card = new ResultCard(item, Operation::summarise, actions);   // actions: ResultActions
//     card->setItem(updatedItem);

#include "File_Veskaroon/Results/ResultActions.h"
#include "VeskCore/BatchItem.h"

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace ResultBody {
// The view of one result of `item` (texts, chunks, chat readiness, personal data, redacted copy,
// share link).
QWidget *make(const OpResult &result, const BatchItem &item, const ResultActions &actions, QWidget *parent = nullptr);
// "1 page", "12 pages"; none without a page count.
std::optional<QString> pageNote(std::optional<qint64> pageCount);
// "Ready to chat: 1,234 tokens of text."
QString chatLine(qint64 tokens);
} // namespace ResultBody

class ResultCard final : public QWidget {
    Q_OBJECT
public:
    ResultCard(BatchItem item, Operation op, ResultActions actions, QWidget *parent = nullptr);

    Operation operation() const { return m_op; }
    const BatchItem &item() const { return m_item; }
    // The operation's state; a queued state when the item has none for it.
    OpState state() const;

    void setItem(BatchItem item);

    // The card's fill for a status, in the light or the dark appearance.
    static QColor cardFill(OpState::Status status, bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    BatchItem m_item;
    Operation m_op;
    ResultActions m_actions;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
