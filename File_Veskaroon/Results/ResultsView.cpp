#include "File_Veskaroon/Results/ResultsView.h"

#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Results/ResultCard.h"
#include "File_Veskaroon/Results/ResultText.h"
#include "File_Veskaroon/Results/TextResult.h"
#include "File_Veskaroon/Results/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QWidget *scrollContent(QScrollArea *area, int spacing, QVBoxLayout **layout)
{
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content follows the column's width and wraps; it never scrolls sideways.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    *layout = new QVBoxLayout(content);
    (*layout)->setSpacing(spacing);
    // The content keeps to the top by a stretch its owner adds last, not by aligning the layout:
    // an aligned layout is never given more height than its one-line size hint, so a row of
    // buttons that wraps in a narrow column would be cut off.
    area->setWidget(content);
    return content;
}

} // namespace

ResultsView::ResultsView(BatchItem item, ResultActions actions, QWidget *parent)
    : QScrollArea(parent), m_item(std::move(item)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("resultsView"));
    QVBoxLayout *layout = nullptr;
    QWidget *content = scrollContent(this, 16, &layout);

    // At most two lines; a long name wraps inside itself rather than widening the column.
    m_name = new FitLabel(QString(), 2, content);
    m_name->setObjectName(QStringLiteral("filename"));
    QFont font = m_name->font();
    font.setPixelSize(24);
    font.setBold(true);
    m_name->setFont(font);
    layout->addWidget(m_name);

    m_empty = ResultText::label(QStringLiteral("Pick what to do and feed the vesk."), ResultText::Role::secondary, false, content);
    m_empty->setObjectName(QStringLiteral("notRun"));
    layout->addWidget(m_empty);

    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(16);
    layout->addLayout(m_cardsLayout);
    layout->addStretch(1);
    update(true);
}

void ResultsView::setItem(BatchItem item)
{
    const bool otherFile = item.id != m_item.id;
    m_item = std::move(item);
    update(otherFile);
}

QList<ResultCard *> ResultsView::cards() const
{
    QList<ResultCard *> list;
    for (const auto &[op, card] : m_cards)
        list << card;
    return list;
}

void ResultsView::update(bool rebuildAll)
{
    m_name->setText(m_item.file.filename);
    m_name->setToolTip(m_item.file.filename);
    m_empty->setVisible(m_item.ops.empty());

    // Cards of operations no longer in the item go; cards of a new file start afresh.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (rebuildAll || !m_item.ops.contains(it->first)) {
            delete it->second;
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // The map keeps operation order; each card sits at its position in it.
    int position = 0;
    for (const auto &[op, state] : m_item.ops) {
        auto found = m_cards.find(op);
        if (found == m_cards.end()) {
            auto *card = new ResultCard(m_item, op, m_actions);
            card->setProperty("popInDelay", popInStep * position);
            m_cardsLayout->insertWidget(position, card);
            Motion::popInWhenShown(card, int(popInStep * position * 1000));
            m_cards.emplace(op, card);
        } else {
            found->second->setItem(m_item);
            found->second->setProperty("popInDelay", popInStep * position);
        }
        ++position;
    }
}

CombinedSummaryView::CombinedSummaryView(OpState state, const ResultActions &actions, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("combinedSummary"));
    QVBoxLayout *layout = nullptr;
    QWidget *content = scrollContent(this, 12, &layout);

    QLabel *title = ResultText::label(QStringLiteral("Overview of all files"), ResultText::Role::body, false, content);
    title->setObjectName(QStringLiteral("title"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    const OpResult::Summarise *summary = state.result ? state.result->as<OpResult::Summarise>() : nullptr;
    if (state.status == OpState::Status::running) {
        auto *row = new QHBoxLayout;
        auto *spinner = new QProgressBar(content);
        spinner->setObjectName(QStringLiteral("progress"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumSize(40, 12);
        row->addWidget(spinner);
        QLabel *line = ResultText::label(QStringLiteral("Writing the overview…"), ResultText::Role::body, false, content);
        line->setObjectName(QStringLiteral("status"));
        row->addWidget(line, 1);
        layout->addLayout(row);
    } else if (state.status == OpState::Status::done && summary) {
        auto *text = new TextResult(summary->summary, QStringLiteral("Overview.md"), std::nullopt, actions, content, true);
        layout->addWidget(text);
    } else {
        QLabel *line = ResultText::label(state.message ? *state.message : QStringLiteral("The overview failed"), ResultText::Role::red,
                                         false, content);
        line->setObjectName(QStringLiteral("status"));
        layout->addWidget(line);
    }
    layout->addStretch(1);
}
