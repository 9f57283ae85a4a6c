#include "File_Veskaroon/Operations/FileList.h"

#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Operations/FileRow.h"
#include "File_Veskaroon/Operations/OperationColours.h"
#include "File_Veskaroon/Screens/RevealFiles.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The frame of one file: the whole rectangle takes clicks; its look follows the selection.
class FileCard : public QFrame {
public:
    FileCard(FileList *list, const BatchItem &item) : QFrame(list->widget()), m_list(list), m_id(item.id)
    {
        setObjectName(QStringLiteral("fileCard"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        m_row = new FileRow(item, this);
        layout->addWidget(m_row);
        setSelected(false);
    }

    FileRow *row() const { return m_row; }
    void setSelected(bool selected)
    {
        m_selected = selected;
        setProperty("selected", selected);
        update();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_list->toggleSelection(m_id);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QPointer<QMenu> menu = m_list->menuFor(m_id, m_list);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int shadow = m_selected ? 4 : 3;
        QRectF box = QRectF(rect()).adjusted(1, 1, -1 - shadow, -1 - shadow);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OperationColours::outline);
        painter.drawRoundedRect(box.translated(shadow, shadow), 16, 16);
        painter.setBrush(m_selected ? OperationColours::greenCard : OperationColours::card);
        painter.setPen(QPen(OperationColours::outline, 2));
        painter.drawRoundedRect(box, 16, 16);
    }

private:
    FileList *m_list;
    QUuid m_id;
    FileRow *m_row;
    bool m_selected = false;
};

// The dashed tile that asks for more files.
class AddTile : public QToolButton {
public:
    explicit AddTile(QWidget *parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("addTile"));
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(12);
        auto *vesk = new PeekingVesk(54, false, this);
        vesk->setObjectName(QStringLiteral("addTileVesk"));
        vesk->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(vesk, 0, Qt::AlignVCenter);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *title = new QLabel(QStringLiteral("Drop more files in the pond"), this);
        title->setObjectName(QStringLiteral("title"));
        title->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
        Kit::setInk(title, Brand::Surface::ink);
        auto *subtitle = new QLabel(QStringLiteral("or click to choose them"), this);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setFont(Kit::font(TextStyle::caption));
        Kit::setInk(subtitle, Brand::Surface::softInk);
        for (QLabel *label : {title, subtitle}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setWordWrap(true); // a narrow column wraps them rather than scrolling sideways
        }
        column->addWidget(title);
        column->addWidget(subtitle);
        row->addLayout(column, 1);
        setAccessibleName(title->text());
    }

    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(200, 40 + 20)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(OperationColours::water300, 2);
        pen.setDashPattern({3.0, 2.5}); // 6 on, 5 off at a 2-point width
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
};

} // namespace

FileList::FileList(Batch &batch, QWidget *parent) : QScrollArea(parent), m_batch(&batch)
{
    setObjectName(QStringLiteral("fileList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("fileListContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    column->addLayout(m_cards);
    m_addTile = new AddTile(m_content);
    column->addSpacing(4);
    column->addWidget(m_addTile);
    column->addStretch(1);
    setWidget(m_content);
    // The pond shows through between the cards.
    m_content->setAutoFillBackground(false);

    // Selected in the file manager, as every "Show in Files" of the application.
    m_reveal = [](const QUrl &file) { revealFiles({file}); };
    connect(m_addTile, &QAbstractButton::clicked, this, &FileList::chooseFilesRequested);

    connect(&batch, &Batch::itemAdded, this, &FileList::insertCard);
    connect(&batch, &Batch::itemRemoved, this, &FileList::dropCard);
    connect(&batch, &Batch::itemChanged, this, &FileList::refreshCard);
    connect(&batch, &Batch::itemsChanged, this, &FileList::scheduleReconcile);
    connect(&batch, &Batch::selectedChanged, this, &FileList::refreshAllCards);
    for (const BatchItem &item : batch.items())
        insertCard(item.id);
}

void FileList::setSelection(std::optional<QUuid> selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    paintSelection();
    emit selectionChanged();
}

void FileList::toggleSelection(const QUuid &id)
{
    setFocus(Qt::MouseFocusReason);
    setSelection(m_selection == id ? std::nullopt : std::optional<QUuid>(id));
}

void FileList::deleteSelected()
{
    if (!m_batch || !m_selection || m_batch->running())
        return;
    const QUuid id = *m_selection;
    setSelection(std::nullopt);
    m_batch->remove(id);
}

QMenu *FileList::menuFor(const QUuid &id, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *remove = menu->addAction(QStringLiteral("Remove from Pond"));
    remove->setObjectName(QStringLiteral("remove"));
    remove->setEnabled(m_batch && !m_batch->running());
    QPointer<FileList> self(this);
    connect(remove, &QAction::triggered, this, [self, id] {
        if (self && self->m_batch && !self->m_batch->running())
            self->m_batch->remove(id);
    });
    QAction *reveal = menu->addAction(QStringLiteral("Show in Files"));
    reveal->setObjectName(QStringLiteral("reveal"));
    connect(reveal, &QAction::triggered, this, [self, id] {
        if (!self || !self->m_batch)
            return;
        if (const BatchItem *item = self->m_batch->item(id); item && self->m_reveal)
            self->m_reveal(item->file.url);
    });
    return menu;
}

void FileList::paintEvent(QPaintEvent *)
{
    // The water stands still: the cards over it would be drawn again with every ripple.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Brand::background());
    painter.setOpacity(0.16);
    PondBackground::paint(painter, viewport()->size(), 0, true);
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        deleteSelected();
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

std::vector<FileRow *> FileList::rows() const
{
    std::vector<FileRow *> out;
    for (int i = 0; i < m_cards->count(); ++i) {
        if (auto *card = dynamic_cast<FileCard *>(m_cards->itemAt(i)->widget()))
            out.push_back(card->row());
    }
    return out;
}

FileRow *FileList::row(const QUuid &id) const
{
    const auto found = m_cardsById.find(id);
    return found == m_cardsById.end() ? nullptr : static_cast<FileCard *>(found->second)->row();
}

QWidget *FileList::card(const QUuid &id) const
{
    const auto found = m_cardsById.find(id);
    return found == m_cardsById.end() ? nullptr : found->second;
}

void FileList::insertCard(const QUuid &id)
{
    if (!m_batch || m_cardsById.count(id))
        return;
    const BatchItem *item = m_batch->item(id);
    const std::optional<qsizetype> at = m_batch->index(id);
    if (!item || !at)
        return;
    auto *card = new FileCard(this, shown(*item, m_batch->selected()));
    card->setSelected(m_selection == id);
    // Cards stand in the batch's order: after the cards of the items before this one.
    int position = 0;
    for (qsizetype i = 0; i < *at; ++i) {
        if (m_cardsById.count(m_batch->items()[std::size_t(i)].id))
            ++position;
    }
    m_cards->insertWidget(std::min(position, m_cards->count()), card);
    m_cardsById[id] = card;
}

void FileList::dropCard(const QUuid &id)
{
    const auto found = m_cardsById.find(id);
    if (found == m_cardsById.end())
        return;
    QWidget *card = found->second;
    m_cardsById.erase(found);
    m_cards->removeWidget(card);
    // Later: this may run inside the card's own menu.
    card->hide();
    card->deleteLater();
}

void FileList::refreshCard(const QUuid &id)
{
    FileRow *shown = row(id);
    const BatchItem *item = m_batch ? m_batch->item(id) : nullptr;
    if (shown && item)
        shown->setItem(FileList::shown(*item, m_batch->selected()));
}

void FileList::refreshAllCards()
{
    for (const auto &[id, card] : m_cardsById)
        refreshCard(id);
}

BatchItem FileList::shown(const BatchItem &item, const OperationSet &selected)
{
    if (!item.ops.empty())
        return item;
    BatchItem marked = item;
    for (Operation op : selected) {
        if (!op.accepts(item.file.url))
            marked.ops[op] = OpState(OpState::Status::skipped, Batch::unacceptedMessage());
    }
    return marked;
}

void FileList::scheduleReconcile()
{
    if (m_reconcilePending)
        return;
    m_reconcilePending = true;
    QTimer::singleShot(0, this, [this] {
        m_reconcilePending = false;
        reconcile();
    });
}

void FileList::reconcile()
{
    if (!m_batch)
        return;
    const std::vector<BatchItem> &items = m_batch->items();
    // Cards of items that have gone.
    std::vector<QUuid> gone;
    for (const auto &[id, card] : m_cardsById) {
        if (!m_batch->item(id))
            gone.push_back(id);
    }
    for (const QUuid &id : gone)
        dropCard(id);
    // Items without a card, and changed items.
    for (const BatchItem &item : items) {
        if (!m_cardsById.count(item.id))
            insertCard(item.id);
        else
            row(item.id)->setItem(shown(item, m_batch->selected()));
    }
    // The order, when it differs.
    const std::vector<FileRow *> shown = rows();
    bool same = shown.size() == items.size();
    for (std::size_t i = 0; same && i < items.size(); ++i)
        same = shown[i]->itemId() == items[i].id;
    if (!same) {
        for (const BatchItem &item : items)
            m_cards->removeWidget(m_cardsById[item.id]);
        for (const BatchItem &item : items)
            m_cards->addWidget(m_cardsById[item.id]);
    }
}

void FileList::paintSelection()
{
    for (const auto &[id, card] : m_cardsById)
        static_cast<FileCard *>(card)->setSelected(m_selection == id);
}
