#include "File_Veskaroon/Ponds/Screen/PondTabs.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Motion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Room between the review badge and the tab's outline.
constexpr int pondTabsBadgeInset = 4;

} // namespace

PondTabs::PondTabs(PondTab selection, int reviews, QWidget *parent) : QWidget(parent), m_selection(selection)
{
    setObjectName(QStringLiteral("pondTabs"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(8);
    for (PondTab tab : PondTabInfo::allCases) {
        auto *button = new QPushButton(PondTabInfo::title(tab), this);
        button->setObjectName(PondTabInfo::caseName(tab) + QStringLiteral("Tab"));
        button->setProperty("symbol", PondTabInfo::symbol(tab));
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, tab] {
            setSelection(tab);
            emit selected(tab);
        });
        if (tab == PondTab::review) {
            // The badge keeps clear of the tab's outline and its rounded corners.
            auto *inner = new QHBoxLayout(button);
            inner->setContentsMargins(0, pondTabsBadgeInset, pondTabsBadgeInset + 2, pondTabsBadgeInset);
            inner->addStretch(1);
            m_badge = new QLabel(button);
            m_badge->setObjectName(QStringLiteral("reviewBadge"));
            m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            Kit::setPanel(m_badge, Brand::pink100, 7, 0, QMargins(6, 0, 6, 0), QFont::Bold);
            Kit::setInk(m_badge, Brand::outline);
            inner->addWidget(m_badge, 0, Qt::AlignVCenter);
        }
        m_buttons[tab] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    setReviews(reviews);
    Brand::follow(this, [this] { restyle(); });
}

void PondTabs::setSelection(PondTab tab)
{
    // The chosen tab springs up to 1.05 and the one left springs back.
    if (tab != m_selection && isVisible()) {
        Motion::springScale(m_buttons[m_selection], 1.0, Motion::tabSpring);
        Motion::springScale(m_buttons[tab], 1.05, Motion::tabSpring);
    }
    m_selection = tab;
    restyle();
}

void PondTabs::setReviews(int reviews)
{
    // Restyling the bar is costly and the count is set at every redraw of the screen.
    const QString badge = reviews > 0 ? QString::number(reviews) : QString();
    if (reviews == m_reviews && m_badge->text() == badge && m_badge->isHidden() == (reviews <= 0))
        return;
    m_reviews = reviews;
    m_badge->setText(badge);
    m_badge->setVisible(reviews > 0);
    restyle();
}

QString PondTabs::badgeText() const
{
    return m_badge->isHidden() ? QString() : m_badge->text();
}

void PondTabs::restyle()
{
    for (const auto &[tab, button] : m_buttons) {
        const bool chosen = tab == m_selection;
        button->setChecked(chosen);
        // Room for the badge to the right of the review tab's title: the badge as it is drawn.
        m_badge->ensurePolished();
        const int right = tab == PondTab::review && m_reviews > 0 ? m_badge->sizeHint().width() + pondTabsBadgeInset + 2 + 8 : 12;
        // Outline text on the green of the chosen tab, the appearance's ink on the card colour.
        Kit::setButtonFace(button, chosen ? BrandFill(Brand::green100) : BrandFill(Brand::Surface::card),
                           chosen ? BrandFill(Brand::outline) : BrandFill(Brand::Surface::ink), 10, 2, QMargins(12, 5, right, 5),
                           QFont::DemiBold);
    }
}
