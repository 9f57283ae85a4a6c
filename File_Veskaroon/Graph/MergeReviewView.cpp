#include "File_Veskaroon/Graph/MergeReviewView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Graph/GraphWidgets.h"
#include "VeskGraph/PondStore.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *nameChip(const GraphEntity &entity, QWidget *parent)
{
    QLabel *chip = plainLabel(entity.name, 13, QFont::DemiBold, parent);
    chip->setObjectName(QStringLiteral("nameChip"));
    chip->setProperty("entityId", entity.id);
    Brand::setStyle(chip, QStringLiteral("QLabel#nameChip { color: @outline; background: %1; border: 1.5px solid @outline;"
                                       " border-radius: 11px; padding: 3px 10px; }")
                            .arg(kindColour(entity.type).name()));
    return chip;
}

QPushButton *answerButton(const QString &text, const char *objectName, const char *fill, QWidget *parent)
{
    auto *button = new QPushButton(buttonText(text), parent);
    button->setObjectName(QLatin1String(objectName));
    button->setProperty("answerText", text);
    Brand::setStyle(button, QStringLiteral("QPushButton { color: @outline; background: %1; border: 2px solid @outline;"
                                         " border-radius: 10px; padding: 5px 12px; font-weight: 600; }")
                              .arg(QLatin1String(fill)));
    return button;
}

} // namespace

MergeReviewView::MergeReviewView(std::shared_ptr<PondStore> store, QWidget *parent)
    : QWidget(parent), m_store(std::move(store))
{
    setObjectName(QStringLiteral("reviewView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    reload();
}

int MergeReviewView::openCount(const std::shared_ptr<PondStore> &store)
{
    if (!store)
        return 0;
    try {
        return int(store->openProposals().size());
    } catch (...) {
        return 0;
    }
}

void MergeReviewView::keep(const Proposal &proposal, qint64 entityId)
{
    if (m_store) {
        try {
            m_store->acceptProposal(proposal, entityId);
        } catch (...) {
        }
    }
    ++m_refresh;
    reload();
    emit answered();
}

void MergeReviewView::different(const Proposal &proposal)
{
    if (m_store) {
        try {
            m_store->rejectProposal(proposal);
        } catch (...) {
        }
    }
    ++m_refresh;
    reload();
    emit answered();
}

void MergeReviewView::reload()
{
    if (m_content) {
        retireWidget(m_content); // a button of the old cards may be delivering its click
        m_content = nullptr;
    }
    std::vector<Proposal> proposals;
    if (m_store) {
        try {
            proposals = m_store->openProposals();
        } catch (...) {
        }
    }

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("proposals"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    auto *layout = new QVBoxLayout(column);
    layout->setAlignment(Qt::AlignTop);
    layout->setSpacing(8);
    if (proposals.empty()) {
        layout->addWidget(graphEmptyState(
            QStringLiteral("checkmark.seal"), QStringLiteral("Nothing to review"),
            QStringLiteral("When the vesk finds names that might be the same thing, it asks here before joining them."),
            column));
    }
    for (const Proposal &proposal : proposals)
        layout->addWidget(card(proposal, column));
    layout->addStretch(1);
    scroll->setWidget(column);
    m_content = scroll;
    m_layout->addWidget(m_content);
}

QWidget *MergeReviewView::card(const Proposal &proposal, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("proposalCard"));
    card->setProperty("proposalId", proposal.id);
    Brand::setStyle(card, QStringLiteral("QFrame#proposalCard { background: @card; border: 2px solid @outline;"
                                       " border-radius: 18px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    QLabel *question = plainLabel(QStringLiteral("Are these the same ") + proposal.a.type.toLower() + QLatin1Char('?'),
                                  12, QFont::Medium, card);
    question->setObjectName(QStringLiteral("question"));
    Brand::setStyle(question, QStringLiteral("color: @accent; border: none;"));
    column->addWidget(question);

    auto *names = new QHBoxLayout;
    names->setSpacing(8);
    names->addWidget(nameChip(proposal.a, card));
    QLabel *equal = plainLabel(QStringLiteral("="), 14, QFont::Bold, card);
    equal->setProperty("symbol", QStringLiteral("equal.circle.fill"));
    Brand::setStyle(equal, QStringLiteral("color: @accent; border: none;"));
    names->addWidget(equal);
    names->addWidget(nameChip(proposal.b, card));
    QLabel *counts = plainLabel(QStringLiteral("%1 and %2 mentions").arg(proposal.a.mentionCount).arg(proposal.b.mentionCount),
                                12, QFont::Normal, card);
    counts->setObjectName(QStringLiteral("counts"));
    Brand::setStyle(counts, QStringLiteral("color: @accent; border: none;"));
    names->addWidget(counts);
    names->addStretch(1);
    column->addLayout(names);

    auto *answers = new QHBoxLayout;
    QPushButton *keepA = answerButton(QStringLiteral("Same: keep “") + proposal.a.name + QStringLiteral("”"), "keepA",
                                      "@green100", card);
    QPushButton *keepB = answerButton(QStringLiteral("Same: keep “") + proposal.b.name + QStringLiteral("”"), "keepB",
                                      "@green100", card);
    QPushButton *differ = answerButton(QStringLiteral("Different"), "different", "@water50", card);
    answers->addWidget(keepA);
    answers->addWidget(keepB);
    answers->addWidget(differ);
    answers->addStretch(1);
    column->addLayout(answers);

    connect(keepA, &QPushButton::clicked, this, [this, proposal] { keep(proposal, proposal.a.id); });
    connect(keepB, &QPushButton::clicked, this, [this, proposal] { keep(proposal, proposal.b.id); });
    connect(differ, &QPushButton::clicked, this, [this, proposal] { different(proposal); });
    return card;
}
