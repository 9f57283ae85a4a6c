/*
 * Reads the dates found in a pond's documents, merges those one document repeats on a day, and
 * shows them as rows under month headers. Each answer replaces the whole content: present sorts
 * the events by month, builds an empty scroll area and has showUpTo add rows a page at a time.
 * Later pages come from scrolling near the end, or from a deferred check when the rows don't yet
 * fill the view. m_shown marks how far m_events has been turned into rows, and m_lastMonth which
 * header was last written, so both must be reset together with the events.
 */
#include "File_Veskaroon/Ponds/Graph/TimelineView.h"

#include "VeskGraph/GraphRows.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "VeskGraph/PondStore.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// Side and outline of the disc in pixels. The outline also counts in the width kept around the
// text.
constexpr int timelineDiscSide = 36;
constexpr int timelineDiscOutline = 2;

} // namespace

// Lays out one event: a disc with the day or the month, and beside it the headline over the line
// with the label and the title. The texts are fixed here, so a changed event needs a new row.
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
    // A day fits a round disc; a month's name widens it into a pill. Every row keeps the room of
    // the widest month, so the texts beside the discs line up.
    const auto discWidthFor = [](const QFontMetrics &metrics, const QString &text) {
        // Adds 2 + 6 on each side of the text and never goes below 36. A day 14 wide needs 30 and
        // gets 36, a circle; a month 30 wide gets 46.
        return std::max(timelineDiscSide, metrics.horizontalAdvance(text) + 2 * (timelineDiscOutline + 6));
    };
    const QFontMetrics monthMetrics(Kit::font(TextStyle::caption, QFont::Bold));
    int slot = timelineDiscSide;
    for (int month = 1; month <= 12; ++month)
        slot = std::max(slot, discWidthFor(monthMetrics, QLocale().monthName(month, QLocale::ShortFormat)));
    const int discWidth = discWidthFor(QFontMetrics(disc->font()), disc->text());
    disc->setFixedSize(discWidth, timelineDiscSide);
    Kit::setPanel(disc, Brand::water100, timelineDiscSide / 2, timelineDiscOutline);
    row->addWidget(disc, 0, Qt::AlignTop);
    // Makes up the difference to the widest month: with a slot of 46, a disc of 36 is followed by
    // 10 more. A disc as wide as the slot or wider gets none.
    if (slot > discWidth)
        row->addSpacing(slot - discWidth);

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

// Tells a real first of the month from a filled-in one by looking for a 1 in the label as written.
// For "2024-05-01", the label "1 May 2024" names the day and "May 2024" does not. Any other day
// counts as named without a look at the label.
bool TimelineRow::namesDay(const TimelineEvent &event)
{
    // The store keeps the first of the month for a date written without its day.
    if (!event.day.endsWith(QLatin1String("-01")))
        return true;
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    // Matches one letter of any script: a word character that is neither a digit nor an
    // underscore.
    static const QRegularExpression letters(QStringLiteral("[^\\W\\d_]"));
    const int month = event.day.mid(5, 2).toInt();
    // With the month in figures, a January date needs a second 1 for its day ("2024-01-01").
    const int onesNeeded = month == 1 && !event.label.contains(letters) ? 2 : 1;
    int ones = 0;
    for (auto match = numbers.globalMatch(event.label); match.hasNext();) {
        const QString number = match.next().captured();
        // Numbers of more than two digits are passed over as years; "1" and "01" both count.
        if (number.size() <= 2 && number.toInt() == 1)
            ++ones;
    }
    return ones >= onesNeeded;
}

// For "2024-05-01" written as "May 2024" this gives the locale's short name for May. A month
// outside 1 to 12 has no name, so the last two characters of the day are shown instead.
QString TimelineRow::discText(const TimelineEvent &event)
{
    if (namesDay(event))
        return event.day.right(2);
    // Known only to the month: its short name, not a made-up first day.
    const int month = event.day.mid(5, 2).toInt();
    return month >= 1 && month <= 12 ? QLocale().monthName(month, QLocale::ShortFormat) : event.day.right(2);
}

// Names at most the first four things the date is mentioned with. Without any, the label stands
// in, so the headline isn't blank just because nothing goes with the date.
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

TimelineView::TimelineView(std::shared_ptr<PondStore> store, QWidget *parent, std::function<bool()> busy)
    : QWidget(parent), m_store(std::move(store)), m_busy(std::move(busy))
{
    setObjectName(QStringLiteral("timelineView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    reload();
}

// Turns a key such as "2024-05" into the locale's month name and the year. A key that doesn't give
// exactly two whole numbers, or no valid month, comes back unchanged, so a header still has a
// text.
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
    // Rounds down for negative counts too, where plain division would round towards zero. For -1
    // this gives year -1 and month 12 and keeps the month within 1 to 12.
    const qint64 year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int month = int(months - year * 12) + 1;
    // QDate has no year 0, and the bounds keep the year small enough for the int conversion below.
    if (year < -9999 || year > 99999 || year == 0)
        return key;
    const QDate date(int(year), month, 1);
    if (!date.isValid())
        return key;
    return QLocale().standaloneMonthName(month, QLocale::LongFormat) + QLatin1Char(' ') + QString::number(year);
}

namespace {

// A read that fails shows the empty timeline: left unanswered, the tab would stay blank or keep
// dates the store no longer gives.
std::vector<TimelineEvent> readTimeline(PondStore &store)
{
    try {
        // The store gives a date once per passage: more are read than are shown, so that a date
        // many passages repeat does not crowd others out.
        std::vector<TimelineEvent> events = TimelineView::oncePerDocument(store.timeline(4 * TimelineView::eventLimit));
        // The cut comes after the merging, so the limit counts rows and not passages.
        if (events.size() > std::size_t(TimelineView::eventLimit))
            events.resize(std::size_t(TimelineView::eventLimit));
        return events;
    } catch (...) {
        return {};
    }
}

} // namespace

// Keeps the order in which each pair of day and path first appears. If passages 7 and 3 of one
// document name the same day, in that order, the row stays in passage 7's place but takes the id
// and label of passage 3, and the things named beside both.
std::vector<TimelineEvent> TimelineView::oncePerDocument(std::vector<TimelineEvent> events)
{
    std::vector<TimelineEvent> once;
    std::map<std::pair<QString, QString>, std::size_t> kept; // (day, path) → its place in `once`
    for (TimelineEvent &event : events) {
        // try_emplace leaves an existing entry alone, so the index still points at the first row.
        // An index is kept rather than a pointer because `once` may move its rows as it grows. The
        // key copies day and path before the event is moved from.
        const auto [at, fresh] = kept.try_emplace(std::make_pair(event.day, event.path), once.size());
        if (fresh) {
            once.push_back(std::move(event));
            continue;
        }
        // The row stands for the document's first passage naming the day, and says everything
        // the passages name beside it.
        TimelineEvent &row = once[at->second];
        if (event.chunkId < row.chunkId) {
            row.chunkId = event.chunkId;
            row.label = event.label;
        }
        // A row that is merged has its names sorted and without repeats; one that never merges
        // keeps them as the store gave them.
        row.with = GraphRows::uniqueSorted(row.with + event.with);
    }
    return once;
}

// Starts again from the top with the first page, unlike followGraph, which keeps the place.
void TimelineView::reload()
{
    if (!m_store) {
        present({}, 0, 0);
        return;
    }
    const std::shared_ptr<PondStore> store = m_store;
    m_read.request(m_busy && m_busy(), [store] { return readTimeline(*store); },
                   [this](std::vector<TimelineEvent> events) { present(std::move(events), 0, 0); });
}

// Without a store nothing can have changed, so what is shown stays.
void TimelineView::followGraph()
{
    if (!m_store)
        return;
    const std::shared_ptr<PondStore> store = m_store;
    m_read.request(m_busy && m_busy(), [store] { return readTimeline(*store); },
                   [this](std::vector<TimelineEvent> events) {
                       // Read when the answer arrives and not when it was requested, since the
                       // user may have scrolled in between. As many rows as were built before are
                       // built again, or the old position could lie beyond the end.
                       const int scroll = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
                       present(std::move(events), m_shown, scroll);
                   });
}

// Replaces everything shown. `atLeast` is the number of rows to build at once, if more than a
// page, and `scroll` the position to return to. The caller's m_shown arrives as a copy, so
// resetting the member below doesn't lose it.
void TimelineView::present(std::vector<TimelineEvent> events, int atLeast, int scroll)
{
    if (m_content) {
        // The scroll area and the rows' layout go with the content, so their pointers are cleared
        // too; showUpTo and fillView test them before use.
        retireWidget(m_content);
        m_content = nullptr;
        m_scroll = nullptr;
        m_rows = nullptr;
    }
    m_events = std::move(events);
    m_shown = 0;
    m_lastMonth.clear();
    if (m_events.empty()) {
        m_content = graphEmptyState(QStringLiteral("calendar"), QStringLiteral("No dates yet"),
                                    QStringLiteral("Every date the documents mention shows up here, with what it's about."),
                                    this);
        m_layout->addWidget(m_content);
        return;
    }

    // Months ascending; inside a month the store's order.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const TimelineEvent &a, const TimelineEvent &b) { return a.day.left(7) < b.day.left(7); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("timeline"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(column);
    m_rows->setAlignment(Qt::AlignTop);
    // The stretch stays the last item of the layout, and rows and headers are inserted in front of
    // it.
    m_rows->addStretch(1);
    m_scroll->setWidget(column);
    m_content = m_scroll;
    m_layout->addWidget(m_content);
    // Near the end of what is built, the next page is built.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // With a maximum of 3000 and a viewport 600 high, the next page is built from 2400 on, one
        // screen before the end.
        if (m_scroll && value >= m_scroll->verticalScrollBar()->maximum() - m_scroll->viewport()->height())
            showMore();
    });
    showUpTo(std::max(pageSize, atLeast));
    if (scroll > 0) {
        // Gives the column its full height now. Before a layout the scroll bar has no range yet
        // and would clamp the value to 0.
        column->adjustSize();
        m_scroll->verticalScrollBar()->setValue(scroll);
    }
}

void TimelineView::showMore()
{
    showUpTo(m_shown + pageSize);
}

// Continues from m_shown, so rows already built are not touched, and a count beyond the events
// stops at the last one. Sorted events keep a month together, and m_lastMonth lasts from page to
// page, so a month split over two pages gets one header.
void TimelineView::showUpTo(int count)
{
    if (!m_rows)
        return;
    QWidget *column = m_scroll->widget();
    const int end = std::min<int>(count, int(m_events.size()));
    for (; m_shown < end; ++m_shown) {
        const TimelineEvent &event = m_events[std::size_t(m_shown)];
        const QString key = event.day.left(7);
        // Before the stretch that keeps the rows at the top.
        const int at = m_rows->count() - 1;
        if (key != m_lastMonth) {
            m_lastMonth = key;
            QLabel *header = Kit::label(monthLabel(key), TextStyle::heading, Kit::defaultInk(TextStyle::heading), column, false,
                                        QFont::Bold);
            header->setObjectName(QStringLiteral("monthHeader"));
            header->setProperty("monthKey", key);
            Kit::setInk(header, Brand::Surface::softInk);
            m_rows->insertWidget(at, header);
        }
        auto *row = new TimelineRow(event, column);
        // Copied for the lambda, because `event` refers into m_events, which the next answer
        // replaces.
        const QString path = event.path;
        const QString title = event.title;
        connect(row, &TimelineRow::activated, this,
                [this, path, title] { emit openDocument(path, title, std::nullopt, std::nullopt); });
        // Counted anew, since a header may just have been inserted. With only the stretch there,
        // the header goes to 0 and the row to 1.
        m_rows->insertWidget(m_rows->count() - 1, row);
    }
    if (m_shown < int(m_events.size()))
        QTimer::singleShot(0, this, &TimelineView::fillView); // once the rows are laid out
}

// While all built rows fit, the scroll bar has no range and can't ask for more by moving. Each
// page added here schedules this check again, until the rows overflow the view or the events run
// out. A hidden view adds nothing.
void TimelineView::fillView()
{
    if (m_scroll && m_scroll->isVisible() && m_scroll->verticalScrollBar()->maximum() <= 0 && m_shown < int(m_events.size()))
        showMore();
}

void TimelineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A taller view may now hold all the built rows. The check waits a turn of the event loop, so
    // that the scroll area has its new size.
    QTimer::singleShot(0, this, &TimelineView::fillView);
}
