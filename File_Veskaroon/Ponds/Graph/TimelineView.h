#pragma once

// The Timeline tab: every dated mention of a pond's documents, grouped by month (oldest first),
// each with its day, the other things its passage names and where it comes from. A double click
// on an entry opens its document. Reads the store when built and on `reload`; keeps no copy.

#include "VeskGraph/GraphRecords.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class PondStore;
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

class TimelineView : public QWidget {
    Q_OBJECT
public:
    static constexpr int eventLimit = 500;

    // `store` is the pond's open store, or null when it could not be opened.
    explicit TimelineView(std::shared_ptr<PondStore> store, QWidget *parent = nullptr);

    void reload();

    // The header of a month key "YYYY-MM": the month's full name and the year in the user's
    // locale; any key that does not read as exactly a year and a month comes back unchanged.
    static QString monthLabel(const QString &key);

signals:
    void openDocument(const QString &path, const QString &title, std::optional<int> page, std::optional<QString> passage);

private:
    std::shared_ptr<PondStore> m_store;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};
