#include "GraphTabsFixture.h"

#include "File_Veskaroon/Ponds/Graph/TimelineView.h"

#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

struct TimelineViewTest : GraphTabsFixture {
    // A diary of 130 passages, each naming another date of 2023, mapped.
    void addDiaryOf130Dates()
    {
        QStringList passages;
        for (int i = 0; i < 130; ++i)
            passages.push_back(QStringLiteral("Met on 2023-%1-%2.").arg(i / 28 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        const auto ids = addDocument("Diary", passages);
        for (std::size_t i = 0; i < ids.size(); ++i)
            found(ids[i], {{passages[int(i)].mid(7, 10), "Date"}});
        mapAll();
    }
};

QStringList monthHeaders(TimelineView &view)
{
    QStringList out;
    for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("monthHeader")))
        out << label->property("monthKey").toString();
    return out;
}

TEST_F(TimelineViewTest, AnEmptyPondOrNoStoreShowsNoDatesYet)
{
    const auto p = addDocument("Doc", {"Nothing dated here."});
    found(p[0], {{"Ann", "Person"}});
    mapAll();
    TimelineView empty(store);
    TimelineView none(nullptr);
    EXPECT_EQ(emptyTitle(&empty), "No dates yet");
    EXPECT_EQ(emptyTitle(&none), "No dates yet");
    EXPECT_TRUE(empty.findChildren<TimelineRow *>().isEmpty());
}

TEST_F(TimelineViewTest, MonthsRunOldestFirstAndEachRowSaysWhatItsPassageIsAbout)
{
    const auto beta = addDocument("Beta", {"On 2024-03-05 Ann and Bob met.", "Plans for 2024-01-20.",
                                           "2024-03-05 names Ann, Bob, Cleo, Dan, Eve and Fay."});
    const auto alpha = addDocument("Alpha", {"Also on 2024-03-05."});
    found(beta[0], {{"2024-03-05", "Date"}, {"Bob", "Person"}, {"Ann", "Person"}});
    found(beta[1], {{"2024-01-20", "Date"}});
    found(beta[2], {{"2024-03-05", "Date"}, {"Fay", "Person"}, {"Eve", "Person"}, {"Dan", "Person"},
                    {"Cleo", "Person"}, {"Bob", "Person"}, {"Ann", "Person"}});
    found(alpha[0], {{"2024-03-05", "Date"}});
    mapAll();

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TimelineView view(store);
    EXPECT_EQ(monthHeaders(view), (QStringList{"2024-01", "2024-03"}));
    QStringList headers;
    for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("monthHeader")))
        headers << label->text();
    EXPECT_EQ(headers, (QStringList{"January 2024", "March 2024"}));

    const auto rows = view.findChildren<TimelineRow *>();
    ASSERT_EQ(rows.size(), 3);
    QStringList lines;
    for (TimelineRow *row : rows)
        lines << row->findChild<QLabel *>(QStringLiteral("dayDisc"))->text() + " | " +
                     row->findChild<QLabel *>(QStringLiteral("headline"))->text() + " | " +
                     row->findChild<QLabel *>(QStringLiteral("detailLine"))->text();
    // One day's events run by document title, each document's day once (Beta names 2024-03-05 in
    // two passages: one row says what both name); without other names the date stands on both lines.
    EXPECT_EQ(lines, (QStringList{
                         "20 | 2024-01-20 | 2024-01-20 · Beta",
                         "05 | 2024-03-05 | 2024-03-05 · Alpha",
                         "05 | Ann, Bob, Cleo, Dan | 2024-03-05 · Beta",
                     }))
        << lines.join('\n').toStdString();

    // A single click opens nothing; a double click opens the document without a page or passage.
    QSignalSpy opened(&view, &TimelineView::openDocument);
    QTest::mouseClick(rows[2], Qt::LeftButton);
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseDClick(rows[2], Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), "/pond/Beta.txt");
    EXPECT_EQ(opened[0][1].toString(), "Beta");
    EXPECT_EQ(opened[0][2].value<std::optional<int>>(), std::nullopt);
    EXPECT_EQ(opened[0][3].value<std::optional<QString>>(), std::nullopt);
    QLocale::setDefault(QLocale::system());
}

// The store's rows are per passage; the tab's are per document and day, the first passage
// standing for the others with every name they give.
TEST(TimelineOnceTest, EachDayOfADocumentIsListedOnce)
{
    const auto event = [](const char *day, qint64 chunk, const char *path, QStringList with) {
        return TimelineEvent{day, QString::fromLatin1(day), chunk, QFileInfo(path).baseName(), path, std::move(with)};
    };
    const std::vector<TimelineEvent> once = TimelineView::oncePerDocument({
        event("2024-03-05", 12, "/p/Beta.txt", {"Bob"}),
        event("2024-03-05", 9, "/p/Beta.txt", {"Ann", "Cleo"}),
        event("2024-03-05", 30, "/p/Gamma.txt", {}),
        event("2024-03-05", 14, "/p/Beta.txt", {"Ann"}),
        event("2024-04-01", 12, "/p/Beta.txt", {}),
    });
    ASSERT_EQ(once.size(), 3u);
    EXPECT_EQ(once[0].path, "/p/Beta.txt");
    EXPECT_EQ(once[0].chunkId, 9);
    EXPECT_EQ(once[0].with, (QStringList{"Ann", "Bob", "Cleo"}));
    EXPECT_EQ(once[1].path, "/p/Gamma.txt");
    EXPECT_EQ(once[2].day, "2024-04-01");
}

TEST(MonthLabelTest, AYearAndAMonthMakeTheHeaderAnythingElseStaysAsItIs)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<std::pair<QString, QString>> cases = {
        {"2024-03", "March 2024"},
        {"2024-x-12", "December 2024"}, // pieces that are not numbers are dropped
        {"+2024-+01", "January 2024"},
        {"2024-13", "January 2025"}, // the calendar carries the month over
        {"2024", "2024"},
        {"2024-03-05", "2024-03-05"},
        {"abcd-ef", "abcd-ef"},
        {"", ""},
        {"99999999999999999999-01", "99999999999999999999-01"},
    };
    for (const auto &[key, label] : cases)
        EXPECT_EQ(TimelineView::monthLabel(key), label) << key.toStdString();
    QLocale::setDefault(QLocale::system());
}

TEST_F(TimelineViewTest, ADateKnownOnlyToTheMonthShowsTheMonthNotADayOne)
{
    struct Case {
        const char *label;
        const char *day;
        bool namesDay;
    };
    const std::vector<Case> cases{
        {"5 March 2024", "2024-03-05", true},
        {"March 2024", "2024-03-01", false},
        {"03/2024", "2024-03-01", false},
        {"1 March 2024", "2024-03-01", true},
        {"March 1st, 2024", "2024-03-01", true},
        {"2024-03-01", "2024-03-01", true},
        {"2024-01", "2024-01-01", false},
        {"2024-01-01", "2024-01-01", true},
        {"January 2024", "2024-01-01", false},
        {"January 1, 2024", "2024-01-01", true},
    };
    for (const Case &c : cases) {
        TimelineEvent event;
        event.day = c.day;
        event.label = c.label;
        EXPECT_EQ(TimelineRow::namesDay(event), c.namesDay) << c.label;
        const int month = event.day.mid(5, 2).toInt();
        EXPECT_EQ(TimelineRow::discText(event), c.namesDay ? event.day.right(2) : QLocale().monthName(month, QLocale::ShortFormat))
            << c.label;
    }

    // The row's disc shows it.
    TimelineEvent month;
    month.day = "2024-03-01";
    month.label = "March 2024";
    month.title = "Diary";
    TimelineRow row(month);
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("dayDisc"))->text(), QLocale().monthName(3, QLocale::ShortFormat));
}

// Every month's name fits inside its disc's outline, and the texts beside day and month discs
// start at one edge.
TEST(TimelineRowTest, AMonthsNameFitsItsDiscAndTheTextsLineUp)
{
    std::vector<TimelineEvent> events;
    for (int month = 1; month <= 12; ++month) {
        TimelineEvent event;
        event.day = QStringLiteral("2024-%1-01").arg(month, 2, 10, QLatin1Char('0'));
        event.label = QLocale().monthName(month) + QStringLiteral(" 2024");
        event.title = QStringLiteral("Diary");
        events.push_back(event);
    }
    TimelineEvent day;
    day.day = QStringLiteral("2024-11-23");
    day.label = QStringLiteral("23 November 2024");
    day.title = QStringLiteral("Diary");
    events.push_back(day);

    std::optional<int> textEdge;
    for (const TimelineEvent &event : events) {
        TimelineRow row(event);
        row.resize(600, 60);
        row.show();
        QCoreApplication::processEvents();
        auto *disc = row.findChild<QLabel *>(QStringLiteral("dayDisc"));
        ASSERT_TRUE(disc);
        // The name keeps clear of the outline and of the disc's round ends.
        const int outline = 2, clearance = 6;
        EXPECT_LE(QFontMetrics(disc->font()).horizontalAdvance(disc->text()) + 2 * (outline + clearance), disc->width())
            << disc->text().toStdString();
        EXPECT_GE(disc->width(), disc->height()) << "a disc is never narrower than round";
        const int edge = row.findChild<QLabel *>(QStringLiteral("headline"))->x();
        EXPECT_EQ(edge, textEdge.value_or(edge)) << event.day.toStdString();
        textEdge = edge;
    }
}

} // namespace

namespace {

// A long timeline opens with one page of rows and builds the next as the user scrolls; a busy pond
// is read off the main thread; following the graph keeps what the user had in view.
TEST_F(TimelineViewTest, LongTimelinesOpenAPageAtATimeAndFollowTheGraphInPlace)
{
    constexpr int timelinePatience = 20000;
    addDiaryOf130Dates();

    TimelineView view(store);
    view.resize(800, 600);
    view.show();
    EXPECT_EQ(view.eventCount(), 130);
    EXPECT_EQ(view.findChildren<TimelineRow *>().size(), TimelineView::pageSize);
    view.showMore();
    EXPECT_EQ(view.findChildren<TimelineRow *>().size(), 2 * TimelineView::pageSize);

    // Following the graph reads again and keeps every row that was built.
    view.followGraph();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownCount() == 2 * TimelineView::pageSize; }, timelinePatience));

    // While the pond is written the first read comes later, from the worker pool.
    TimelineView busy(store, nullptr, [] { return true; });
    EXPECT_EQ(busy.eventCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.eventCount() == 130; }, timelinePatience));
    EXPECT_EQ(busy.findChildren<TimelineRow *>().size(), TimelineView::pageSize);
}

// A view taller than a page of rows builds pages until it can scroll, so the user can reach them.
TEST_F(TimelineViewTest, AViewTallerThanAPageFillsItself)
{
    addDiaryOf130Dates();

    TimelineView view(store);
    view.resize(800, 600);
    view.show();
    QTest::qWait(50);
    const int shortView = view.shownCount();
    view.resize(800, 4000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownCount() > shortView; }, 20000));
    auto *scroll = view.findChild<QScrollArea *>("timeline");
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0 || view.shownCount() == 130; }, 20000));
}

// A read the store fails (here: its graph tables gone) shows "No dates yet", on the main thread and
// from the worker pool alike, also where rows were shown before.
TEST_F(TimelineViewTest, AFailedReadShowsNoDatesYetInsteadOfABlankOrOldRows)
{
    addDiaryOf130Dates();
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "read on the worker pool" : "read at once");
        TimelineView shown(store, nullptr, [busy] { return busy; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.eventCount() == 130; }, 20000));
        breakGraph();
        TimelineView fresh(store, nullptr, [busy] { return busy; });
        shown.reload();
        EXPECT_TRUE(QTest::qWaitFor([&] { return emptyTitle(&fresh) == "No dates yet"; }, 20000)) << "a blank tab";
        EXPECT_TRUE(QTest::qWaitFor([&] { return emptyTitle(&shown) == "No dates yet"; }, 20000)) << "old rows kept";
        EXPECT_TRUE(shown.findChildren<TimelineRow *>().isEmpty());
        mendGraph();
    }
}

} // namespace
