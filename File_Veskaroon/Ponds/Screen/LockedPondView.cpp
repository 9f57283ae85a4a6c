#include "File_Veskaroon/Ponds/Screen/LockedPondView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Ponds/PondsModel.h"

#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

LockedPondView::LockedPondView(PondsModel &ponds, PondInfo pond, PondScreenActions actions, QWidget *parent)
    : QWidget(parent), m_ponds(ponds), m_pond(std::move(pond)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("lockedPondView"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *card = new CartoonCard(Brand::Surface::card, 26, 6, this);
    card->setObjectName(QStringLiteral("lockCard"));
    // A card of a readable width whose texts wrap inside it, whatever the pond's name.
    card->setMinimumWidth(420);
    card->setMaximumWidth(560);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(14);
    auto *symbol = new QLabel(QStringLiteral("\U0001F512"), card);
    symbol->setProperty("symbol", QStringLiteral("lock.fill"));
    QFont symbolFont = symbol->font();
    symbolFont.setPointSize(40);
    symbol->setFont(symbolFont);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *title = new QLabel(m_pond.name + QStringLiteral(" is locked"), card);
    title->setObjectName(QStringLiteral("lockTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(Kit::font(TextStyle::display));
    Kit::setInk(title, Brand::Surface::ink);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    m_hint = new QLabel(hint, card);
    m_hint->setObjectName(QStringLiteral("lockHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(Kit::font(TextStyle::body));
    Kit::setInk(m_hint, Brand::Surface::softInk);
    m_hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_hint);
    m_unlock = new CartoonButton(QStringLiteral("Unlock"), {Brand::yellow50, true}, card);
    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    connect(m_unlock, &QPushButton::clicked, this, &LockedPondView::authenticate);
    column->addWidget(m_unlock, 0, Qt::AlignHCenter);
    auto *middle = new QHBoxLayout;
    middle->addStretch(1);
    middle->addWidget(card, 4);
    middle->addStretch(1);
    outer->addLayout(middle);
    outer->addStretch(1);
}

QString LockedPondView::reason(const PondInfo &pond)
{
    return QStringLiteral("open the ") + pond.name + QStringLiteral(" pond");
}

QString LockedPondView::hintText() const
{
    return m_hint->text();
}

void LockedPondView::authenticate()
{
    QPointer<LockedPondView> self(this);
    m_actions.askOwner(reason(m_pond), this, [self](bool success, std::optional<QString> error) {
        if (!self)
            return;
        if (error)
            self->setError(std::move(error));
        else if (success)
            self->markUnlocked();
    });
}

void LockedPondView::markUnlocked()
{
    std::set<QUuid> unlocked = m_ponds.unlocked();
    if (unlocked.insert(m_pond.id).second)
        m_ponds.setUnlocked(std::move(unlocked));
}

void LockedPondView::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    // The card shakes whenever the text under it changes to another refusal.
    if (m_hint->text() != m_error.value_or(hint))
        Motion::wiggle(findChild<QWidget *>(QStringLiteral("lockCard")));
    m_hint->setText(m_error.value_or(hint));
}

void LockedPondView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_askedThisAppearance)
        return;
    m_askedThisAppearance = true;
    // Asked once the view is on screen, so the question comes after the view is drawn.
    QPointer<LockedPondView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->authenticate();
    });
}

void LockedPondView::paintEvent(QPaintEvent *)
{
    // The still pond with its lily pads behind the card; the card carries every text.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PondBackground::paint(painter, size(), 0, true);
}

void LockedPondView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_askedThisAppearance = false;
}
