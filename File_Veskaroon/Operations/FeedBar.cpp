#include "File_Veskaroon/Operations/FeedBar.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Operations/OperationColours.h"
#include "File_Veskaroon/Results/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QLabel *statusLabel(const QString &text, QWidget *parent)
{
    return Kit::label(text, TextStyle::body, Brand::Surface::softInk, parent, false, QFont::Medium);
}

} // namespace

FeedBar::FeedBar(Batch &batch, RunAction run, std::function<void()> openChat, QWidget *parent)
    : QWidget(parent), m_batch(&batch), m_runAction(std::move(run)), m_openChat(std::move(openChat))
{
    setObjectName(QStringLiteral("feedBar"));
    // The buttons go under the count when the column is narrow.
    auto *row = new WrapLayout(this, 6);

    m_idle = new QWidget(this);
    auto *idleRow = new QHBoxLayout(m_idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    m_count = statusLabel({}, m_idle);
    m_count->setObjectName(QStringLiteral("count"));
    m_clear = new QPushButton(QStringLiteral("Clear"), m_idle);
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    Kit::setTextOnly(m_clear, Brand::Surface::accent);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_batch)
            m_batch->clear();
    });
    idleRow->addWidget(m_count);
    idleRow->addWidget(m_clear);
    row->addWidget(m_idle);

    m_chewing = new QWidget(this);
    m_chewing->setObjectName(QStringLiteral("chewing"));
    auto *chewRow = new QHBoxLayout(m_chewing);
    chewRow->setContentsMargins(0, 0, 0, 0);
    chewRow->addWidget(new ChompingVesk(m_chewing));
    auto *texts = new QHBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(statusLabel(QStringLiteral("Chewing… "), m_chewing));
    m_timer = statusLabel({}, m_chewing);
    m_timer->setObjectName(QStringLiteral("timer"));
    QFont digits = m_timer->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamilies({QStringLiteral("monospace")});
    m_timer->setFont(digits);
    texts->addWidget(m_timer);
    chewRow->addLayout(texts);
    row->addWidget(m_chewing);


    m_chat = new CartoonButton(QStringLiteral("Chat"), {Brand::pink50, false}, this);
    m_chat->setObjectName(QStringLiteral("chat"));
    m_chat->setProperty("symbol", QStringLiteral("bubble.left.and.bubble.right.fill"));
    connect(m_chat, &QPushButton::clicked, this, [this] {
        if (m_openChat)
            m_openChat();
    });
    row->addTrailing(m_chat);

    m_run = new CartoonButton(QStringLiteral("Feed the Vesk!"), {Brand::yellow50, true}, this);
    m_run->setObjectName(QStringLiteral("feed"));
    m_run->setProperty("symbol", QStringLiteral("fork.knife"));
    connect(m_run, &QPushButton::clicked, this, [this] {
        if (m_batch && m_batch->canRun() && m_runAction)
            Async::detach(m_runAction());
    });
    row->addTrailing(m_run);

    m_ticker = new QTimer(this);
    m_ticker->setInterval(250);
    connect(m_ticker, &QTimer::timeout, this, &FeedBar::tick);

    for (auto signal : {&Batch::itemsChanged, &Batch::selectedChanged, &Batch::runningChanged, &Batch::startedAtChanged})
        connect(&batch, signal, this, &FeedBar::refresh);
    refresh();
}

void FeedBar::setOpenChat(std::function<void()> openChat)
{
    m_openChat = std::move(openChat);
    refresh();
}

QString FeedBar::countText(qsizetype files)
{
    return QString::number(files) + QStringLiteral(" file") + (files == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" in the pond");
}

QString FeedBar::elapsedText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 secs = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

void FeedBar::refresh()
{
    if (!m_batch)
        return;
    const bool chewing = m_batch->running() && m_batch->startedAt().has_value();
    m_chewing->setVisible(chewing);
    m_idle->setVisible(!chewing && !m_batch->items().empty());
    m_count->setText(countText(qsizetype(m_batch->items().size())));
    if (chewing) {
        tick();
        m_ticker->start();
    } else {
        m_ticker->stop();
    }

    // The chat documents are the items that hold extracted text.
    const bool hasText = std::any_of(m_batch->items().begin(), m_batch->items().end(),
                                     [](const BatchItem &item) { return item.extracted.has_value(); });
    const bool chatWasHidden = m_chat->isHidden();
    m_chat->setVisible(m_openChat && m_batch->selected().count(Operation::chat) > 0 && hasText);
    if (chatWasHidden && !m_chat->isHidden())
        Motion::popIn(m_chat);
    m_run->setEnabled(m_batch->canRun());
}

void FeedBar::tick()
{
    if (!m_batch || !m_batch->startedAt())
        return;
    m_timer->setText(elapsedText(m_batch->startedAt()->secsTo(QDateTime::currentDateTime())));
}
