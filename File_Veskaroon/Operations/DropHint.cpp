#include "File_Veskaroon/Operations/DropHint.h"

#include "File_Veskaroon/Brand/Cartoon.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Operations/OperationColours.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The vesk's place on the card: as tall as the vesk where there is room, and down to nothing
// where there is not, the vesk then hidden rather than drawn over the texts below it.
class VeskRoom final : public QWidget {
public:
    VeskRoom(PeekingVesk *vesk, QWidget *parent) : QWidget(parent), m_vesk(vesk)
    {
        m_vesk->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return m_vesk->size(); }
    QSize minimumSizeHint() const override { return QSize(m_vesk->width(), 0); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_vesk->setVisible(height() >= m_vesk->height());
        m_vesk->move((width() - m_vesk->width()) / 2, height() - m_vesk->height());
    }

private:
    PeekingVesk *m_vesk;
};

} // namespace

DropHint::DropHint(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropHint"));
    auto *outer = new QVBoxLayout(this);
    // The room above and below the card is given up first where the height is short.
    outer->setContentsMargins(24, 0, 24, 0);
    outer->setSpacing(0);
    outer->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Preferred));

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
    m_title->setFont(Kit::font(TextStyle::display));

    m_subtitle = new QLabel(QStringLiteral("PDFs, Word and PowerPoint files, pictures, audio and video."), m_card);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(Kit::font(TextStyle::body));

    m_choose = new CartoonButton(QStringLiteral("Choose Files…"), {Brand::yellow50, false}, m_card);
    m_choose->setObjectName(QStringLiteral("chooseFiles"));
    connect(m_choose, &QPushButton::clicked, this, &DropHint::chooseFilesRequested);

    m_vesk = new PeekingVesk(140, false, m_card);
    m_vesk->setObjectName(QStringLiteral("peekingVesk"));
    column->addWidget(new VeskRoom(m_vesk, m_card), 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addWidget(m_choose, 0, Qt::AlignHCenter);
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    outer->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Preferred));
    Brand::follow(this, [this] { restyle(); });
}

QSize DropHint::minimumSizeHint() const
{
    const QMargins margins = m_card->layout()->contentsMargins();
    const int spacing = static_cast<QVBoxLayout *>(m_card->layout())->spacing();
    // At the card's full width, so that the hint does not change as the screen is laid out.
    const int cardWidth = m_card->maximumWidth();
    const int textWidth = cardWidth - margins.left() - margins.right();
    const int height = margins.top() + m_title->heightForWidth(textWidth) + spacing + m_subtitle->heightForWidth(textWidth)
        + spacing + m_choose->sizeHint().height() + margins.bottom();
    return QSize(300 + 48, height);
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
    Kit::setPanel(m_card, m_targeted ? Brand::Surface::greenCard : Brand::Surface::paleCard, 26, 2);
    Kit::setInk(m_title, Brand::Surface::ink);
    Kit::setInk(m_subtitle, Brand::Surface::softInk);
}
