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
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

const std::vector<WelcomeSheet::Feature> &WelcomeSheet::features()
{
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
    setFixedWidth(sheetWidth);
    Kit::setFill(this, Brand::Surface::background);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(18);

    auto *logoRow = new QHBoxLayout;
    logoRow->addStretch(1);
    logoRow->addWidget(new VeskLogo(36, this));
    logoRow->addStretch(1);
    column->addLayout(logoRow);

    auto *title = Kit::label(QStringLiteral("Welcome to the pond"), TextStyle::display, Brand::Surface::ink, this);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setWordWrap(true);
    column->addWidget(title);

    int delay = 100; // the rows pop in one after the other
    for (const Feature &feature : features()) {
        QWidget *row = featureRow(feature, this);
        column->addWidget(row);
        Motion::popInWhenShown(row, delay);
        delay += 100;
    }

    auto *buttons = new QHBoxLayout;
    m_lookAround = new CartoonButton(QStringLiteral("Look Around"), CartoonButtonStyle{Brand::Surface::blueCard, false}, this);
    m_lookAround->setObjectName(QStringLiteral("lookAround"));
    m_lookAround->setAutoDefault(false);
    m_makePond = new CartoonButton(QStringLiteral("Make My First Pond"), CartoonButtonStyle{Brand::yellow50, true}, this);
    m_makePond->setObjectName(QStringLiteral("makeFirstPond"));
    m_makePond->setDefault(true);
    buttons->addWidget(m_lookAround, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_makePond, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    // The width is fixed: texts wrap, and the sheet is as tall as its wrapped texts need.
    fitHeight();

    connect(m_lookAround, &QPushButton::clicked, this, &WelcomeSheet::lookAround);
    connect(m_makePond, &QPushButton::clicked, this, &WelcomeSheet::makeFirstPond);
}

void WelcomeSheet::fitHeight()
{
    layout()->activate();
    setFixedHeight(layout()->totalHeightForWidth(sheetWidth));
}

void WelcomeSheet::showEvent(QShowEvent *event)
{
    // The style may have changed the fonts since the sheet was made.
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
    accept();
    if (action)
        action();
}

bool WelcomeSheet::shouldShow(const Settings &settings, bool accountKnown)
{
    return accountKnown && !settings.boolean(welcomedKey, false);
}

WelcomeSheet *WelcomeSheet::showIfNeeded(Settings &settings, bool accountKnown, QWidget *parent,
                                         std::function<void()> makePond)
{
    if (!shouldShow(settings, accountKnown))
        return nullptr;
    settings.setBoolean(welcomedKey, true);
    auto *sheet = new WelcomeSheet(std::move(makePond), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}
