/*
 * Shows a pond's graph things on the left, narrowed by kind and filter text, and the chosen one's
 * details on the right. Store reads are requested with copies of what they need, and each answer
 * goes to a method that refills the menu or the list; a read that throws counts as an empty
 * answer. The chosen kind and the selected id are kept apart from the widgets, so they outlive a
 * refill and are put back afterwards. While widgets are refilled a flag mutes their signals. A
 * delegate paints the rows from data stored on the items, and the panes are resized with the
 * details until the user drags the divider.
 */
#include "File_Veskaroon/Ponds/Graph/ThingsView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Graph/EntityDetailView.h"
#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "VeskGraph/PondStore.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Under these roles fillList stores a thing's id, its kind and its count on the list item; the
// delegate and the selection handling read them back. They start at Qt::UserRole, below which Qt
// keeps the roles for its own use, and must stay different from one another.
constexpr int idRole = Qt::UserRole;

constexpr int kindRole = Qt::UserRole + 1;
constexpr int countRole = Qt::UserRole + 2;

// Works on a copy of the base font, so the family and style of the view's font carry over.
// Painting and measuring must ask for the same sizes and weights, or the row height and the badge
// would no longer fit their text.
QFont fontOf(const QFont &base, int pointSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

// Draws a thing's row: its kind as a badge, its name and how often it is mentioned. Painted, not
// built of widgets: a list of hundreds of things opens at once.
class EntityRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in layers: the style's background first, then the badge at the left, the count at the
    // right, and last the name in the width those two leave. The badge and the count are therefore
    // never shortened for the name.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws only the row's panel here, so selection and hover look as in other
        // lists. Text and icon are cleared because the delegate paints the contents itself.
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

        const QRect row = option.rect.adjusted(margin + 4, margin, -margin - 4, -margin);
        // Pen, brush, font and antialiasing are changed below; the restore at the end keeps them
        // from leaking into the next row, since the view paints its rows with one painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);

        // The kind, in its colour, with the brand's outline.
        const QString kind = index.data(kindRole).toString();
        const QFont badgeFont = fontOf(option.font, 11, QFont::DemiBold);
        const QRect badge = badgeRect(badgeFont, kind, row);
        // The box is drawn in by 0.75, half the pen's width, because a stroke lies centred on its
        // path: that way the whole outline stays inside the badge. The same pen then writes the
        // kind's text.
        painter->setPen(QPen(Brand::outline, 1.5));
        painter->setBrush(kindColour(kind));
        painter->drawRoundedRect(QRectF(badge).adjusted(0.75, 0.75, -0.75, -0.75), 9, 9);
        painter->setFont(badgeFont);
        painter->drawText(badge, Qt::AlignCenter, kind);

        // The count at the right in the accent colour; the name between, cut short when too long.
        const QFont countFont = fontOf(option.font, 12, QFont::DemiBold);
        const QString count = index.data(countRole).toString();
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        // On the selection's colour the name and the count take the selection's text colour.
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText);
        painter->setFont(countFont);
        painter->setPen(selected ? text : Brand::accent());
        painter->drawText(QRect(row.right() - countWidth, row.top(), countWidth, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                          count);

        const QFont nameFont = fontOf(option.font, 13, QFont::Medium);
        // Leaves one spacing on each side of the name. With the badge ending at 70, the row at 270
        // and a count 20 wide, the name starts at 78 and is 270 - 20 - 8 - 70 - 8 = 164 wide, so
        // it ends at 242, 8 before the count at 250.
        const QRect name(badge.right() + spacing, row.top(), row.right() - countWidth - spacing - badge.right() - spacing,
                         row.height());
        painter->setFont(nameFont);
        painter->setPen(text);
        painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, name.width()));
        painter->restore();
    }

    // The list uses uniform item sizes, so one row's hint serves for all of them. That holds
    // because the height comes from the fonts and not from the texts. A badge 21 high beside a
    // name 16 high gives 21 + 6 + 2 = 29.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFont badgeFont = fontOf(option.font, 11, QFont::DemiBold);
        // An empty row will do here: it affects the badge's position, while the height comes from
        // the font alone.
        const int badgeHeight = badgeRect(badgeFont, index.data(kindRole).toString(), QRect()).height();
        const int nameHeight = QFontMetrics(fontOf(option.font, 13, QFont::Medium)).height();
        return {200, std::max(badgeHeight, nameHeight) + 2 * margin + 2};
    }

private:
    static constexpr int margin = 3;
    static constexpr int spacing = 8;

    // The badge's box: the kind's text with room around it, at the row's left, centred in height.
    static QRect badgeRect(const QFont &font, const QString &kind, const QRect &row)
    {
        // Each side gets 7 of padding across and 2 up and down, and the extra 3 equals the 1.5
        // outline on both sides. A kind measuring 40 by 14 gets a badge of 57 by 21.
        const QFontMetrics metrics(font);
        const QSize size(metrics.horizontalAdvance(kind) + 2 * 7 + 3, metrics.height() + 2 * 2 + 3);
        return QRect(QPoint(row.left(), row.top() + (row.height() - size.height()) / 2), size);
    }
};

} // namespace

// Builds the widgets, connects their signals and reads last, because the answers fill the menu,
// the list stack and the detail pane, which must exist by then.
ThingsView::ThingsView(std::shared_ptr<PondStore> store, std::optional<qint64> selected, QWidget *parent,
                       std::function<bool()> busy)
    : QWidget(parent), m_store(std::move(store)), m_busy(std::move(busy)), m_selected(selected)
{
    setObjectName(QStringLiteral("thingsView"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    m_split = split;
    outer->addWidget(split);

    auto *left = new QWidget(split);
    left->setMinimumWidth(240);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    m_kindMenu = new QComboBox(left);
    m_kindMenu->setObjectName(QStringLiteral("kindMenu"));
    m_kindMenu->setAccessibleName(QStringLiteral("Kind"));
    // Its kinds arrive after it first shows: it takes the width of the longest each time.
    m_kindMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_kindMenu->setMaximumWidth(160);
    m_filter = new QLineEdit(left);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    bar->addWidget(m_kindMenu);
    bar->addWidget(m_filter, 1);
    leftColumn->addLayout(bar);

    // The list is page 0 and the empty state page 1. Filling the list, changing the empty sentence
    // and listing the ids all count on that order.
    m_listStack = new QStackedWidget(left);
    m_list = new QListWidget(m_listStack);
    m_list->setObjectName(QStringLiteral("things"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new EntityRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(graphEmptyState(QStringLiteral("circle.hexagongrid"), QStringLiteral("No things yet"),
                                           emptyText(), m_listStack));
    leftColumn->addWidget(m_listStack, 1);

    auto *right = new QWidget(split);
    right->setMinimumWidth(320);
    m_detailPane = new QVBoxLayout(right);
    m_detailPane->setContentsMargins(0, 0, 0, 0);

    split->addWidget(left);
    split->addWidget(right);
    split->setSizes({280, 520});
    // QSplitter emits this for a moved handle but not for setSizes, so the sizes set by
    // balancePanes don't count as the user's.
    connect(split, &QSplitter::splitterMoved, this, [this] { m_paneDragged = true; });

    connect(m_kindMenu, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        // Entry 0 stands for no limit, and a menu without a current entry reports -1; both mean
        // every kind.
        setKind(index <= 0 ? std::nullopt : std::optional<QString>(m_kindMenu->itemData(index).toString()));
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            reloadList();
    });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // The current item is null when the list has lost its current row; that is not a choice
        // and leaves the selection alone.
        if (!m_filling && item)
            choose(item->data(idRole).toLongLong());
    });

    reload();
}

void ThingsView::reload()
{
    reloadKinds();
    reloadList();
    showDetail();
}

// An unchanged id returns at once, so a listener that answers selectedChanged by setting the same
// id causes no second read and no loop. The list is read again so that its refill marks the new
// row.
void ThingsView::setSelected(std::optional<qint64> id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    reloadList();
    showDetail();
}

void ThingsView::setKind(const std::optional<QString> &kind)
{
    m_kind = kind;
    // Without the flag the menu's index change would call back into setKind and read the list
    // twice.
    m_filling = true;
    const int index = kind ? m_kindMenu->findData(*kind) : 0;
    m_kindMenu->setCurrentIndex(index < 0 ? 0 : index);
    m_filling = false;
    reloadList();
}

QString ThingsView::filter() const { return m_filter->text(); }
// The read comes from the field's textChanged signal. Setting the text it already has emits
// nothing and so reads nothing.
void ThingsView::setFilter(const QString &filter) { m_filter->setText(filter); }

QList<qint64> ThingsView::listedIds() const
{
    QList<qint64> ids;
    // With the empty state in front no thing is listed, so the answer is empty.
    if (m_listStack->currentWidget() != m_list)
        return ids;
    for (int i = 0; i < m_list->count(); ++i)
        ids.append(m_list->item(i)->data(idRole).toLongLong());
    return ids;
}

// The read gets its own shared pointer and touches no member of the widget, because it may run on
// another thread while the widget changes or goes away. An unset m_busy is tested before the call,
// since calling an empty std::function throws.
void ThingsView::reloadKinds()
{
    // The pond's writer holds the store for a batch at a time: while it writes, read elsewhere.
    const std::shared_ptr<PondStore> store = m_store;
    m_kindsRead.request(m_busy && m_busy(), [store] {
        try {
            return store ? store->ontology().entityTypes : std::vector<Ontology::Kind>();
        } catch (...) {
            return std::vector<Ontology::Kind>();
        }
    }, [this](std::vector<Ontology::Kind> kinds) { fillKinds(kinds); });
}

void ThingsView::fillKinds(const std::vector<Ontology::Kind> &kinds)
{
    // Clearing the menu and adding its first entry both move the current index, which must not
    // pass for a choice of "Everything" and wipe m_kind.
    m_filling = true;
    m_kindMenu->clear();
    m_kindMenu->addItem(QStringLiteral("Everything"));
    for (const Ontology::Kind &kind : kinds)
        m_kindMenu->addItem(kind.name, kind.name);
    // A chosen kind stays chosen, also when it is no longer among the pond's kinds.
    int index = 0;
    // With the menu holding "Everything", A and B and a chosen C that is gone, C is appended at
    // index 3 and made current, so the menu still names the kind that limits the list.
    if (m_kind) {
        index = m_kindMenu->findData(*m_kind);
        if (index < 0) {
            m_kindMenu->addItem(*m_kind, *m_kind);
            index = m_kindMenu->count() - 1;
        }
    }
    m_kindMenu->setCurrentIndex(index);
    m_filling = false;
}

// Kind and filter are copied when the read is requested, so a change made meanwhile can't reach a
// read under way; that change requests a read of its own.
void ThingsView::reloadList()
{
    if (!m_store) {
        fillList({});
        return;
    }
    const std::shared_ptr<PondStore> store = m_store;
    const std::optional<QString> kind = m_kind;
    const QString filter = m_filter->text();
    m_listRead.request(m_busy && m_busy(), [store, kind, filter] {
        // A read that fails empties the list into its empty state rather than keeping old rows.
        try {
            return store->entities(kind, filter, listLimit);
        } catch (...) {
            return std::vector<GraphEntity>();
        }
    }, [this](std::vector<GraphEntity> entities) { fillList(entities); });
}

void ThingsView::followGraph()
{
    reloadList();
}

void ThingsView::fillList(const std::vector<GraphEntity> &entities)
{
    // Taken before clear, which drops the rows and with them the scroll range. It is set again
    // after the loop, because making a row current may scroll the list to it.
    const int scroll = m_list->verticalScrollBar()->value();
    m_filling = true;
    m_list->clear();
    for (const GraphEntity &entity : entities) {
        auto *item = new QListWidgetItem(entity.name, m_list);
        item->setData(idRole, entity.id);
        item->setData(kindRole, entity.type);
        item->setData(countRole, QString::number(entity.mentionCount));
        item->setData(Qt::AccessibleTextRole, entity.name);
        item->setToolTip(entity.name);
        // An empty selection equals no id. A selected thing missing from the answer leaves no row
        // marked, while m_selected and the details stay as they are.
        if (m_selected == entity.id)
            m_list->setCurrentItem(item);
    }
    m_list->verticalScrollBar()->setValue(scroll);
    m_filling = false;
    if (entities.empty()) {
        // The sentence depends on the chosen kind, which may have changed since the page was
        // built.
        if (auto *text = m_listStack->widget(1)->findChild<QLabel *>(QStringLiteral("emptyText")))
            text->setText(emptyText());
    }
    m_listStack->setCurrentIndex(entities.empty() ? 1 : 0);
}

// Swaps the sentence in place and reads nothing, since the kind of pond changes the wording and
// not the things listed.
void ThingsView::setLocalPond(bool local)
{
    m_localPond = local;
    if (auto *text = m_listStack->widget(1)->findChild<QLabel *>(QStringLiteral("emptyText")))
        text->setText(emptyText());
}

QString ThingsView::emptyText() const
{
    // A kind of the user's own in a local pond: nothing will ever be filed under it there.
    if (m_localPond && m_kind && !Ontology::mappedOnDevice(*m_kind))
        return QString::fromUtf8(Ontology::localKindsText);
    return QStringLiteral("They appear as the vesk reads the pond's documents.");
}

// Builds the right pane anew, even for the same id, so reload also refreshes the details. m_detail
// stays null when the hint is shown, and balancePanes takes that as nothing picked, which is why
// it is called last.
void ThingsView::showDetail()
{
    if (m_detailContent) {
        retireWidget(m_detailContent);
        m_detailContent = nullptr;
        m_detail = nullptr;
    }
    if (m_store && m_selected) {
        m_detail = new EntityDetailView(m_store, *m_selected, this);
        connect(m_detail, &EntityDetailView::openEntity, this, &ThingsView::choose);
        connect(m_detail, &EntityDetailView::openDocument, this, &ThingsView::openDocument);
        m_detailContent = m_detail;
    } else {
        m_detailContent = graphEmptyState(QStringLiteral("hand.point.left"), QStringLiteral("Pick something"),
                                          QStringLiteral("See where it's mentioned and what it's connected to."), this);
    }
    m_detailPane->addWidget(m_detailContent);
    balancePanes();
}

void ThingsView::balancePanes()
{
    if (m_paneDragged)
        return;
    // With nothing picked the right pane holds only a hint: the names get the room instead of
    // being cut short. A picked thing's details take the room back.
    const bool picked = m_detail != nullptr;
    // The stretch factors decide which pane takes the extra width when the window grows; the sizes
    // below set the widths now.
    m_split->setStretchFactor(0, picked ? 0 : 1);
    m_split->setStretchFactor(1, picked ? 1 : 0);
    const int listWidth = 280;
    const int hintWidth = m_split->widget(1)->minimumWidth();
    // Before the first layout the splitter can be narrower than both panes need, so at least 280 +
    // 320 = 600 is shared out. With 1000 to share, a picked thing gives 280 and 720, and the hint
    // gives 680 and 320.
    const int whole = std::max(m_split->width() - m_split->handleWidth(), listWidth + hintWidth);
    m_split->setSizes(picked ? QList<int>{listWidth, whole - listWidth} : QList<int>{whole - hintWidth, hintWidth});
}

// Serves both a row made current and a link clicked in the details. Choosing the same thing again
// rebuilds nothing but is still reported. m_selected is set before the signal, so a listener's
// setSelected with that id returns early.
void ThingsView::choose(qint64 id)
{
    const bool changed = m_selected != id;
    m_selected = id;
    if (changed) {
        // Select the row too when the choice came from the details.
        m_filling = true;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(idRole).toLongLong() == id)
                m_list->setCurrentItem(m_list->item(i));
        m_filling = false;
        // The details go away at the next turn of the event loop: a chip clicked in them must
        // not be deleted under its own click.
        showDetail();
    }
    emit selectedChanged(id);
}
