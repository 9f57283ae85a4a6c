#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Documents/PondDocumentsTab.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Screens/RevealFiles.h"

#include "Base/Async.h"
#include "File_Veskaroon/Operations/FeedBar.h"
#include "File_Veskaroon/Operations/FileRow.h"
#include "File_Veskaroon/Operations/OperationPicker.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondStore.h"
#include "File_Veskaroon/Results/ResultCard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

constexpr int documentsIdRole = Qt::UserRole + 1;

const QString hintTitle = QStringLiteral("Pick documents to work on");
const QString hintText = QStringLiteral(
    "Select one or more on the left (Ctrl-click for several), then redact them, sniff out personal data, "
    "summarise, share or extract them, just like in the pond window.");

// The icon of a file's type. Asking the icon provider means asking the type database (which may
// read the file), so the icon is looked up once per extension.
QIcon fileIcon(const QString &path)
{
    static QFileIconProvider provider;
    static QHash<QString, QIcon> byExtension;
    const QFileInfo info(path);
    if (!info.exists())
        return provider.icon(QFileIconProvider::File);
    const QString extension = info.suffix().toLower();
    if (extension.isEmpty())
        return provider.icon(info);
    auto found = byExtension.find(extension);
    if (found == byExtension.end())
        found = byExtension.insert(extension, provider.icon(info));
    return *found;
}

QLabel *label(const QString &text, const QString &name, int size, QFont::Weight weight, QWidget *parent)
{
    auto *out = new QLabel(text, parent);
    out->setObjectName(name);
    out->setTextFormat(Qt::PlainText);
    QFont font = out->font();
    font.setPointSize(size);
    font.setWeight(weight);
    out->setFont(font);
    return out;
}

} // namespace

// ---- item card ---------------------------------------------------------------------------------------

PondItemCard::PondItemCard(const BatchItem &item, const ResultActions &actions, QWidget *parent)
    : QFrame(parent), m_id(item.id), m_item(item), m_actions(actions)
{
    setObjectName(QStringLiteral("itemCard"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("itemToggle"));
    m_toggle->setFlat(true);
    auto *row = new QHBoxLayout(m_toggle);
    row->setContentsMargins(0, 0, 0, 0);
    m_row = new FileRow(item, m_toggle);
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron = new QLabel(m_toggle);
    m_chevron->setObjectName(QStringLiteral("chevron"));
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row takes the card's width: its name is cut to the room it is given, and beside a
    // stretch it was given only the icon's.
    row->addWidget(m_row, 1);
    row->addWidget(m_chevron);
    m_toggle->setMinimumHeight(row->sizeHint().height());
    layout->addWidget(m_toggle);
    connect(m_toggle, &QPushButton::clicked, this, [this] { emit toggled(m_id); });

    m_results = new QWidget(this);
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(8);
    layout->addWidget(m_results);
    setExpanded(false);
}

void PondItemCard::setItem(const BatchItem &item)
{
    m_item = item;
    m_row->setItem(item);
    if (!m_expanded)
        return;
    // Same operations: each card follows its own state; otherwise the cards are made again.
    std::vector<ResultCard *> cards = resultCards();
    bool same = cards.size() == item.ops.size();
    if (same) {
        auto op = item.ops.begin();
        for (ResultCard *card : cards)
            same = same && card->operation() == (op++)->first;
    }
    if (!same) {
        rebuildResults();
        return;
    }
    for (ResultCard *card : cards)
        card->setItem(item);
}

void PondItemCard::setExpanded(bool expanded)
{
    const bool changed = expanded != m_expanded || m_chevron->property("symbol").isNull();
    m_expanded = expanded;
    m_chevron->setProperty("symbol", expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_chevron->setText(expanded ? QStringLiteral("▾") : QStringLiteral("▸"));
    if (changed)
        rebuildResults();
    m_results->setVisible(expanded);
}

std::vector<ResultCard *> PondItemCard::resultCards() const
{
    std::vector<ResultCard *> out;
    for (int i = 0; i < m_resultsLayout->count(); ++i) {
        if (auto *card = qobject_cast<ResultCard *>(m_resultsLayout->itemAt(i)->widget()))
            out.push_back(card);
    }
    return out;
}

void PondItemCard::rebuildResults()
{
    while (QLayoutItem *old = m_resultsLayout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    if (!m_expanded)
        return;
    // `ops` is ordered by operation, so the cards come in operation order.
    for (const auto &[op, state] : m_item.ops)
        m_resultsLayout->addWidget(new ResultCard(m_item, op, m_actions, m_results));
}

// ---- the tab -----------------------------------------------------------------------------------------

PondDocumentsTab::PondDocumentsTab(PondsModel &ponds, PondInfo pond, DocumentsTabActions actions, QWidget *parent)
    : QWidget(parent), m_ponds(&ponds), m_pond(std::move(pond)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("pondDocumentsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(m_splitter);

    m_table = new QTreeWidget(m_splitter);
    m_table->setObjectName(QStringLiteral("documentsTable"));
    m_table->setMinimumWidth(280);
    m_table->setColumnCount(2);
    m_table->setHeaderLabels({QStringLiteral("Document"), QStringLiteral("Summary")});
    m_table->setRootIsDecorated(false);
    m_table->setSortingEnabled(false);
    m_table->header()->setSectionsClickable(false);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setIconSize(QSize(18, 18));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Names that share their start ("async-io.pdf", "async-await.pdf") stay apart: a name too long
    // for its column is cut in the middle and keeps its end and extension.
    m_table->setTextElideMode(Qt::ElideMiddle);
    // The names get the room; the summary column keeps a fixed start the user may widen.
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_table->header()->resizeSection(1, 120);
    connect(m_table, &QTreeWidget::itemSelectionChanged, this, &PondDocumentsTab::selectionChanged);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The rows the menu acts on: every selected row when the pointer is on one of them, else
        // the row under the pointer, else none.
        std::set<qint64> ids;
        if (QTreeWidgetItem *under = m_table->itemAt(pos)) {
            if (under->isSelected())
                ids = selectedIds();
            else
                ids.insert(under->data(0, documentsIdRole).toLongLong());
        }
        QMenu *menu = contextMenuFor(ids, this);
        menu->exec(m_table->viewport()->mapToGlobal(pos));
        menu->deleteLater();
    });
    m_splitter->addWidget(m_table);
    // The summaries' ink is looked up as the table paints, in the appearance shown.
    // A document some of whose pages were left out is taller: it says which.
    Kit::followItemNotes(m_table);

    m_batch = ponds.batch(m_pond);
    if (m_batch) {
        m_scroll = new QScrollArea(m_splitter);
        m_scroll->setObjectName(QStringLiteral("operationsScroll"));
        m_scroll->setMinimumWidth(380);
        m_scroll->setWidgetResizable(true);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_pane = new QWidget;
        m_pane->setObjectName(QStringLiteral("operationsPane"));
        auto *paneLayout = new QVBoxLayout(m_pane);
        paneLayout->setContentsMargins(18, 18, 18, 18);
        paneLayout->setSpacing(16);

        m_hint = new QFrame(m_pane);
        m_hint->setObjectName(QStringLiteral("hintCard"));
        m_hint->setFrameShape(QFrame::StyledPanel);
        auto *hint = new QVBoxLayout(m_hint);
        hint->setContentsMargins(24, 24, 24, 24);
        hint->setSpacing(12);
        hint->addWidget(new PeekingVesk(100, false, m_hint), 0, Qt::AlignHCenter);
        auto *hintHeading = label(hintTitle, QStringLiteral("hintTitle"), 20, QFont::Bold, m_hint);
        hintHeading->setAlignment(Qt::AlignCenter);
        hintHeading->setWordWrap(true); // the pane's width is the list's to take, not the heading's
        auto *hintBody = label(hintText, QStringLiteral("hintText"), 13, QFont::Normal, m_hint);
        hintBody->setAlignment(Qt::AlignCenter);
        hintBody->setWordWrap(true);
        hint->addWidget(hintHeading);
        hint->addWidget(hintBody);
        paneLayout->addWidget(m_hint);

        m_work = new QWidget(m_pane);
        m_work->setObjectName(QStringLiteral("workArea"));
        auto *work = new QVBoxLayout(m_work);
        work->setContentsMargins(0, 0, 0, 0);
        work->setSpacing(16);
        m_title = label(QString(), QStringLiteral("paneTitle"), 20, QFont::Bold, m_work);
        m_picker = new OperationPicker(*m_batch, offeredOperations(), m_work);
        m_feedBar = new FeedBar(*m_batch, [this] { return runPicked(); }, {}, m_work);
        auto *cards = new QWidget(m_work);
        cards->setObjectName(QStringLiteral("itemCards"));
        m_cardsLayout = new QVBoxLayout(cards);
        m_cardsLayout->setContentsMargins(0, 0, 0, 0);
        m_cardsLayout->setSpacing(10);
        work->addWidget(m_title);
        work->addWidget(m_picker);
        work->addWidget(m_feedBar);
        work->addWidget(cards);
        paneLayout->addWidget(m_work);
        paneLayout->addStretch(1);
        m_scroll->setWidget(m_pane);
        m_splitter->addWidget(m_scroll);
        m_splitter->setStretchFactor(0, 2);
        m_splitter->setStretchFactor(1, 3);
        connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_splitMoved = true; });

        connect(m_batch, &Batch::itemsChanged, this, [this] {
            rebuildCards();
            refreshPane();
        });
        connect(m_batch, &Batch::itemChanged, this, &PondDocumentsTab::itemChanged);
        rebuildCards();
    }

    // The table follows the pond's ingest: the library's list and the pond's passes.
    connect(ponds.library(), &PondLibrary::pondsChanged, this, &PondDocumentsTab::reload);
    auto follow = [this] {
        if (!m_ponds)
            return;
        PondIngestor *ingestor = m_ponds->existingIngestor(m_pond);
        if (!ingestor)
            return;
        connect(ingestor, &PondIngestor::progressChanged, this, &PondDocumentsTab::reload, Qt::UniqueConnection);
        connect(ingestor, &PondIngestor::runningChanged, this, &PondDocumentsTab::reload, Qt::UniqueConnection);
    };
    follow();
    connect(&ponds, &PondsModel::ingestorsChanged, this, follow);

    reload();
}

PondDocumentsTab::~PondDocumentsTab() = default;

const std::vector<Operation> &PondDocumentsTab::offeredOperations()
{
    static const std::vector<Operation> ops{Operation::extract, Operation::chunk, Operation::summarise,
                                            Operation::piiDetect, Operation::piiRedact, Operation::share};
    return ops;
}

QString PondDocumentsTab::pickedTitle(qsizetype count)
{
    return QStringLiteral("%1 document%2 picked").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

void PondDocumentsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    splitWidth();
    reload();
}

void PondDocumentsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    splitWidth();
}

// The splitter alone would give the list only its small size hint and every spare pixel to the
// pane, which cut file names that share their start down to "async…notes". Until the user drags
// the divider, the list gets two fifths of the width and the pane the rest, never less than what
// the pane's content needs.
void PondDocumentsTab::splitWidth()
{
    if (!m_scroll || m_splitMoved)
        return;
    const int width = m_splitter->width() - m_splitter->handleWidth();
    if (width <= 0)
        return;
    const int paneNeeds = std::max(m_scroll->minimumWidth(), m_pane->minimumSizeHint().width()
                                                                  + m_scroll->verticalScrollBar()->sizeHint().width()
                                                                  + 2 * m_scroll->frameWidth());
    const int list = std::max(m_table->minimumWidth(), std::min(width * 2 / 5, width - paneNeeds));
    m_splitter->setSizes({list, width - list});
}

void PondDocumentsTab::reload()
{
    // No store, no list; nothing is reported.
    const std::shared_ptr<PondStore> store = m_ponds ? m_ponds->storeOrNone(m_pond) : nullptr;
    PondIngestor *ingestor = m_ponds ? m_ponds->existingIngestor(m_pond) : nullptr;
    m_rows.request(
        StoreRead<std::vector<PondDocument>>::busy(ingestor),
        [store] {
            std::vector<PondDocument> documents;
            try {
                if (store) {
                    for (PondDocument &document : store->documents()) {
                        if (document.status == QStringLiteral("ready") && document.id)
                            documents.push_back(std::move(document));
                    }
                }
            } catch (...) {
                documents.clear(); // no store, no list; nothing is reported
            }
            return documents;
        },
        [this](std::vector<PondDocument> documents) { showDocuments(std::move(documents)); });
}

void PondDocumentsTab::showDocuments(std::vector<PondDocument> documents)
{
    const std::set<qint64> selected = selectedIds();
    m_reloading = true;
    if (documents != m_documents) {
        // The rows of documents that stay are kept (and rewritten only where the document
        // changed), so a list that grows during an ingest costs only its new rows.
        std::map<qint64, std::pair<QTreeWidgetItem *, const PondDocument *>> kept;
        const QList<QTreeWidgetItem *> old = m_table->invisibleRootItem()->takeChildren();
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (std::size_t(i) < m_documents.size())
                kept[*m_documents[std::size_t(i)].id] = {old[i], &m_documents[std::size_t(i)]};
            else
                delete old[i];
        }
        QList<QTreeWidgetItem *> rows;
        rows.reserve(qsizetype(documents.size()));
        for (const PondDocument &document : documents) {
            QTreeWidgetItem *row = nullptr;
            if (const auto found = kept.find(*document.id); found != kept.end()) {
                row = found->second.first;
                if (*found->second.second != document)
                    fillRow(row, document);
                kept.erase(found);
            } else {
                row = new QTreeWidgetItem;
                fillRow(row, document);
            }
            rows << row;
        }
        for (const auto &[id, gone] : kept)
            delete gone.first;
        m_documents = std::move(documents);
        m_table->addTopLevelItems(rows);
        for (QTreeWidgetItem *row : std::as_const(rows)) {
            if (selected.contains(row->data(0, documentsIdRole).toLongLong()))
                row->setSelected(true);
        }
    }
    m_reloading = false;
    refreshPane();
}

void PondDocumentsTab::fillRow(QTreeWidgetItem *row, const PondDocument &document) const
{
    row->setData(0, documentsIdRole, QVariant::fromValue(*document.id));
    row->setIcon(0, fileIcon(document.path));
    row->setText(0, document.title);
    QFont titleFont = row->font(0);
    titleFont.setPointSize(13);
    titleFont.setWeight(QFont::Medium);
    row->setFont(0, titleFont);
    const QString note = leftOutNote(document.leftOutPages);
    row->setData(0, Kit::itemNoteRole, note.isEmpty() ? QVariant() : QVariant(note));
    row->setToolTip(0, note);
    row->setText(1, document.summary.value_or(QStringLiteral("—")));
    row->setToolTip(1, document.summary.value_or(QString()));
    QFont summaryFont = row->font(1);
    summaryFont.setPointSize(12);
    row->setFont(1, summaryFont);
    row->setData(1, Kit::itemInkRole, int(Brand::Surface::softInk));
}

QString PondDocumentsTab::leftOutNote(const QList<int> &pages)
{
    if (pages.isEmpty())
        return {};
    // Runs of three pages or more read as a span ("4–9"); past six names the rest are counted.
    QStringList names;
    for (qsizetype i = 0; i < pages.size();) {
        qsizetype end = i;
        while (end + 1 < pages.size() && pages[end + 1] == pages[end] + 1)
            ++end;
        if (end - i >= 2) {
            names << QStringLiteral("%1–%2").arg(pages[i]).arg(pages[end]);
            i = end + 1;
        } else {
            names << QString::number(pages[i]);
            ++i;
        }
    }
    constexpr qsizetype shown = 6;
    QString list;
    if (names.size() == 1 && !names.front().contains(QChar(0x2013)))
        return QStringLiteral("Page %1 was left out: it took too long to read.").arg(names.front());
    if (names.size() > shown) {
        // The pages in the names shown, so that "and N more" counts the pages not named.
        qsizetype named = 0;
        for (qsizetype i = 0; i < shown - 1; ++i) {
            const QStringList ends = names[i].split(QChar(0x2013));
            named += ends.size() == 2 ? ends[1].toInt() - ends[0].toInt() + 1 : 1;
        }
        list = names.mid(0, shown - 1).join(QStringLiteral(", "))
            + QStringLiteral(" and %1 more").arg(pages.size() - named);
    } else if (names.size() == 1) {
        list = names.front();
    } else {
        list = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.back();
    }
    return QStringLiteral("Pages %1 were left out: they took too long to read.").arg(list);
}

std::set<qint64> PondDocumentsTab::selectedIds() const
{
    std::set<qint64> ids;
    for (QTreeWidgetItem *row : m_table->selectedItems())
        ids.insert(row->data(0, documentsIdRole).toLongLong());
    return ids;
}

std::vector<PondDocument> PondDocumentsTab::listed(const std::set<qint64> &ids) const
{
    std::vector<PondDocument> out;
    for (const PondDocument &document : m_documents) {
        if (ids.contains(*document.id))
            out.push_back(document);
    }
    return out;
}

std::vector<PondDocument> PondDocumentsTab::pickedDocuments() const { return listed(selectedIds()); }

void PondDocumentsTab::setSelection(const std::set<qint64> &ids)
{
    m_table->clearSelection();
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_table->topLevelItem(i);
        if (ids.contains(row->data(0, documentsIdRole).toLongLong()))
            row->setSelected(true);
    }
}

void PondDocumentsTab::selectionChanged()
{
    if (m_reloading)
        return;
    const std::vector<PondDocument> picked = pickedDocuments();
    if (m_batch && !m_batch->running() && !picked.empty())
        stage(picked, *m_batch);
    refreshPane();
}

void PondDocumentsTab::stage(const std::vector<PondDocument> &documents, Batch &batch)
{
    if (documents.empty())
        return;
    QList<QUrl> urls;
    for (const PondDocument &document : documents)
        urls << document.url();
    const bool stray = std::any_of(batch.items().begin(), batch.items().end(),
                                   [&](const BatchItem &item) { return !urls.contains(item.file.url); });
    if (stray) {
        batch.updateItems([&](std::vector<BatchItem> &items) {
            std::erase_if(items, [&](const BatchItem &item) { return !urls.contains(item.file.url); });
        });
    }
    batch.add(urls);
}

void PondDocumentsTab::refreshPane()
{
    if (!m_pane)
        return;
    const qsizetype picked = pickedDocuments().size();
    const bool hint = picked == 0 && m_batch && m_batch->items().empty();
    m_hint->setVisible(hint);
    m_work->setVisible(!hint);
    m_title->setText(picked > 0 ? pickedTitle(picked) : QStringLiteral("Last run"));
}

void PondDocumentsTab::rebuildCards()
{
    if (!m_cardsLayout || !m_batch)
        return;
    const std::vector<BatchItem> &items = m_batch->items();
    bool same = items.size() == m_cards.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = m_cards[i]->itemId() == items[i].id;
    if (same) {
        for (size_t i = 0; i < items.size(); ++i)
            m_cards[i]->setItem(items[i]);
        return;
    }
    for (PondItemCard *card : m_cards)
        delete card;
    m_cards.clear();
    if (m_result && !m_batch->item(*m_result))
        m_result.reset();
    for (const BatchItem &item : items) {
        auto *card = new PondItemCard(item, m_actions.results, m_cardsLayout->parentWidget());
        card->setExpanded(m_result == item.id);
        connect(card, &PondItemCard::toggled, this, &PondDocumentsTab::toggleResult);
        m_cardsLayout->addWidget(card);
        m_cards.push_back(card);
    }
}

void PondDocumentsTab::itemChanged(const QUuid &id)
{
    const BatchItem *item = m_batch ? m_batch->item(id) : nullptr;
    if (!item)
        return;
    for (PondItemCard *card : m_cards) {
        if (card->itemId() == id)
            card->setItem(*item);
    }
}

void PondDocumentsTab::toggleResult(const QUuid &itemId)
{
    if (m_result == itemId)
        m_result.reset();
    else
        m_result = itemId;
    for (PondItemCard *card : m_cards)
        card->setExpanded(m_result == card->itemId());
}

QMenu *PondDocumentsTab::contextMenuFor(const std::set<qint64> &ids, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("documentsMenu"));
    connect(menu->addAction(QStringLiteral("Open")), &QAction::triggered, this, [this, ids] { openDocuments(ids); });
    connect(menu->addAction(QStringLiteral("Open in Default App")), &QAction::triggered, this,
            [this, ids] { openInDefaultApp(ids); });
    connect(menu->addAction(QStringLiteral("Show in Files")), &QAction::triggered, this, [this, ids] { showInFiles(ids); });
    return menu;
}

void PondDocumentsTab::openDocuments(const std::set<qint64> &ids)
{
    for (const PondDocument &document : listed(ids)) {
        const DocumentRef ref{document.path, document.title, std::nullopt, std::nullopt};
        if (m_actions.openDocument)
            m_actions.openDocument(ref);
        else
            QDesktopServices::openUrl(document.url());
    }
}

void PondDocumentsTab::openInDefaultApp(const std::set<qint64> &ids)
{
    for (const PondDocument &document : listed(ids)) {
        if (m_actions.openFile)
            m_actions.openFile(document.url());
        else
            QDesktopServices::openUrl(document.url());
    }
}

void PondDocumentsTab::showInFiles(const std::set<qint64> &ids)
{
    QList<QUrl> files;
    for (const PondDocument &document : listed(ids))
        files << document.url();
    if (m_actions.revealFiles)
        m_actions.revealFiles(files);
    else
        revealFiles(files);
}

QCoro::Task<void> PondDocumentsTab::runPicked()
{
    return runPickedIn(QPointer<PondDocumentsTab>(this), m_batch, pickedDocuments(), m_actions.refreshAccount);
}

QCoro::Task<void> PondDocumentsTab::runPickedIn(QPointer<PondDocumentsTab> self, QPointer<Batch> batch,
                                                std::vector<PondDocument> picked,
                                                std::function<QCoro::Task<void>()> refreshAccount)
{
    if (!batch)
        co_return;
    // Staging ends before the run starts, so nothing else changes the batch between the two.
    stage(picked, *batch);
    QCoro::Task<void> run = batch->run(false);
    co_await std::move(run);
    if (refreshAccount) {
        QCoro::Task<void> refresh = refreshAccount();
        co_await std::move(refresh);
    }
    Q_UNUSED(self);
}
