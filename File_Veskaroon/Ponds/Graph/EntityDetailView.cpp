/*
 * Turns one entity id into a scrolling column of header, chips and passage cards, in two steps
 * split by thread. `reload` sends `read` to run against the store and hands the resulting
 * `Details` to `show`, which replaces the whole content and keeps the details as the source for
 * later pages. `showMore` then appends cards from those details, called by `show`, by the button
 * and by `followScroll`. `m_shown` is the shared position: it counts the cards built and indexes
 * the next mention.
 */
#include "File_Veskaroon/Ponds/Graph/EntityDetailView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "VeskGraph/PondStore.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Turns an exception from a store query into `fallback`, so one failing query leaves the results
// of the others usable. Callers name `T` themselves, because `{}` and `std::nullopt` give the
// compiler nothing to deduce it from.
template<typename T, typename F>
T readOr(F &&read, T fallback)
{
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

// Builds one clickable chip; the caller connects the click. The relation label appears only on an
// edge that has a type, while an untyped edge explains itself through its weight in the tooltip.
QWidget *neighbourChip(const Neighbour &neighbour, QWidget *parent)
{
    auto *chip = new GraphCardButton(parent);
    chip->setObjectName(QStringLiteral("connectedChip"));
    chip->setProperty("entityId", neighbour.entity.id);
    const bool stated = neighbour.edge.type.has_value();
    Kit::setPanel(chip, stated ? PanelStyle::linkChip : PanelStyle::looseChip, kindColour(neighbour.entity.type));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    if (stated) {
        // Works on a copy, so the stored type keeps its underscores: "part_of" is shown as "part
        // of".
        QString type = *neighbour.edge.type;
        type.replace(QLatin1Char('_'), QLatin1Char(' '));
        QLabel *relation = Kit::label(type, TextStyle::body, Kit::defaultInk(TextStyle::body), chip, false, QFont::Medium);
        relation->setObjectName(QStringLiteral("relation"));
        Kit::setInk(relation, Brand::withAlpha(Brand::outline, 0.6));
        row->addWidget(relation);
    }
    QLabel *name = Kit::label(neighbour.entity.name, TextStyle::body, Kit::defaultInk(TextStyle::body), chip, false, QFont::Medium);
    name->setObjectName(QStringLiteral("name"));
    Kit::setInk(name, Brand::outline);
    row->addWidget(name);
    const int weight = neighbour.edge.weight;
    chip->setToolTip(stated ? QStringLiteral("Stated in the documents")
                            : QStringLiteral("Mentioned together %1 time%2").arg(weight).arg(weight == 1 ? "" : "s"));
    chip->setAccessibleName(neighbour.entity.name);
    return chip;
}

} // namespace

// With a null store `show` runs inside this constructor, so `loaded` is emitted before a caller
// can connect to it; `isLoaded()` is already true by then.
EntityDetailView::EntityDetailView(std::shared_ptr<PondStore> store, qint64 entityId, QWidget *parent)
    : QWidget(parent), m_store(std::move(store)), m_entityId(entityId)
{
    setObjectName(QStringLiteral("entityDetail"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    reload();
}

QString EntityDetailView::mentionsHeading(qint64 documents)
{
    return QStringLiteral("Mentioned in %1 document%2").arg(documents).arg(documents == 1 ? "" : "s");
}

// Static, so the worker cannot reach the widget's members. The entity is read first, and without
// it the other queries are skipped.
EntityDetailView::Details EntityDetailView::read(const std::shared_ptr<PondStore> &store, qint64 entityId)
{
    Details details;
    if (!store)
        return details;
    // A query that throws and an entity that is absent both end as `nullopt`, and `show` presents
    // them alike.
    details.entity = readOr<std::optional<GraphEntity>>([&] { return store->entity(entityId); }, std::nullopt);
    if (!details.entity)
        return details;
    details.neighbours = readOr<std::vector<Neighbour>>([&] { return store->neighbourhood(entityId, neighbourLimit); }, {});
    details.mentions = readOr<std::vector<Mention>>([&] { return store->mentions(entityId, mentionLimit); }, {});
    // Counted in the store: the list stops at its limit, the count does not.
    details.documents = readOr<int>([&] { return store->mentioningDocumentCount(entityId); }, 0);
    return details;
}

void EntityDetailView::reload()
{
    // The previous content stays on screen and clickable until `show` replaces it; only this flag
    // tells that a newer read is pending.
    m_loaded = false;
    if (!m_store) {
        show({});
        return;
    }
    // A thing mentioned hundreds of times takes seconds to read, longer while the pond is being
    // written: the window goes on answering meanwhile.
    const std::shared_ptr<PondStore> store = m_store;
    // The id and the shared pointer are copied for the worker's lambda, which therefore does not
    // touch `this` and keeps the store alive while it reads.
    const qint64 id = m_entityId;
    m_read.request(true, [store, id] { return std::make_shared<Details>(read(store, id)); },
                   [this](std::shared_ptr<Details> details) { show(std::move(*details)); });
}

void EntityDetailView::show(Details details)
{
    // The column, card layout and button belong to the old content, so their pointers are cleared
    // with it. In the "Gone" state they stay null, which is what makes `showMore` and
    // `followScroll` return early.
    if (m_content) {
        retireWidget(m_content);
        m_content = nullptr;
        m_column = nullptr;
        m_cards = nullptr;
        m_more = nullptr;
    }
    m_details = std::move(details);
    // Must go back to zero together with the new details, since it indexes their mentions.
    m_shown = 0;
    m_loaded = true;
    const std::optional<GraphEntity> &entity = m_details.entity;
    if (!entity) {
        m_content = graphEmptyState(QStringLiteral("questionmark"), QStringLiteral("Gone"),
                                    QStringLiteral("It was merged or its documents went away."), this);
        m_layout->addWidget(m_content);
        emit loaded();
        return;
    }

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the viewport's width the same when added cards outgrow the
    // pane, so the text does not wrap anew.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The column is as wide as the pane: its passages and chips wrap to it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(scroll);
    m_column = column;
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(new EntityBadge(entity->type, column));
    QLabel *name = Kit::label(entity->name, TextStyle::display, Kit::defaultInk(TextStyle::display), column, false, QFont::Bold);
    name->setObjectName(QStringLiteral("entityName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    name->setWordWrap(true);
    header->addWidget(name, 1);
    layout->addLayout(header);

    if (!entity->aliases.isEmpty()) {
        QLabel *aliases = Kit::label(QStringLiteral("Also written ") + orList(entity->aliases), TextStyle::body, Kit::defaultInk(TextStyle::body), column, false, QFont::Normal);
        aliases->setObjectName(QStringLiteral("aliases"));
        aliases->setWordWrap(true);
        Kit::setInk(aliases, Brand::Surface::softInk);
        layout->addWidget(aliases);
    }

    if (!m_details.neighbours.empty()) {
        QLabel *heading = Kit::label(QStringLiteral("Connected to"), TextStyle::heading, Kit::defaultInk(TextStyle::heading), column, false, QFont::DemiBold);
        heading->setObjectName(QStringLiteral("connectedHeading"));
        layout->addWidget(heading);
        auto *chips = new QWidget(column);
        chips->setObjectName(QStringLiteral("connected"));
        auto *flow = new WrapLayout(chips, 6);
        for (const Neighbour &neighbour : m_details.neighbours) {
            QWidget *chip = neighbourChip(neighbour, chips);
            flow->addWidget(chip);
            // The id is taken by value because `neighbour` refers into `m_details`, which the next
            // reload replaces while the click handler may still exist.
            const qint64 id = neighbour.entity.id;
            connect(static_cast<GraphCardButton *>(chip), &QAbstractButton::clicked, this,
                    [this, id] { emit openEntity(id); });
        }
        layout->addWidget(chips);
    }

    QLabel *mentionsHeadingLabel = Kit::label(mentionsHeading(m_details.documents), TextStyle::heading, Kit::defaultInk(TextStyle::heading), column, false, QFont::DemiBold);
    mentionsHeadingLabel->setObjectName(QStringLiteral("mentionsHeading"));
    layout->addWidget(mentionsHeadingLabel);

    // The name and all aliases go to every `PassageText`, so they must be set before the
    // `showMore` call below.
    m_terms = QStringList{entity->name};
    m_terms += entity->aliases;
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(14);
    layout->addLayout(m_cards);
    m_more = new QPushButton(QStringLiteral("Show more"), column);
    m_more->setObjectName(QStringLiteral("showMore"));
    connect(m_more, &QPushButton::clicked, this, &EntityDetailView::showMore);
    layout->addWidget(m_more, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    scroll->setWidget(column);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &EntityDetailView::followScroll);
    // The range changes without any scrolling when cards are added or the pane is resized, and the
    // position may then be near the end.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &EntityDetailView::followScroll);
    m_content = scroll;
    m_layout->addWidget(m_content);
    // Comes after the column, card layout, button and terms are in place, as it uses them all;
    // `loaded` follows once the first cards exist.
    showMore();
    emit loaded();
}

void EntityDetailView::showMore()
{
    if (!m_cards)
        return;
    // With 45 mentions and pages of 20, successive calls stop at 20, 40 and 45; a further call
    // adds nothing.
    const int end = std::min<int>(m_shown + mentionPage, int(m_details.mentions.size()));
    for (; m_shown < end; ++m_shown) {
        const Mention &mention = m_details.mentions[std::size_t(m_shown)];
        auto *card = new GraphCardButton(m_column);
        card->setObjectName(QStringLiteral("passageCard"));
        card->setProperty("chunkId", mention.chunkId);
        Kit::setPanel(card, PanelStyle::passageCard);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(10, 10, 10, 10);
        cardColumn->setSpacing(3);
        QString title = mention.title;
        if (mention.page)
            title += QStringLiteral(", page %1").arg(*mention.page);
        QLabel *titleLabel = Kit::label(title, TextStyle::body, Kit::defaultInk(TextStyle::body), card, false, QFont::DemiBold);
        titleLabel->setObjectName(QStringLiteral("passageTitle"));
        titleLabel->setWordWrap(true); // a long file name breaks at its hyphens instead of widening the column
        // Lets clicks on the label reach the card underneath, which is the button; the passage
        // text below needs the same.
        titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        cardColumn->addWidget(titleLabel);
        auto *text = new PassageText(mention.text, m_terms, 4, card);
        text->setObjectName(QStringLiteral("passageText"));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        Kit::setInk(text, Brand::Surface::softInk);
        cardColumn->addWidget(text);
        // A copy for the click handler, since a reload replaces the mentions this reference points
        // into.
        const Mention ref = mention;
        connect(card, &QAbstractButton::clicked, this,
                [this, ref] { emit openDocument(ref.path, ref.title, ref.page, ref.text); });
        m_cards->addWidget(card);
    }
    // Hiding the button also ends the loading by scroll, because `followScroll` checks it.
    m_more->setVisible(m_shown < int(m_details.mentions.size()));
}

void EntityDetailView::followScroll()
{
    // Near the end of what is shown, the next page comes without a click.
    auto *scroll = qobject_cast<QScrollArea *>(m_content);
    // The cast gives null for the "Gone" state, which is no scroll area. `isHidden` is true only
    // for a button hidden explicitly, whereas `!isVisible()` would also hold while the window
    // itself is not shown.
    if (!scroll || !m_more || m_more->isHidden())
        return;
    QScrollBar *bar = scroll->verticalScrollBar();
    // Loads within half a viewport of the end: with a maximum of 2000 and a viewport 600 high,
    // from 1700 on. A maximum of 0 means everything fits, and then the button alone brings the
    // next page.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum() - scroll->viewport()->height() / 2)
        showMore();
}
