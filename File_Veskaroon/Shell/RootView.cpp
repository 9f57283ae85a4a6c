#include "File_Veskaroon/Shell/RootView.h"

#include <utility>

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Symbols.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/SignInView.h"
#include "Base/Async.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <algorithm>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Keeps the right button from choosing a row: it only opens the row's menu. Choosing a locked
// pond would ask for its password before the menu could show.
class RightButtonLeavesSelection final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            || event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

constexpr int kindRole = Qt::UserRole;
constexpr int pondRole = Qt::UserRole + 1;
constexpr int actionRole = Qt::UserRole + 2;
constexpr int newPondAction = 1;

// The symbol before a sidebar row: by destination, and for a pond by the way it is kept.
QString sidebarSymbol(const QListWidgetItem *item, const std::vector<PondInfo> &ponds)
{
    if (item->data(actionRole).toInt() == newPondAction)
        return QStringLiteral("plus.circle");
    if (!item->data(kindRole).isValid())
        return {};
    switch (RootView::Destination::Kind(item->data(kindRole).toInt())) {
    case RootView::Destination::Kind::pond: return QStringLiteral("drop");
    case RootView::Destination::Kind::history: return QStringLiteral("clock.arrow.circlepath");
    case RootView::Destination::Kind::videos: return QStringLiteral("film.stack");
    case RootView::Destination::Kind::allPonds: return QStringLiteral("square.stack.3d.up");
    case RootView::Destination::Kind::lake:
        for (const PondInfo &pond : ponds) {
            if (pond.id.toString(QUuid::WithoutBraces).toUpper() == item->data(pondRole).toString()) {
                if (pond.locked.value_or(false))
                    return QStringLiteral("lock.fill");
                return pond.mode == PondInfo::Mode::cloud ? QStringLiteral("cloud") : QStringLiteral("water.waves");
            }
        }
        return QStringLiteral("water.waves");
    }
    return {};
}

// Draws each row's symbol in the colour of its text.
void drawSidebarSymbols(QListWidget *sidebar, const std::vector<PondInfo> &ponds)
{
    for (int row = 0; row < sidebar->count(); ++row) {
        QListWidgetItem *item = sidebar->item(row);
        const QString symbol = sidebarSymbol(item, ponds);
        if (symbol.isEmpty())
            continue;
        const QBrush foreground = item->foreground();
        const QColor colour = foreground.style() == Qt::NoBrush ? Brand::accent() : foreground.color();
        // On the selection's highlight the symbol takes the highlighted text's colour: the accent
        // would sink into the highlight.
        item->setIcon(Symbols::icon(symbol, colour, sidebar->palette().color(QPalette::HighlightedText)));
        item->setData(Qt::UserRole + 3, symbol);
    }
}

QListWidgetItem *destinationRow(const QString &text, const RootView::Destination &destination)
{
    auto *item = new QListWidgetItem(text);
    item->setData(kindRole, int(destination.kind));
    item->setData(pondRole, destination.pondId.toString(QUuid::WithoutBraces).toUpper());
    return item;
}

std::optional<RootView::Destination> destinationOf(const QListWidgetItem *item)
{
    if (!item || !item->data(kindRole).isValid())
        return std::nullopt;
    const auto kind = RootView::Destination::Kind(item->data(kindRole).toInt());
    return RootView::Destination{kind, kind == RootView::Destination::Kind::lake
                                           ? QUuid::fromString(item->data(pondRole).toString())
                                           : QUuid()};
}

// The sentences of the set-aside line: as tall as their lines at the width they are given, up to
// six lines, then scrolled. Its height does not follow its width, so that on a narrow window the
// wrapped sentences never hold the whole window taller than the screen.
class SentencesArea final : public QScrollArea {
public:
    explicit SentencesArea(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("setAsideSentences"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        viewport()->setAutoFillBackground(false);
    }
    void setText(QLabel *text)
    {
        m_text = text;
        setWidget(m_text);
        // The notice's own panel shows through (setting the widget filled its background).
        m_text->setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        const int width = std::max(200, viewport()->width());
        const int lines = m_text ? m_text->heightForWidth(width) : 0;
        return QSize(width, std::min(lines, maxLines * fontLine()));
    }
    QSize minimumSizeHint() const override { return QSize(100, std::min(sizeHint().height(), 2 * fontLine())); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (event->oldSize().width() != event->size().width())
            updateGeometry(); // the lines wrap anew
    }

private:
    static constexpr int maxLines = 6;
    int fontLine() const { return m_text ? m_text->fontMetrics().lineSpacing() : fontMetrics().lineSpacing(); }
    QLabel *m_text = nullptr;
};

// The sidebar and the screen beside it. A splitter passes on nothing of its panes' least sizes
// changing (a screen whose content was laid out anew for its width): the window would keep the
// least height the screen had before it was first laid out, and could open taller than the screen.
class NavigationSplit final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    bool event(QEvent *event) override
    {
        const bool taken = QSplitter::event(event);
        if (event->type() == QEvent::LayoutRequest) {
            const QSize least = minimumSizeHint();
            if (least != m_least) {
                m_least = least;
                updateGeometry();
            }
        }
        return taken;
    }

private:
    QSize m_least;
};

} // namespace

RootView::RootView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("RootView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // What could not be read at start, told here as well as by a notification: without a
    // notification service (or with notifications off) this line is all the user sees of it.
    m_setAsideLine = new QWidget(this);
    m_setAsideLine->setObjectName(QStringLiteral("setAsideLine"));
    {
        auto *margin = new QVBoxLayout;
        margin->setContentsMargins(12, 10, 12, 4);
        // One line at rest, so the screens below keep their room on a small screen; the sentences,
        // which name whole paths, open under it on request.
        auto *line = new QVBoxLayout(m_setAsideLine);
        line->setContentsMargins(14, 6, 10, 6);
        line->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        QLabel *title = Kit::label(AppModel::setAsideTitle, TextStyle::body, m_setAsideLine, false);
        title->setObjectName(QStringLiteral("setAsideTitle"));
        Kit::setTextStyle(title, TextStyle::body, QFont::DemiBold);
        top->addWidget(title, 1);
        auto *details = new CartoonButton(QStringLiteral("Details"), {Brand::Surface::card, false}, m_setAsideLine);
        details->setObjectName(QStringLiteral("setAsideDetails"));
        top->addWidget(details, 0, Qt::AlignVCenter);
        auto *dismiss = new CartoonButton(QStringLiteral("Dismiss"), {Brand::Surface::card, false}, m_setAsideLine);
        dismiss->setObjectName(QStringLiteral("dismissSetAside"));
        top->addWidget(dismiss, 0, Qt::AlignVCenter);
        line->addLayout(top);
        auto *area = new SentencesArea(m_setAsideLine);
        m_setAsideText = Kit::label(QString(), TextStyle::body, area, true);
        m_setAsideText->setObjectName(QStringLiteral("setAsideText"));
        m_setAsideText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        area->setText(m_setAsideText);
        area->setVisible(false);
        m_setAsideText->setVisible(false);
        line->addWidget(area);
        connect(details, &QPushButton::clicked, this, [this, details, area] {
            const bool open = !m_setAsideText->isVisible();
            area->setVisible(open);
            m_setAsideText->setVisible(open);
            details->setText(open ? QStringLiteral("Hide Details") : QStringLiteral("Details"));
        });
        connect(dismiss, &QPushButton::clicked, this, [this] { m_model.dismissSetAside(); });
        Kit::setPanel(m_setAsideLine, PanelStyle::notice);
        margin->addWidget(m_setAsideLine);
        layout->addLayout(margin);
        m_setAsideMargin = margin;
    }
    connect(&m_model, &AppModel::setAsideChanged, this, &RootView::showSetAside);

    m_gate = new QStackedWidget(this);
    layout->addWidget(m_gate, 1);

    // Checking: a spinner in the middle of the window.
    m_checking = new QWidget(m_gate);
    {
        auto *centre = new QVBoxLayout(m_checking);
        auto *spinner = new QProgressBar(m_checking);
        spinner->setObjectName(QStringLiteral("checking"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(120);
        centre->addStretch();
        centre->addWidget(spinner, 0, Qt::AlignCenter);
        centre->addStretch();
    }
    m_gate->addWidget(m_checking);

    m_signIn = new SignInView(model, m_gate);
    m_gate->addWidget(m_signIn);

    // Signed in: the sidebar and the detail area.
    auto *split = new NavigationSplit(Qt::Horizontal, m_gate);
    m_navigation = split;
    m_sidebar = new QListWidget(split);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setMinimumWidth(180);
    m_sidebar->setFont(Kit::font(TextStyle::body));
    m_sidebar->setIconSize(QSize(18, 18));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    Kit::followItemInks(m_sidebar);
    m_detail = new QStackedWidget(split);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_empty = new QWidget(m_detail);
    m_detail->addWidget(m_empty);
    split->addWidget(m_sidebar);
    split->addWidget(m_detail);
    split->setStretchFactor(1, 1);
    split->setSizes({210, 890});
    split->setCollapsible(0, false);
    m_gate->addWidget(m_navigation);

    connect(m_sidebar, &QListWidget::itemClicked, this, &RootView::rowActivated);
    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!m_rebuilding && item && destinationOf(item))
            rowActivated(item);
    });
    connect(&m_model, &AppModel::sessionChanged, this, &RootView::updateGate);
    connect(Brand::notifier(), &BrandNotifier::changed, this, &RootView::rebuildSidebar);
    connect(m_model.ponds()->library(), &PondLibrary::pondsChanged, this, [this] {
        rebuildSidebar();
        showDetail();
    });
    // A pond row's context menu, and its spinner while an ingest pass of the pond runs.
    m_sidebar->setContextMenuPolicy(Qt::CustomContextMenu);
    m_sidebar->viewport()->installEventFilter(new RightButtonLeavesSelection(m_sidebar));
    connect(m_sidebar, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const auto destination = destinationOf(m_sidebar->itemAt(at));
        if (!destination || destination->kind != Destination::Kind::lake)
            return;
        if (QMenu *menu = pondMenu(destination->pondId, this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_sidebar->viewport()->mapToGlobal(at));
        }
    });
    connect(m_model.ponds(), &PondsModel::ingestorsChanged, this, &RootView::watchIngestors);
    connect(m_model.ponds(), &PondsModel::storeStateChanged, this, &RootView::markClosedPonds);
    watchIngestors();

    rebuildSidebar();
    showDetail();
    updateGate();
    showSetAside();
}

void RootView::showSetAside()
{
    const QStringList &sentences = m_model.setAside();
    m_setAsideText->setText(sentences.join(QLatin1Char(' ')));
    m_setAsideLine->setVisible(!sentences.isEmpty());
    // The margin round the line goes with it, so nothing is left above the screens.
    m_setAsideMargin->setContentsMargins(sentences.isEmpty() ? QMargins() : QMargins(12, 10, 12, 4));
}

RootView::Gate RootView::gate() const
{
    if (m_gate->currentWidget() == m_checking)
        return Gate::checking;
    if (m_gate->currentWidget() == m_signIn)
        return Gate::signIn;
    return Gate::navigation;
}

void RootView::updateGate()
{
    switch (m_model.session().state) {
    case AppModel::Session::State::checking:
        m_gate->setCurrentWidget(m_checking);
        break;
    case AppModel::Session::State::signingIn:
    case AppModel::Session::State::signedOut:
        m_gate->setCurrentWidget(m_signIn);
        break;
    case AppModel::Session::State::signedIn:
        m_gate->setCurrentWidget(m_navigation);
        break;
    }
}

QString RootView::title(const Destination &destination) const
{
    switch (destination.kind) {
    case Destination::Kind::pond:
        return QStringLiteral("Pond");
    case Destination::Kind::history:
        return QStringLiteral("History");
    case Destination::Kind::videos:
        return QStringLiteral("Videos");
    case Destination::Kind::allPonds:
        return QStringLiteral("All Ponds");
    case Destination::Kind::lake:
        for (const PondInfo &pond : m_model.ponds()->library()->ponds()) {
            if (pond.id == destination.pondId)
                return pond.name;
        }
        return {};
    }
    return {};
}

void RootView::rebuildSidebar()
{
    m_rebuilding = true;
    m_sidebar->clear();
    m_sidebar->addItem(destinationRow(QStringLiteral("Pond"), Destination::pond()));
    m_sidebar->addItem(destinationRow(QStringLiteral("History"), Destination::history()));
    m_sidebar->addItem(destinationRow(QStringLiteral("Videos"), Destination::videos()));

    auto *header = new QListWidgetItem(QStringLiteral("Ponds"));
    header->setFlags(Qt::NoItemFlags);
    header->setFont(Kit::font(TextStyle::caption, QFont::Bold));
    header->setData(Kit::itemInkRole, int(Brand::Surface::softInk));
    m_sidebar->addItem(header);

    const std::vector<PondInfo> &ponds = m_model.ponds()->library()->ponds();
    if (ponds.size() >= 2)
        m_sidebar->addItem(destinationRow(QStringLiteral("All Ponds"), Destination::allPonds()));
    for (const PondInfo &pond : ponds)
        m_sidebar->addItem(destinationRow(pond.name, Destination::lake(pond.id)));

    auto *newPond = new QListWidgetItem(QStringLiteral("New Pond…"));
    newPond->setFlags(Qt::ItemIsEnabled);
    newPond->setData(actionRole, newPondAction);
    newPond->setData(Kit::itemInkRole, int(Brand::Surface::softInk));
    m_sidebar->addItem(newPond);

    drawSidebarSymbols(m_sidebar, ponds);
    markClosedPonds();
    selectInSidebar();
    m_rebuilding = false;
    updateSpinners();
}

void RootView::watchIngestors()
{
    for (const auto &[id, ingestor] : m_model.ponds()->ingestors())
        connect(ingestor, &PondIngestor::runningChanged, this, &RootView::updateSpinners, Qt::UniqueConnection);
    updateSpinners();
}

void RootView::updateSpinners()
{
    const auto &ingestors = m_model.ponds()->ingestors();
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        const auto destination = destinationOf(item);
        if (!destination || destination->kind != Destination::Kind::lake)
            continue;
        const auto found = ingestors.find(destination->pondId);
        const bool running = found != ingestors.end() && found->second->running();
        QWidget *shown = m_sidebar->itemWidget(item);
        if (running && !shown) {
            // The row's own text stays drawn by the list; the spinner sits at its right end.
            auto *holder = new QWidget;
            holder->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 6, 0);
            line->addStretch();
            auto *spinner = new QProgressBar(holder);
            spinner->setObjectName(QStringLiteral("ingestSpinner"));
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(28, 8);
            line->addWidget(spinner, 0, Qt::AlignVCenter);
            m_sidebar->setItemWidget(item, holder);
        } else if (!running && shown) {
            m_sidebar->removeItemWidget(item);
        }
    }
}

void RootView::markClosedPonds()
{
    // A pond whose database stays closed (damaged, newer, held by another program) says so on
    // its row; the others keep their symbol of how they are kept.
    const std::vector<PondInfo> &ponds = m_model.ponds()->library()->ponds();
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        const auto destination = destinationOf(item);
        if (!destination || destination->kind != Destination::Kind::lake)
            continue;
        const PondsModel::StoreState state = m_model.ponds()->storeState(destination->pondId);
        const bool closed = PondsModel::closedByProblem(state);
        const QString tip = closed ? m_model.ponds()->storeProblemTitle(destination->pondId) : QString();
        const bool marked = item->data(Qt::UserRole + 3).toString() == QLatin1String("exclamationmark.triangle.fill");
        if (closed == marked && item->toolTip() == tip)
            continue;
        item->setToolTip(tip);
        if (closed) {
            const QColor colour = Brand::accent();
            item->setIcon(Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), colour,
                                        m_sidebar->palette().color(QPalette::HighlightedText)));
            item->setData(Qt::UserRole + 3, QStringLiteral("exclamationmark.triangle.fill"));
        } else {
            item->setData(Qt::UserRole + 3, QString());
            drawSidebarSymbols(m_sidebar, ponds);
        }
    }
}

bool RootView::showsSpinner(const QUuid &pondId) const
{
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (destinationOf(item) == Destination::lake(pondId))
            return m_sidebar->itemWidget(item) != nullptr;
    }
    return false;
}

QMenu *RootView::pondMenu(const QUuid &pondId, QWidget *parent)
{
    const auto &ponds = m_model.ponds()->library()->ponds();
    const auto found = std::find_if(ponds.begin(), ponds.end(), [&](const PondInfo &p) { return p.id == pondId; });
    if (found == ponds.end())
        return nullptr;
    const PondInfo pond = *found;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pondMenu"));
    QAction *update = menu->addAction(QStringLiteral("Update Now"));
    connect(update, &QAction::triggered, this, [ponds = QPointer<PondsModel>(m_model.ponds()), pond] {
        // Left to finish on its own; a pass of this pond already under way means no second one.
        if (ponds)
            Async::detach(ponds->ingest(pond));
    });
    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("Delete Pond…"));
    connect(remove, &QAction::triggered, this, [this, pond] { confirmDeletePond(pond); });
    return menu;
}

void RootView::confirmDeletePond(const PondInfo &pond)
{
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Delete Pond"),
                      QStringLiteral("Delete the ") + pond.name + QStringLiteral(" pond?"), QMessageBox::NoButton, this);
    alert.setObjectName(QStringLiteral("deletePondAlert"));
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(QStringLiteral("Its search index and summaries are deleted from this computer. "
                                            "The documents in its folders are not touched."));
    QPushButton *confirm = alert.addButton(QStringLiteral("Delete Pond"), QMessageBox::DestructiveRole);
    alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(confirm);
    alert.exec();
    if (alert.clickedButton() != confirm)
        return;
    if (m_destination == Destination::lake(pond.id))
        setDestination(Destination::pond());
    if (m_model.ponds()->deletePond(pond))
        return;
    QMessageBox failed(QMessageBox::Warning, QStringLiteral("Delete Pond"),
                       QStringLiteral("The vesk couldn\u2019t delete the ") + pond.name + QStringLiteral(" pond."),
                       QMessageBox::Ok, this);
    failed.setObjectName(QStringLiteral("deletePondFailedAlert"));
    failed.setTextFormat(Qt::PlainText);
    failed.setInformativeText(QStringLiteral("The list of ponds couldn\u2019t be saved, so the pond is kept as it was."));
    failed.exec();
}

void RootView::selectInSidebar()
{
    const bool was = m_rebuilding;
    m_rebuilding = true;
    const Destination shown = m_destination.value_or(Destination::pond());
    m_sidebar->clearSelection();
    m_sidebar->setCurrentItem(nullptr);
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (destinationOf(item) == shown) {
            m_sidebar->setCurrentItem(item);
            break;
        }
    }
    m_rebuilding = was;
}

void RootView::rowActivated(QListWidgetItem *item)
{
    if (!item)
        return;
    if (item->data(actionRole).toInt() == newPondAction) {
        // "New Pond…" never becomes the selection.
        selectInSidebar();
        emit newPondRequested();
        return;
    }
    if (auto destination = destinationOf(item))
        setDestination(*destination);
}

void RootView::setDestination(std::optional<Destination> destination)
{
    if (m_destination == destination)
        return;
    m_destination = destination;
    selectInSidebar();
    showDetail();
    emit destinationChanged();
}

void RootView::setScreen(const Destination &destination, QWidget *screen)
{
    for (auto it = m_screens.begin(); it != m_screens.end(); ++it) {
        if (it->first == destination) {
            m_detail->removeWidget(it->second);
            it->second->deleteLater();
            m_screens.erase(it);
            break;
        }
    }
    if (screen) {
        m_detail->addWidget(screen);
        m_screens.emplace_back(destination, screen);
    }
    showDetail();
}

QWidget *RootView::screenFor(const Destination &destination)
{
    for (const auto &[shown, screen] : m_screens) {
        if (shown == destination)
            return screen;
    }
    // Nothing handed in yet: a plain page with the destination's title.
    auto *page = new QWidget(m_detail);
    page->setObjectName(QStringLiteral("placeholder"));
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(title(destination), page);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    m_detail->addWidget(page);
    m_screens.emplace_back(destination, page);
    return page;
}

void RootView::showDetail()
{
    const Destination shown = m_destination.value_or(Destination::pond());
    const std::optional<Destination> previous = std::exchange(m_lastShown, shown);
    if (shown.kind == Destination::Kind::lake) {
        const auto &ponds = m_model.ponds()->library()->ponds();
        const auto pond = std::find_if(ponds.begin(), ponds.end(), [&](const PondInfo &p) { return p.id == shown.pondId; });
        if (pond == ponds.end()) {
            m_detail->setCurrentWidget(m_empty);
            return;
        }
        if (m_pondScreenFactory) {
            if (!m_pondScreen || previous != shown) {
                if (m_pondScreen) {
                    m_detail->removeWidget(m_pondScreen);
                    m_pondScreen->deleteLater();
                }
                m_pondScreen = m_pondScreenFactory(*pond, m_detail);
                if (!m_pondScreen)
                    m_pondScreen = new QWidget(m_detail);
                m_detail->addWidget(m_pondScreen);
            }
            m_detail->setCurrentWidget(m_pondScreen);
            return;
        }
    }
    m_detail->setCurrentWidget(screenFor(shown));
}

void RootView::setPondScreenFactory(PondScreenFactory factory)
{
    m_pondScreenFactory = std::move(factory);
    if (m_pondScreen) {
        m_detail->removeWidget(m_pondScreen);
        m_pondScreen->deleteLater();
    }
    m_lastShown.reset();
    showDetail();
}

QWidget *RootView::currentScreen() const
{
    return m_detail->currentWidget();
}
