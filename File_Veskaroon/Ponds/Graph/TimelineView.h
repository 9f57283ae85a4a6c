#pragma once

// The Timeline tab: every dated mention of a pond's documents, grouped by month (oldest first),
// each with its day, the other things its passage names and where it comes from. A double click
// on an entry opens its document. Reads the store when built and on `reload` (off the main thread
// while the pond is being written) and builds its rows a page at a time as the user scrolls down.

#include "File_Veskaroon/Ponds/Screen/PondTab.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/GraphRecords.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PondStore;
class QScrollArea;
class QVBoxLayout;

// One entry of the timeline; a double click asks for its document.
class TimelineRow : public QFrame {
    Q_OBJECT
public:
    explicit TimelineRow(const TimelineEvent &event, QWidget *parent = nullptr);
    const TimelineEvent &event() const { return m_event; }

    // Whether the date as written names its day; a date known only to the month does not.
    static bool namesDay(const TimelineEvent &event);
    // The disc: the day of the month ("05"), or the month's short name for a date without a day.
    static QString discText(const TimelineEvent &event);
    // The first line: up to four of the other names joined with ", ", else the date as written.
    static QString headline(const TimelineEvent &event);
    // The second line: the date as written, " · " and the document's title.
    static QString detailLine(const TimelineEvent &event);

signals:
    void activated();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TimelineEvent m_event;
};

class TimelineView : public QWidget, public GraphFollower {
    Q_OBJECT
public:
    static constexpr int eventLimit = 500;
    // Rows built at a time: the first page when the view opens (a little more than a window's height,
    // so that it paints at once), the next as the user nears the end.
    static constexpr int pageSize = 20;

    // `store` is the pond's open store, or null when it could not be opened. `busy` tells whether
    // the pond is being written now (unset: never busy).
    explicit TimelineView(std::shared_ptr<PondStore> store, QWidget *parent = nullptr, std::function<bool()> busy = {});

    void reload();
    // Reads again and shows at least as many rows as before, at the same scroll position.
    void followGraph() override;
    // Entries read, and entries built as rows so far.
    int eventCount() const { return int(m_events.size()); }
    int shownCount() const { return m_shown; }
    // Builds the next page of rows, if any are left.
    void showMore();

    // The store's dated passages with each day of a document once: the document's first passage
    // naming it (by passage id) stands for the others, and names beside it what any of them names.
    // The order is the first occurrence's.
    static std::vector<TimelineEvent> oncePerDocument(std::vector<TimelineEvent> events);

    // The header of a month key "YYYY-MM": the month's full name and the year in the user's
    // locale; any key that does not read as exactly a year and a month comes back unchanged.
    static QString monthLabel(const QString &key);

signals:
    void openDocument(const QString &path, const QString &title, std::optional<int> page, std::optional<QString> passage);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void present(std::vector<TimelineEvent> events, int atLeast, int scroll);
    void showUpTo(int count);
    // Builds pages while the rows built do not fill the view: with no scrolling, no next page.
    void fillView();

    std::shared_ptr<PondStore> m_store;
    std::function<bool()> m_busy;
    StoreRead<std::vector<TimelineEvent>> m_read{this};
    std::vector<TimelineEvent> m_events;
    int m_shown = 0;
    QString m_lastMonth;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
