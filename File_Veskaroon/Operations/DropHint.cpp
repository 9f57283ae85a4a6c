#include "File_Veskaroon/Operations/DropHint.h"

#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Operations/OperationColours.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DropHint::DropHint(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropHint"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("dropHintCard"));
    m_card->setMaximumWidth(440);
    m_card->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(14);

    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(24);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_subtitle = new QLabel(QStringLiteral("PDFs, Word and PowerPoint files, pictures, audio and video."), m_card);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    QFont subFont = m_subtitle->font();
    subFont.setPointSizeF(14);
    m_subtitle->setFont(subFont);

    m_choose = new QPushButton(QStringLiteral("Choose Files…"), m_card);
    m_choose->setObjectName(QStringLiteral("chooseFiles"));
    connect(m_choose, &QPushButton::clicked, this, &DropHint::chooseFilesRequested);

    m_vesk = new PeekingVesk(140, false, m_card);
    m_vesk->setObjectName(QStringLiteral("peekingVesk"));
    column->addWidget(m_vesk, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addWidget(m_choose, 0, Qt::AlignHCenter);
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    Brand::follow(this, [this] { restyle(); });
}

void DropHint::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    m_vesk->setExcited(targeted);
    Motion::springScale(m_card, targeted ? 1.03 : 1.0, Motion::hintSpring);
    Motion::wiggle(m_card);
    restyle();
}

void DropHint::restyle()
{
    m_title->setText(m_targeted ? QStringLiteral("Let go! The vesk is hungry") : QStringLiteral("Drop files in the pond"));
    m_card->setStyleSheet(
        QStringLiteral("#dropHintCard { background: %1; border: 2px solid %2; border-radius: 26px; } "
                       "#title { color: %3; } #subtitle { color: %4; } "
                       "QPushButton { background: %5; color: %2; border: 2px solid %2; border-radius: 12px; padding: 6px 14px; }")
            .arg(OperationColours::css(m_targeted ? OperationColours::greenCard : OperationColours::paleCard),
                 OperationColours::css(OperationColours::outline), OperationColours::css(OperationColours::ink),
                 OperationColours::css(OperationColours::softInk), OperationColours::css(OperationColours::yellow50)));
}
