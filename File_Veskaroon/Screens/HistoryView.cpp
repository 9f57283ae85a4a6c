#include "File_Veskaroon/Screens/HistoryView.h"
#include "Base/Text.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "VeskCore/History.h"
#include "VeskCore/VeskService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const int uuidRole = Qt::UserRole + 1;
// Every row is as tall: the list never asks a row's cells how tall they would be.
constexpr int rowHeight = 30;

// Revokes on the service, then marks the entry revoked in any case: a link the user sank must not
// show as live again, even when the service could not be reached.
QCoro::Task<void> sinkLink(std::shared_ptr<VeskService> service, QPointer<History> history, QUuid id, QString documentId,
                           QString shareId)
{
    try {
        co_await service->revokeShare(std::move(documentId), std::move(shareId));
    } catch (...) {
        // The outcome is not reported; the entry is marked below either way.
    }
    if (history)
        history->markRevoked(id);
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

HistoryView::HistoryView(History &history, std::shared_ptr<VeskService> service, RevealFiles reveal, QWidget *parent)
    : QWidget(parent), m_history(&history), m_service(std::move(service)), m_reveal(std::move(reveal))
{
    setWindowTitle(QStringLiteral("History"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_toolBar = new QToolBar(this);
    m_clear = m_toolBar->addAction(symbolIcon(QStringLiteral("trash")), QStringLiteral("Clear History"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_clear, &QAction::triggered, this, [this] {
        if (m_history)
            m_history->clear();
    });
    layout->addWidget(m_toolBar);

    m_unread = Kit::label(QString(), TextStyle::body, this, true);
    m_unread->setObjectName(QStringLiteral("unreadRunsNote"));
    m_unread->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_unread->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_unread);

    m_stack = new QStackedWidget(this);
    m_empty = new EmptyStateView(QStringLiteral("Nothing yet"), QStringLiteral("clock"),
                                 QStringLiteral("Files the vesk chews show up here, with their redacted copies and live links."),
                                 m_stack);
    m_reading = new EmptyStateView(QStringLiteral("Reading the history\u2026"), QStringLiteral("clock"),
                                   QStringLiteral("The vesk is reading your past runs; they show up here in a moment."),
                                   m_stack);
    m_reading->setObjectName(QStringLiteral("historyReading"));
    m_table = new QTreeWidget(m_stack);
    m_table->setColumnCount(4);
    m_table->setHeaderLabels({QStringLiteral("File"), QStringLiteral("When"), QStringLiteral("Did"), QStringLiteral("Link")});
    m_table->setRootIsDecorated(false);
    // One height for every row (the cells' buttons stand in it): the list lays itself out
    // without asking each row's cell widgets for their size, which made each page of rows take
    // longer than the one before.
    m_table->setUniformRowHeights(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    Kit::followItemInks(m_table);
    QHeaderView *header = m_table->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(fileColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(whenColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(didColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(linkColumn, QHeaderView::Fixed);
    header->resizeSection(whenColumn, 150);
    header->resizeSection(linkColumn, 110);
    connect(m_table, &QWidget::customContextMenuRequested, this, &HistoryView::showMenuAt);
    // Queued: the rows are made after the scroll that asked for them, not inside it.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryView::followScroll, Qt::QueuedConnection);
    connect(m_table->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryView::followScroll, Qt::QueuedConnection);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_reading);
    m_stack->addWidget(m_table);
    layout->addWidget(m_stack, 1);

    connect(&history, &History::entriesChanged, this, &HistoryView::rebuild);
    connect(&history, &History::unreadRunsFileChanged, this, &HistoryView::rebuild);
    connect(&history, &History::olderRunsFileChanged, this, &HistoryView::showNotes);
    connect(&history, &History::saveErrorChanged, this, &HistoryView::showNotes);
    connect(Brand::notifier(), &BrandNotifier::changed, this, &HistoryView::rebuild);
    rebuild();
}

QString HistoryView::olderText(const QString &file)
{
    if (file.isEmpty())
        return {};
    return QStringLiteral("The oldest runs were moved to \u201c%1\u201d, so the history stays quick to read.")
        .arg(QDir::toNativeSeparators(file));
}

void HistoryView::showNotes()
{
    QStringList notes;
    if (m_history) {
        for (const QString &note : {m_history->saveError(), unreadText(m_history->unreadRunsFile()),
                                    olderText(m_history->olderRunsFile())}) {
            if (!note.isEmpty())
                notes << note;
        }
    }
    m_unread->setText(notes.join(QLatin1Char(' ')));
    m_unread->setVisible(!notes.isEmpty());
}

QString HistoryView::unreadText(const QString &file)
{
    if (file.isEmpty())
        return {};
    return QStringLiteral("Some past runs couldn\u2019t be read, so they aren\u2019t listed; they\u2019re kept in \u201c%1\u201d.")
        .arg(QDir::toNativeSeparators(file));
}

bool HistoryView::showsTable() const
{
    return m_stack->currentWidget() == m_table;
}

QString HistoryView::whenText(const QDateTime &date)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    // The locale's short time without seconds.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(local.time(), timeFormat.trimmed());
}

QString HistoryView::didText(const HistoryEntry &entry)
{
    QStringList titles;
    for (Operation op : entry.operations)
        titles << op.title();
    return Text::andList(titles);
}

QString HistoryView::failedText(const HistoryEntry &entry)
{
    if (entry.failed.empty())
        return {};
    return QStringLiteral(" · %1 failed").arg(entry.failed.size());
}

QWidget *HistoryView::didCell(const HistoryEntry &entry)
{
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    // Cut at the end with an ellipsis when the column is narrow; the whole list is the tooltip.
    auto *done = new ElidedLabel(didText(entry), TextStyle::body, cell, Qt::ElideRight);
    done->setObjectName(QStringLiteral("did"));
    // The size of the table's other columns.
    done->setFont(m_table->font());
    done->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(done, 0, Qt::AlignVCenter);
    if (!entry.failed.empty()) {
        auto *failed = new QLabel(failedText(entry), cell);
        failed->setObjectName(QStringLiteral("failed"));
        Kit::setInk(failed, Brand::Surface::warning);
        row->addWidget(failed, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return cell;
}

QWidget *HistoryView::linkCell(const HistoryEntry &entry)
{
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    if (!entry.link) {
        // An empty cell.
    } else if (entry.hasLiveLink()) {
        auto *copy = new CopyButton(entry.link->url.toString(QUrl::FullyEncoded), cell);
        copy->setObjectName(QStringLiteral("copy"));
        copy->setFlat(true);
        // Narrow enough for the column: as wide as its longer title.
        copy->setFixedWidth(copy->fontMetrics().horizontalAdvance(QStringLiteral("Copied")) + 12);
        row->addWidget(copy, 0, Qt::AlignVCenter);
        auto *sinkButton = new QToolButton(cell);
        sinkButton->setText(QStringLiteral("Sink"));
        sinkButton->setObjectName(QStringLiteral("sink"));
        Kit::setInk(sinkButton, Brand::Surface::warning);
        const QUuid id = entry.id;
        // Queued: the sink may redraw the rows, and with them this button, before it returns.
        connect(sinkButton, &QToolButton::clicked, this, [this, id] { sink(id); }, Qt::QueuedConnection);
        row->addWidget(sinkButton, 0, Qt::AlignVCenter);
    } else {
        auto *state = secondaryLabel(entry.link->revoked ? QStringLiteral("Sunk") : QStringLiteral("Expired"), cell);
        state->setObjectName(QStringLiteral("state"));
        row->addWidget(state, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return cell;
}

void HistoryView::rebuild()
{
    // As many rows as were made before, and at least a page: a change keeps the list's extent.
    const int wanted = std::max(m_shown, rowsPerPage);
    m_table->clear();
    m_shown = 0;
    showNotes();
    const bool empty = !m_history || m_history->entries().empty();
    m_clear->setEnabled(!empty);
    // A history still being read is not said to be empty: it says it is reading.
    const bool known = !m_history || m_history->isRead();
    m_stack->setCurrentWidget(!known ? static_cast<QWidget *>(m_reading) : empty ? static_cast<QWidget *>(m_empty) : m_table);
    if (empty)
        return;
    showRows(wanted);
}

void HistoryView::showRows(int count)
{
    if (!m_history)
        return;
    const std::vector<HistoryEntry> &entries = m_history->entries();
    const int end = int(std::min<std::size_t>(std::size_t(std::max(count, 0)), entries.size()));
    if (m_shown >= end)
        return;
    // The page's rows join the list at once, then get their cells: a row added at a time lays the
    // list out again for each.
    QList<QTreeWidgetItem *> items;
    items.reserve(end - m_shown);
    for (int row = m_shown; row < end; ++row) {
        const HistoryEntry &entry = entries[std::size_t(row)];
        auto *item = new QTreeWidgetItem;
        item->setData(fileColumn, uuidRole, entry.id);
        item->setText(fileColumn, entry.filename);
        item->setToolTip(fileColumn, entry.filename);
        item->setText(whenColumn, whenText(entry.date));
        item->setData(whenColumn, Kit::itemInkRole, int(Brand::Surface::softInk));
        item->setSizeHint(fileColumn, QSize(0, rowHeight));
        items << item;
    }
    m_table->addTopLevelItems(items);
    for (QTreeWidgetItem *item : std::as_const(items)) {
        const HistoryEntry &entry = entries[std::size_t(m_shown++)];
        m_table->setItemWidget(item, didColumn, didCell(entry));
        m_table->setItemWidget(item, linkColumn, linkCell(entry));
    }
}

void HistoryView::followScroll()
{
    // A list not on screen has no end in sight: it would make every row.
    if (!m_table->isVisible() || m_shown == 0)
        return;
    // The last row made is in sight: the next page.
    const QRect last = m_table->visualItemRect(m_table->topLevelItem(m_shown - 1));
    if (last.isValid() && m_table->viewport()->rect().intersects(last))
        showRows(m_shown + rowsPerPage);
}

QList<QUrl> HistoryView::existingOutputs(const QSet<QUuid> &ids) const
{
    QList<QUrl> found;
    if (!m_history)
        return found;
    for (const HistoryEntry &entry : m_history->entries()) {
        if (!ids.contains(entry.id))
            continue;
        for (const QUrl &output : entry.outputs) {
            if (output.isLocalFile() && QFileInfo::exists(output.toLocalFile()))
                found << output;
        }
    }
    return found;
}

QMenu *HistoryView::rowMenu(const QSet<QUuid> &ids)
{
    auto *menu = new QMenu(this);
    const QList<QUrl> outputs = existingOutputs(ids);
    QAction *show = menu->addAction(QStringLiteral("Show Outputs in Files"));
    show->setEnabled(!outputs.isEmpty());
    connect(show, &QAction::triggered, this, [this, outputs] {
        if (m_reveal)
            m_reveal(outputs);
    });
    QAction *remove = menu->addAction(QStringLiteral("Remove from History"));
    connect(remove, &QAction::triggered, this, [this, ids] {
        for (const QUuid &id : ids) {
            if (m_history)
                m_history->remove(id);
        }
    });
    return menu;
}

void HistoryView::showMenuAt(const QPoint &pos)
{
    QSet<QUuid> ids;
    if (QTreeWidgetItem *item = m_table->itemAt(pos))
        ids.insert(item->data(fileColumn, uuidRole).toUuid());
    QMenu *menu = rowMenu(ids);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_table->viewport()->mapToGlobal(pos));
}

void HistoryView::sink(const QUuid &id)
{
    if (!m_history)
        return;
    for (const HistoryEntry &entry : m_history->entries()) {
        if (entry.id == id && entry.link) {
            Async::detach(sinkLink(m_service, m_history, id, entry.link->documentId, entry.link->shareId));
            return;
        }
    }
}
