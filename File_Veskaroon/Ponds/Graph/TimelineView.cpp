#include "File_Veskaroon/Ponds/Graph/TimelineView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "VeskGraph/PondStore.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>

TimelineRow::TimelineRow(const TimelineEvent &event, QWidget *parent) : QFrame(parent), m_event(event)
{
    setObjectName(QStringLiteral("timelineRow"));
    setProperty("eventId", event.identity());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(12);

    const bool wholeMonth = !namesDay(event);
    QLabel *disc = Kit::label(discText(event), wholeMonth ? TextStyle::caption : TextStyle::heading, Brand::outline, this,
                              false, QFont::Bold);
    disc->setObjectName(QStringLiteral("dayDisc"));
    disc->setAlignment(Qt::AlignCenter);
    disc->setFixedSize(36, 36);
    Kit::setPanel(disc, Brand::water100, 18, 2);
    row->addWidget(disc, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel *first = Kit::label(headline(event), TextStyle::body, Kit::defaultInk(TextStyle::body), this, false, QFont::Medium);
    first->setObjectName(QStringLiteral("headline"));
    Kit::setInk(first, Brand::Surface::ink);
    first->setWordWrap(true);
    QLabel *second = Kit::label(detailLine(event), TextStyle::caption, Kit::defaultInk(TextStyle::caption), this, false, QFont::Normal);
    second->setObjectName(QStringLiteral("detailLine"));
    Kit::setInk(second, Brand::Surface::accent);
    second->setWordWrap(true);
    text->addWidget(first);
    text->addWidget(second);
    row->addLayout(text, 1);
}

bool TimelineRow::namesDay(const TimelineEvent &event)
{
    // The store keeps the first of the month for a date written without its day.
    if (!event.day.endsWith(QLatin1String("-01")))
        return true;
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    static const QRegularExpression letters(QStringLiteral("[^\\W\\d_]"));
    const int month = event.day.mid(5, 2).toInt();
    // With the month in figures, a January date needs a second 1 for its day ("2024-01-01").
    const int onesNeeded = month == 1 && !event.label.contains(letters) ? 2 : 1;
    int ones = 0;
    for (auto match = numbers.globalMatch(event.label); match.hasNext();) {
        const QString number = match.next().captured();
        if (number.size() <= 2 && number.toInt() == 1)
            ++ones;
    }
    return ones >= onesNeeded;
}

QString TimelineRow::discText(const TimelineEvent &event)
{
    if (namesDay(event))
        return event.day.right(2);
    // Known only to the month: its short name, not a made-up first day.
    const int month = event.day.mid(5, 2).toInt();
    return month >= 1 && month <= 12 ? QLocale().monthName(month, QLocale::ShortFormat) : event.day.right(2);
}

QString TimelineRow::headline(const TimelineEvent &event)
{
    if (event.with.isEmpty())
        return event.label;
    return event.with.mid(0, 4).join(QLatin1String(", "));
}

QString TimelineRow::detailLine(const TimelineEvent &event)
{
    return event.label + QStringLiteral(" · ") + event.title;
}

void TimelineRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit activated();
}

TimelineView::TimelineView(std::shared_ptr<PondStore> store, QWidget *parent) : QWidget(parent), m_store(std::move(store))
{
    setObjectName(QStringLiteral("timelineView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    reload();
}

QString TimelineView::monthLabel(const QString &key)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    std::vector<qint64> numbers;
    for (const QString &piece : key.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (!wholeNumber.match(piece).hasMatch())
            continue;
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        if (!ok)
            return key; // too large for any calendar
        numbers.push_back(number);
    }
    if (numbers.size() != 2)
        return key;
    // The calendar carries a month outside 1…12 over into the neighbouring years.
    const qint64 months = numbers[0] * 12 + (numbers[1] - 1);
    const qint64 year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int month = int(months - year * 12) + 1;
    if (year < -9999 || year > 99999 || year == 0)
        return key;
    const QDate date(int(year), month, 1);
    if (!date.isValid())
        return key;
    return QLocale().standaloneMonthName(month, QLocale::LongFormat) + QLatin1Char(' ') + QString::number(year);
}

void TimelineView::reload()
{
    if (m_content) {
        retireWidget(m_content);
        m_content = nullptr;
    }
    std::vector<TimelineEvent> events;
    if (m_store) {
        try {
            events = m_store->timeline(eventLimit);
        } catch (...) {
        }
    }
    if (events.empty()) {
        m_content = graphEmptyState(QStringLiteral("calendar"), QStringLiteral("No dates yet"),
                                    QStringLiteral("Every date the documents mention shows up here, with what it's about."),
                                    this);
        m_layout->addWidget(m_content);
        return;
    }

    // Months by key, ascending; inside a month the store's order.
    std::map<QString, std::vector<const TimelineEvent *>> months;
    for (const TimelineEvent &event : events)
        months[event.day.left(7)].push_back(&event);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("timeline"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    auto *layout = new QVBoxLayout(column);
    layout->setAlignment(Qt::AlignTop);
    for (const auto &[key, monthEvents] : months) {
        QLabel *header = Kit::label(monthLabel(key), TextStyle::heading, Kit::defaultInk(TextStyle::heading), column, false, QFont::Bold);
        header->setObjectName(QStringLiteral("monthHeader"));
        header->setProperty("monthKey", key);
        Kit::setInk(header, Brand::Surface::softInk);
        layout->addWidget(header);
        for (const TimelineEvent *event : monthEvents) {
            auto *row = new TimelineRow(*event, column);
            const QString path = event->path;
            const QString title = event->title;
            connect(row, &TimelineRow::activated, this,
                    [this, path, title] { emit openDocument(path, title, std::nullopt, std::nullopt); });
            layout->addWidget(row);
        }
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    m_content = scroll;
    m_layout->addWidget(m_content);
}
