/*
 * Builds a modal greeting dialog from a fixed list of features and sizes it to its text.
 * showIfNeeded() is the way in: it asks shouldShow(), records the greeting in the settings and
 * opens the dialog, which then lives until it is closed. The constructor puts the greeting in a
 * scroll area with the two buttons below it, and fitHeight() chooses between full height and
 * scrolling. That choice is made at construction, on each show event and when setAvailableHeight()
 * is called. Both buttons close the dialog, and one of them then runs the callback it was built
 * with.
 */
#include "File_Veskaroon/Shell/WelcomeSheet.h"

#include "Base/Settings.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace {

constexpr int sheetWidth = 580;

QWidget *featureRow(const WelcomeSheet::Feature &feature, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("welcomeFeature"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->setAlignment(Qt::AlignTop);

    auto *tile = new CartoonCard(feature.color, 14, 3, row);
    tile->setObjectName(QStringLiteral("featureTile"));
    // The 3 extra pixels of height match the bottom margin of the tile's layout, so the symbol is
    // centred in the upper 44 by 44 square and not in the full 47.
    tile->setFixedSize(44, 44 + 3);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 3);
    auto *symbol = new QLabel(tile);
    symbol->setFixedSize(26, 26);
    symbol->setProperty("symbolColor", Brand::outline);
    symbol->setProperty("symbol", feature.symbol);
    symbol->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(symbol, 0, Qt::AlignCenter);
    layout->addWidget(tile, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = Kit::label(feature.title, TextStyle::heading, Brand::Surface::ink, row);
    title->setObjectName(QStringLiteral("featureTitle"));
    title->setWordWrap(true);
    auto *text = Kit::label(feature.text, TextStyle::body, Brand::Surface::softInk, row);
    text->setObjectName(QStringLiteral("featureText"));
    text->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(text);
    // The stretch gives the texts all the width the tile leaves, and that width decides where they
    // wrap and so how tall the row is.
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

const std::vector<WelcomeSheet::Feature> &WelcomeSheet::features()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const std::vector<Feature> rows = {
        {QStringLiteral("hand.point.up.left.fill"), Brand::yellow50, QStringLiteral("Feed it from anywhere"),
         QStringLiteral("Drop files on the window or the tray's quick panel, right-click them in your file manager "
                        "once Settings › Anywhere has added the actions, or redact whatever text you've copied "
                        "with Ctrl+Alt+Super+R where the desktop allows global keys.")},
        {QStringLiteral("water.waves"), Brand::water100, QStringLiteral("Ponds: your documents, understood"),
         QStringLiteral("Point a pond at a folder and the vesk reads everything in it, keeps it searchable, and "
                        "maps who and what it's about so you can ask it questions.")},
        {QStringLiteral("lock.fill"), Brand::green100, QStringLiteral("Private by design"),
         QStringLiteral("Ponds live on this computer. Ponds kept on this computer never send anything anywhere; "
                        "cloud-enhanced ones use our own GPUs, never stored, and never used for training unless "
                        "you train your own model on a pond.")},
    };
    return rows;
}

WelcomeSheet::WelcomeSheet(std::function<void()> makePond, QWidget *parent)
    : QDialog(parent), m_makePondAction(std::move(makePond))
{
    setObjectName(QStringLiteral("welcomeSheet"));
    setWindowTitle(QStringLiteral("Welcome to the pond"));
    setModal(true);
    // fitHeight() measures the wrapped texts with this same constant; a width set by other means
    // would make its result wrong.
    setFixedWidth(sheetWidth);
    Kit::setFill(this, Brand::Surface::background);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The greeting scrolls on a screen too short for it; the two ways out stay below it, always
    // in reach.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("welcomeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Kit::setFlat(m_scroll);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("welcomeBody"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(30, 30, 30, 9);
    column->setSpacing(18);
    // The scroll area takes ownership of the body, which was made without a parent. The body
    // already has its layout here, as QScrollArea::setWidget() requires.
    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll, 1);

    auto *logoRow = new QHBoxLayout;
    logoRow->addStretch(1);
    logoRow->addWidget(new VeskLogo(36, m_body));
    logoRow->addStretch(1);
    column->addLayout(logoRow);

    auto *title = Kit::label(QStringLiteral("Welcome to the pond"), TextStyle::display, Brand::Surface::ink, m_body);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setWordWrap(true);
    column->addWidget(title);

    int delay = 100; // the rows pop in one after the other
    for (const Feature &feature : features()) {
        QWidget *row = featureRow(feature, m_body);
        column->addWidget(row);
        // With the three features the delays are 100, 200 and 300.
        Motion::popInWhenShown(row, delay);
        delay += 100;
    }

    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName(QStringLiteral("welcomeButtons"));
    auto *buttons = new QHBoxLayout(m_buttonBar);
    buttons->setContentsMargins(30, 9, 30, 30);
    m_lookAround = new CartoonButton(QStringLiteral("Look Around"), CartoonButtonStyle{Brand::Surface::blueCard, false}, m_buttonBar);
    m_lookAround->setObjectName(QStringLiteral("lookAround"));
    // Push buttons in a dialog are auto-default, so with the focus here Enter would press this
    // one; switching that off leaves Enter to the default button.
    m_lookAround->setAutoDefault(false);
    m_makePond = new CartoonButton(QStringLiteral("Make My First Pond"), CartoonButtonStyle{Brand::yellow50, true}, m_buttonBar);
    m_makePond->setObjectName(QStringLiteral("makeFirstPond"));
    m_makePond->setDefault(true);
    buttons->addWidget(m_lookAround, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_makePond, 0, Qt::AlignVCenter);
    outer->addWidget(m_buttonBar);

    // The width is fixed: texts wrap, and the sheet is as tall as its wrapped texts need, or as
    // its screen allows.
    fitHeight();

    connect(m_lookAround, &QPushButton::clicked, this, &WelcomeSheet::lookAround);
    connect(m_makePond, &QPushButton::clicked, this, &WelcomeSheet::makeFirstPond);
}

void WelcomeSheet::setAvailableHeight(int pixels)
{
    // Zero or a negative number hands the choice back to the screen, because availableHeight()
    // takes only positive values from here.
    m_availableHeight = pixels;
    fitHeight();
}

int WelcomeSheet::availableHeight() const
{
    if (m_availableHeight > 0)
        return m_availableHeight;
    // Returns 0 when there is no screen at all, which fitHeight() reads as no limit.
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // A little of the screen stays free for the window's frame and the panel of the desktop.
    return shown ? shown->availableGeometry().height() - 48 : 0;
}

void WelcomeSheet::fitHeight()
{
    // Pending layout changes are applied first; otherwise the heights read below could still be
    // those from before a font or text change.
    m_body->layout()->activate();
    m_buttonBar->layout()->activate();
    const int whole = m_body->layout()->totalHeightForWidth(sheetWidth) + m_buttonBar->sizeHint().height();
    const int room = availableHeight();
    // Keeps the buttons and 160 pixels of greeting visible even where that exceeds the room. With
    // a button bar of 80 and a whole of 700, a room of 500 gives a height of 500, while a room of
    // 200 gives 240.
    const int least = m_buttonBar->sizeHint().height() + 160;
    const bool fits = room <= 0 || whole <= room;
    // Where it all fits no scroll bar may take width from the texts (which would make them wrap
    // onto more lines than measured, and then ask for the scroll bar after all).
    m_scroll->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setFixedHeight(fits ? whole : std::max(least, room));
}

// The height is settled before QDialog handles the event, since the base class may position the
// dialog by its size.
void WelcomeSheet::showEvent(QShowEvent *event)
{
    // The style may have changed the fonts since the sheet was made, and the screen is known now.
    fitHeight();
    QDialog::showEvent(event);
}

void WelcomeSheet::lookAround()
{
    accept();
}

void WelcomeSheet::makeFirstPond()
{
    // The sheet closes first; the new-pond sheet then follows in its place.
    auto action = m_makePondAction;
    // The callback was copied to a local first, so running it needs nothing from the sheet once
    // accept() has closed it and, under WA_DeleteOnClose, led to its deletion.
    accept();
    if (action)
        action();
}

// While no account is known the answer is false and showIfNeeded() leaves the key unwritten, so
// the greeting is still due after a later sign-in.
bool WelcomeSheet::shouldShow(const Settings &settings, bool accountKnown)
{
    return accountKnown && !settings.boolean(welcomedKey, false);
}

WelcomeSheet *WelcomeSheet::showIfNeeded(Settings &settings, bool accountKnown, QWidget *parent,
                                         std::function<void()> makePond)
{
    if (!shouldShow(settings, accountKnown))
        return nullptr;
    // Written before the sheet exists, so a second call made while the sheet is still open also
    // returns nullptr.
    settings.setBoolean(welcomedKey, true);
    auto *sheet = new WelcomeSheet(std::move(makePond), parent);
    // The returned pointer is good only until the sheet closes; a caller that keeps it longer
    // needs a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, without an event loop of its own, so the caller carries on while the
    // sheet is showing.
    sheet->open();
    return sheet;
}
