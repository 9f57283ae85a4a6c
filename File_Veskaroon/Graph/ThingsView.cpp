#include "File_Veskaroon/Graph/ThingsView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Graph/EntityDetailView.h"
#include "File_Veskaroon/Graph/GraphWidgets.h"
#include "VeskGraph/PondStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int idRole = Qt::UserRole;

QWidget *entityRow(const GraphEntity &entity, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("entityRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new EntityBadge(entity.type, row));
    QLabel *name = plainLabel(entity.name, 13, QFont::Medium, row);
    name->setObjectName(QStringLiteral("name"));
    layout->addWidget(name, 1);
    QLabel *count = plainLabel(QString::number(entity.mentionCount), 12, QFont::DemiBold, row);
    count->setObjectName(QStringLiteral("count"));
    Brand::setStyle(count, QStringLiteral("color: @accent;"));
    layout->addWidget(count);
    return row;
}

} // namespace

ThingsView::ThingsView(std::shared_ptr<PondStore> store, std::optional<qint64> selected, QWidget *parent)
    : QWidget(parent), m_store(std::move(store)), m_selected(selected)
{
    setObjectName(QStringLiteral("thingsView"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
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
    m_kindMenu->setMaximumWidth(160);
    m_filter = new QLineEdit(left);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    bar->addWidget(m_kindMenu);
    bar->addWidget(m_filter, 1);
    leftColumn->addLayout(bar);

    m_listStack = new QStackedWidget(left);
    m_list = new QListWidget(m_listStack);
    m_list->setObjectName(QStringLiteral("things"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(graphEmptyState(QStringLiteral("circle.hexagongrid"), QStringLiteral("No entities yet"),
                                           QStringLiteral("They appear as the vesk reads the pond's documents."),
                                           m_listStack));
    leftColumn->addWidget(m_listStack, 1);

    auto *right = new QWidget(split);
    right->setMinimumWidth(320);
    m_detailPane = new QVBoxLayout(right);
    m_detailPane->setContentsMargins(0, 0, 0, 0);

    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({280, 520});

    connect(m_kindMenu, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        setKind(index <= 0 ? std::nullopt : std::optional<QString>(m_kindMenu->itemData(index).toString()));
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            reloadList();
    });
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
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
    m_filling = true;
    const int index = kind ? m_kindMenu->findData(*kind) : 0;
    m_kindMenu->setCurrentIndex(index < 0 ? 0 : index);
    m_filling = false;
    reloadList();
}

QString ThingsView::filter() const { return m_filter->text(); }
void ThingsView::setFilter(const QString &filter) { m_filter->setText(filter); }

QList<qint64> ThingsView::listedIds() const
{
    QList<qint64> ids;
    if (m_listStack->currentWidget() != m_list)
        return ids;
    for (int i = 0; i < m_list->count(); ++i)
        ids.append(m_list->item(i)->data(idRole).toLongLong());
    return ids;
}

void ThingsView::reloadKinds()
{
    std::vector<Ontology::Kind> kinds;
    if (m_store) {
        try {
            kinds = m_store->ontology().entityTypes;
        } catch (...) {
        }
    }
    m_filling = true;
    m_kindMenu->clear();
    m_kindMenu->addItem(QStringLiteral("Everything"));
    for (const Ontology::Kind &kind : kinds)
        m_kindMenu->addItem(kind.name, kind.name);
    // A chosen kind stays chosen, also when it is no longer among the pond's kinds.
    int index = 0;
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

void ThingsView::reloadList()
{
    std::vector<GraphEntity> entities;
    if (m_store) {
        try {
            entities = m_store->entities(m_kind, m_filter->text(), listLimit);
        } catch (...) {
        }
    }
    m_filling = true;
    m_list->clear();
    for (const GraphEntity &entity : entities) {
        auto *item = new QListWidgetItem(m_list);
        item->setData(idRole, entity.id);
        item->setData(Qt::AccessibleTextRole, entity.name);
        QWidget *row = entityRow(entity, m_list);
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        if (m_selected == entity.id)
            m_list->setCurrentItem(item);
    }
    m_filling = false;
    m_listStack->setCurrentIndex(entities.empty() ? 1 : 0);
}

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
}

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
