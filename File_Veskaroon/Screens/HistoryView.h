#pragma once

// The run history screen: one row per processed file, newest first, with the time of the run,
// what was done and what failed, and the state of the file's share link. Rows are made a page at
// a time, the next page when the list is scrolled to its end, so a history of any length opens at
// once. Every change goes to the History, or for a link to the service.

#include "File_Veskaroon/Screens/RevealFiles.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <memory>

class History;
struct HistoryEntry;
class VeskService;
class EmptyStateView;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
class QTreeWidget;

class HistoryView : public QWidget {
    Q_OBJECT
public:
    // `history` and `service` are the root model's; `reveal` shows output files in the file
    // manager (the desktop's by default).
    HistoryView(History &history, std::shared_ptr<VeskService> service, RevealFiles reveal = revealFiles,
                QWidget *parent = nullptr);

    // The columns of the table, in order.
    enum Column { fileColumn, whenColumn, didColumn, linkColumn };
    // How many rows are made at a time.
    static constexpr int rowsPerPage = 100;

    QToolBar *toolBar() const { return m_toolBar; }
    QAction *clearAction() const { return m_clear; }
    QTreeWidget *table() const { return m_table; }
    EmptyStateView *emptyState() const { return m_empty; }
    // What shows while the history file is still being read (a long one takes seconds).
    EmptyStateView *readingState() const { return m_reading; }
    // Whether the table (rather than the empty state) is showing.
    bool showsTable() const;

    // The menu of a right-click on the rows with `ids` (empty outside the rows): "Show Outputs in
    // Files" and "Remove from History". The caller owns the menu.
    QMenu *rowMenu(const QSet<QUuid> &ids);
    // The output files of the entries with `ids` that still exist, in history order.
    QList<QUrl> existingOutputs(const QSet<QUuid> &ids) const;
    // Sinks the link of the entry with `id`: revokes it on the service and marks it revoked
    // whatever the service answers. The work goes on when the screen goes away.
    void sink(const QUuid &id);

    // The sentence above the list while runs that could not be read are kept in `file`; nothing
    // without such a file.
    static QString unreadText(const QString &file);
    // The sentence while the oldest runs were moved to `file` to keep the history quick to read.
    static QString olderText(const QString &file);
    // The line above the list: why the last save failed, where unread and older runs are kept.
    QLabel *unreadNote() const { return m_unread; }
    // The time of a run as the "When" column writes it.
    static QString whenText(const QDateTime &date);
    // The operations as the "Did" column lists them ("Extract, Chunk and Summarise").
    static QString didText(const HistoryEntry &entry);
    // " · N failed", or nothing when nothing failed.
    static QString failedText(const HistoryEntry &entry);

private:
    void rebuild();
    void showNotes();
    // Makes the rows of the entries up to `count` (at most all of them).
    void showRows(int count);
    // The next page once the list is scrolled to its end.
    void followScroll();
    QWidget *didCell(const HistoryEntry &entry);
    QWidget *linkCell(const HistoryEntry &entry);
    void showMenuAt(const QPoint &pos);

    EmptyStateView *m_reading = nullptr;
    QPointer<History> m_history;
    std::shared_ptr<VeskService> m_service;
    RevealFiles m_reveal;
    QToolBar *m_toolBar = nullptr;
    QAction *m_clear = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_unread = nullptr;
    EmptyStateView *m_empty = nullptr;
    QTreeWidget *m_table = nullptr;
    int m_shown = 0;
};
