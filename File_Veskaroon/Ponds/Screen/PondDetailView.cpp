#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Screen/EmptyPondCard.h"
#include "File_Veskaroon/Ponds/Screen/LockedPondView.h"
#include "File_Veskaroon/Ponds/Screen/PondFoldersSheet.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "File_Veskaroon/Ponds/Screen/PondTabs.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "VeskGraph/PondChat.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondLibrary.h"
#include "VeskGraph/PondStore.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The frame and card shown while files hover over the screen; it never takes clicks.
class DropOverlay : public QWidget {
public:
    DropOverlay(const QString &pondName, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dropOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QVBoxLayout(this);
        auto *card = new QLabel(QStringLiteral("Drop to add to %1").arg(pondName), this);
        card->setObjectName(QStringLiteral("dropCard"));
        card->setTextFormat(Qt::PlainText);
        card->setProperty("symbol", QStringLiteral("tray.and.arrow.down.fill"));
        QFont font = card->font();
        font.setPointSize(18);
        font.setWeight(QFont::DemiBold);
        card->setFont(font);
        Kit::setPanel(card, Brand::yellow50, 18, 2, 16);
        Kit::setInk(card, Brand::outline);
        layout->addWidget(card, 0, Qt::AlignCenter);
        hide();
    }

    QString text() const { return findChild<QLabel *>()->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(10, 10, -10, -10), 22, 22);
        QColor fill(0xC9, 0xF2, 0xA4);
        fill.setAlphaF(0.35);
        painter.fillPath(path, fill);
        QPen pen(Brand::green200, 4);
        pen.setDashPattern({10.0 / 4, 8.0 / 4});
        painter.setPen(pen);
        painter.drawPath(path);
    }
};

QCoro::Task<void> ingestIn(QPointer<PondsModel> ponds, PondInfo pond)
{
    if (!ponds)
        co_return;
    co_await ponds->ingest(pond);
}

// The mapping pass that follows a rebuild: `done` before it and once it has ended.
QCoro::Task<void> mapAfterRebuild(QPointer<PondIngestor> ingestor, std::function<void()> done)
{
    done();
    if (ingestor)
        co_await ingestor->mapGraph();
    done();
}

} // namespace

PondDetailView::PondDetailView(AppModel &model, PondInfo pond, TabFactory tabs, PondScreenActions actions, QWidget *parent)
    : PondDetailView(*model.ponds(), &model, std::move(pond), std::move(tabs), std::move(actions), parent)
{
}

PondDetailView::PondDetailView(PondsModel &ponds, PondInfo pond, TabFactory tabs, PondScreenActions actions, QWidget *parent)
    : PondDetailView(ponds, nullptr, std::move(pond), std::move(tabs), std::move(actions), parent)
{
}

PondDetailView::PondDetailView(PondsModel &ponds, AppModel *model, PondInfo pond, TabFactory tabs, PondScreenActions actions, QWidget *parent)
    : QWidget(parent), m_ponds(ponds), m_model(model), m_pond(std::move(pond)), m_tabFactory(std::move(tabs)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("pondDetailView"));
    setWindowTitle(m_pond.name);
    setAttribute(Qt::WA_StyledBackground);
    Kit::setPanel(this, Brand::Surface::background, 0);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_graphWrites = new StoreWrite(this);
    connect(m_graphWrites, &StoreWrite::waitingForPondChanged, this, [this](bool waiting) {
        if (waiting)
            showNotice(StoreWrite::busyText);
        else
            clearNotice(StoreWrite::busyText);
    });
    connect(m_ponds.library(), &PondLibrary::pondsChanged, this, &PondDetailView::redraw);
    connect(&m_ponds, &PondsModel::storeStateChanged, this, [this](const QUuid &id) {
        if (id.isNull() || id == m_pond.id)
            redraw();
    });
    connect(&m_ponds, &PondsModel::unlockedChanged, this, &PondDetailView::redraw);
    connect(&m_ponds, &PondsModel::ingestorsChanged, this, &PondDetailView::redraw);
    redraw();
}

PondDetailView::~PondDetailView() = default;

PondDetailView *PondDetailView::containing(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *screen = qobject_cast<PondDetailView *>(w))
            return screen;
    }
    return nullptr;
}

bool PondDetailView::gated() const
{
    return m_pond.locked.value_or(false) && !m_ponds.unlocked().contains(m_pond.id);
}

std::shared_ptr<PondStore> PondDetailView::store() const
{
    return m_ponds.storeOrNone(m_pond);
}

void PondDetailView::redraw()
{
    if (gated()) {
        setAcceptDrops(false);
        if (!m_locked) {
            m_locked = new LockedPondView(m_ponds, m_pond, m_actions, this);
            m_outer->addWidget(m_locked);
        }
        return;
    }
    if (m_locked) {
        m_locked->hide();
        m_locked->deleteLater();
        m_locked = nullptr;
    }
    if (waitsForOpening())
        return;
    setAcceptDrops(true);
    if (!m_open)
        buildOpenScreen();
    if (showsProblem())
        return;

    // The store is open: the ingestor is assembled from it without touching the database.
    watchIngestor(m_ponds.openIngestor(m_pond));
    const std::shared_ptr<PondStore> pondStore = store();
    m_counts.request(
        StoreRead<Counts>::busy(m_ingestor),
        [pondStore] {
            Counts counts;
            if (pondStore) {
                try {
                    counts.reviews = int(pondStore->openProposals().size());
                } catch (...) {
                    counts.reviews = 0;
                }
                counts.documents = pondStore->documentCount();
            }
            return counts;
        },
        [this](Counts counts) {
            m_tabs->setReviews(counts.reviews);
            const bool reading = m_ingestor && m_ingestor->running();
            m_emptyHolder->setVisible(counts.documents == 0 && !reading);
        });
    if (m_ingestor && m_ingestor->running())
        m_emptyHolder->setVisible(false);
    if (m_mappingAction) {
        m_mappingAction->setText(m_ponds.currentPond(m_pond).mappingPaused.value_or(false) ? QStringLiteral("Resume Mapping")
                                                                                            : QStringLiteral("Pause Mapping"));
    }
    const QString identity = identityFor(m_tab);
    if (identity != m_tabIdentity)
        rebuildTabView(identity);
}

bool PondDetailView::waitsForOpening()
{
    // The first opening after an update may bring a large database up to date for seconds, and
    // a database another program holds keeps it waiting: it runs in the background, and the
    // screen says so meanwhile.
    if (m_ponds.storeState(m_pond.id) == PondsModel::StoreState::closed)
        m_ponds.openStore(m_pond);
    const PondsModel::StoreState state = m_ponds.storeState(m_pond.id);
    const bool waiting = state == PondsModel::StoreState::opening || state == PondsModel::StoreState::closed;
    if (!m_open && waiting) {
        setAcceptDrops(false);
        if (!m_opening) {
            m_opening = new QWidget(this);
            m_opening->setObjectName(QStringLiteral("pondOpening"));
            auto *column = new QVBoxLayout(m_opening);
            column->setContentsMargins(24, 24, 24, 24);
            column->addStretch(1);
            auto *view = new EmptyStateView(QStringLiteral("Opening \u201c%1\u201d\u2026").arg(m_pond.name),
                                            QStringLiteral("clock.arrow.circlepath"),
                                            QStringLiteral("Getting the pond ready. A pond from an earlier version is brought up to "
                                                           "date once, which takes a moment when it is large."),
                                            m_opening);
            column->addWidget(view);
            auto *busy = new QProgressBar(m_opening);
            busy->setRange(0, 0); // no steps to count: it moves until the pond is open
            busy->setTextVisible(false);
            busy->setFixedWidth(220);
            busy->setAccessibleName(QStringLiteral("Opening the pond"));
            Kit::setProgressFill(busy, Brand::Surface::accent);
            column->addWidget(busy, 0, Qt::AlignHCenter);
            column->addStretch(1);
            m_outer->addWidget(m_opening);
        }
        return true;
    }
    if (m_opening) {
        m_opening->hide();
        m_opening->deleteLater();
        m_opening = nullptr;
    }
    return false;
}

QString PondDetailView::problemText() const
{
    return m_problem && !m_problem->isHidden() ? m_problemText->text() : QString();
}

bool PondDetailView::showsProblem()
{
    const PondsModel::StoreState state = m_ponds.storeState(m_pond.id);
    const bool problem = PondsModel::closedByProblem(state);
    if (problem && !m_problem)
        buildProblem();
    if (m_problem) {
        m_problem->setVisible(problem);
        if (problem) {
            m_problemTitle->setText(m_ponds.storeProblemTitle(m_pond.id));
            m_problemText->setText(m_ponds.storeProblemText(m_pond.id));
            // A busy database is tried again by itself; the others only when asked.
            m_problemWaiting->setVisible(state == PondsModel::StoreState::busy);
            m_problemRetry->setVisible(state != PondsModel::StoreState::busy);
            m_problemSymbol->setProperty("symbol", state == PondsModel::StoreState::busy ? QStringLiteral("clock.arrow.circlepath")
                                                                                       : QStringLiteral("exclamationmark.triangle.fill"));
        }
    }
    // Nothing of the store is shown, nor asked for, while it stays closed: no count, no empty card,
    // no tab (each would read the store).
    m_tabs->setVisible(!problem);
    m_tabHost->setVisible(!problem);
    if (problem) {
        m_emptyHolder->setVisible(false);
        if (m_tabView) {
            m_tabView->deleteLater();
            m_tabView = nullptr;
            m_tabIdentity.clear();
        }
        watchIngestor(nullptr);
    }
    if (problem || m_problemShown)
        m_header->redraw();
    m_problemShown = problem;
    return problem;
}

void PondDetailView::buildProblem()
{
    m_problem = new QWidget(m_open);
    m_problem->setObjectName(QStringLiteral("pondProblem"));
    auto *column = new QVBoxLayout(m_problem);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(10);
    column->addStretch(1);
    m_problemSymbol = new QLabel(m_problem);
    m_problemSymbol->setText(QStringLiteral("!"));
    m_problemSymbol->setAlignment(Qt::AlignHCenter);
    Kit::setTextStyle(m_problemSymbol, TextStyle::display);
    Kit::setInk(m_problemSymbol, Brand::Surface::softInk);
    column->addWidget(m_problemSymbol, 0, Qt::AlignHCenter);
    m_problemTitle = Kit::label(QString(), TextStyle::heading, Brand::Surface::ink, m_problem, true, QFont::Bold);
    m_problemTitle->setObjectName(QStringLiteral("problemTitle"));
    m_problemTitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_problemTitle);
    m_problemText = Kit::label(QString(), TextStyle::body, Brand::Surface::softInk, m_problem, true);
    m_problemText->setObjectName(QStringLiteral("problemText"));
    m_problemText->setAlignment(Qt::AlignHCenter);
    // The whole width, so that it wraps (a label placed by its own size would keep one line).
    column->addWidget(m_problemText);
    m_problemWaiting = new QProgressBar(m_problem);
    m_problemWaiting->setRange(0, 0);
    m_problemWaiting->setTextVisible(false);
    m_problemWaiting->setFixedWidth(220);
    m_problemWaiting->setAccessibleName(QStringLiteral("Waiting for the pond's database"));
    Kit::setProgressFill(m_problemWaiting, Brand::Surface::accent);
    column->addWidget(m_problemWaiting, 0, Qt::AlignHCenter);
    m_problemRetry = new CartoonButton(QStringLiteral("Try Again"), {Brand::Surface::card, false}, m_problem);
    m_problemRetry->setObjectName(QStringLiteral("problemRetry"));
    connect(m_problemRetry, &QPushButton::clicked, this, [this] { m_ponds.openStore(m_pond); });
    column->addWidget(m_problemRetry, 0, Qt::AlignHCenter);
    column->addStretch(2);
    // In the tab area's place, under the header.
    auto *openColumn = static_cast<QVBoxLayout *>(m_open->layout());
    openColumn->insertWidget(openColumn->indexOf(m_tabHost), m_problem, 1);
}

void PondDetailView::watchIngestor(PondIngestor *ingestor)
{
    if (ingestor == m_ingestor.data() && (ingestor || m_ingestorConnections.isEmpty()))
        return;
    for (const auto &connection : std::as_const(m_ingestorConnections))
        disconnect(connection);
    m_ingestorConnections.clear();
    m_ingestor = ingestor;
    if (ingestor) {
        m_ingestorConnections << connect(ingestor, &PondIngestor::runningChanged, this, &PondDetailView::redraw)
                              << connect(ingestor, &PondIngestor::progressChanged, this, &PondDetailView::redraw)
                              << connect(ingestor, &PondIngestor::graphProgressChanged, this, &PondDetailView::redraw)
                              << connect(ingestor, &PondIngestor::graphProgressChanged, this, &PondDetailView::graphGrew)
                              << connect(ingestor, &PondIngestor::graphPausedChanged, this, &PondDetailView::redraw);
    }
    if (m_header)
        m_header->setIngestor(ingestor);
}

void PondDetailView::buildOpenScreen()
{
    m_open = new QWidget(this);
    m_open->setObjectName(QStringLiteral("openPond"));
    auto *column = new QVBoxLayout(m_open);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildMenu();
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 0);
    bar->addStretch(1);
    bar->addWidget(m_menuButton);
    column->addLayout(bar);

    m_header = new PondHeader(m_ponds, m_pond, nullptr, [this] { editFolders(); }, m_actions, m_open);
    column->addWidget(m_header);
    m_tabs = new PondTabs(m_tab, 0, m_open);
    connect(m_tabs, &PondTabs::selected, this, &PondDetailView::setTab);
    column->addWidget(m_tabs);

    m_noticeCard = new QWidget(m_open);
    auto *noticeOuter = new QHBoxLayout(m_noticeCard);
    noticeOuter->setContentsMargins(18, 0, 18, 10);
    m_noticeText = new QLabel(m_noticeCard);
    m_noticeText->setObjectName(QStringLiteral("noticeCard"));
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setProperty("symbol", QStringLiteral("checkmark.circle.fill"));
    Kit::setPanel(m_noticeText, Brand::green50, 14, 2, QMargins(14, 8, 14, 8), QFont::DemiBold);
    Kit::setInk(m_noticeText, Brand::outline);
    noticeOuter->addWidget(m_noticeText);
    m_noticeCard->hide();
    column->addWidget(m_noticeCard);

    m_emptyHolder = new QWidget(m_open);
    auto *emptyLayout = new QHBoxLayout(m_emptyHolder);
    emptyLayout->setContentsMargins(18, 0, 18, 12);
    m_emptyCard = new EmptyPondCard(m_ponds, m_pond, [this] { pickDocuments(); }, m_actions, m_emptyHolder);
    emptyLayout->addWidget(m_emptyCard);
    column->addWidget(m_emptyHolder);

    m_tabHost = new QWidget(m_open);
    m_tabHost->setObjectName(QStringLiteral("tabHost"));
    m_tabLayout = new QVBoxLayout(m_tabHost);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tabHost, 1);

    m_outer->addWidget(m_open);
    m_overlay = new DropOverlay(m_pond.name, this);
    m_overlay->setGeometry(rect());
}

void PondDetailView::buildMenu()
{
    m_menu = new QMenu(QStringLiteral("Pond"), this);
    m_menu->setObjectName(QStringLiteral("pondMenu"));
    m_menu->addAction(QStringLiteral("Add Documents…"), this, &PondDetailView::pickDocuments);
    m_menu->addAction(QStringLiteral("Show Folder in Files"), this, &PondDetailView::showFolders);
    m_menu->addAction(QStringLiteral("Folders…"), this, &PondDetailView::editFolders);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Update Now"), this, &PondDetailView::updateNow);
    m_mappingAction = m_menu->addAction(QStringLiteral("Pause Mapping"), this, &PondDetailView::toggleMapping);
    m_menu->addAction(QStringLiteral("New Chat"), this, &PondDetailView::newChat);
    m_menu->addAction(QStringLiteral("Kinds of Thing…"), this, &PondDetailView::editKinds);
    m_menu->addAction(QStringLiteral("Rebuild Graph"), this, &PondDetailView::rebuildGraph);
    QMenu *exports = m_menu->addMenu(QStringLiteral("Export"));
    for (const PondExport &format : PondExport::allCases())
        exports->addAction(format.title(), this, [this, format] { exportGraph(format); });
    m_menuButton = new MenuButton(QStringLiteral("Pond"), m_menu, this);
    m_menuButton->setObjectName(QStringLiteral("pondMenuButton"));
    m_menuButton->setProperty("symbol", QStringLiteral("ellipsis.circle"));
}

QMenu *PondDetailView::pondMenu() const
{
    return gated() ? nullptr : m_menu;
}

QAction *PondDetailView::menuAction(const QString &text) const
{
    if (!m_menu)
        return nullptr;
    QList<QMenu *> menus{m_menu};
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
            if (action->menu())
                menus << action->menu();
        }
    }
    return nullptr;
}

PondFoldersSheet *PondDetailView::foldersSheet() const
{
    return m_foldersSheet.data();
}

QDialog *PondDetailView::kindsSheet() const
{
    return m_kindsSheet.data();
}

bool PondDetailView::showsEmptyCard() const
{
    return m_emptyHolder && !m_emptyHolder->isHidden() && !gated();
}

// ---- tabs ---------------------------------------------------------------------------------------------

QString PondDetailView::identityFor(Tab tab) const
{
    // A tab that follows the graph is not rebuilt as mapping goes on (that threw away the user's
    // scroll, selection and layout and built hundreds of rows after every document): it follows
    // in place through `graphGrew`. Only an explicit refresh (a new graph, a merge) rebuilds it.
    if (!PondTabInfo::followsGraph(tab))
        return PondTabInfo::caseName(tab);
    return QStringLiteral("%1-%2").arg(PondTabInfo::caseName(tab)).arg(m_refresh);
}

void PondDetailView::graphGrew()
{
    if (!m_ingestor || !PondTabInfo::followsGraph(m_tab) || !m_tabView)
        return;
    const int done = m_ingestor->graphProgress().done;
    const bool finished = !m_ingestor->mapping();
    if (done == m_followedDone && !finished)
        return;
    if (!m_followTimer) {
        m_followTimer = new QTimer(this);
        m_followTimer->setSingleShot(true);
        m_followTimer->setInterval(followInterval);
        connect(m_followTimer, &QTimer::timeout, this, [this] {
            if (std::exchange(m_followWanted, false))
                followGraphNow();
        });
    }
    // The first change shows at once, later ones at most once per interval, and the end of the
    // pass always shows.
    if (m_followTimer->isActive() && !finished) {
        m_followWanted = true;
        return;
    }
    followGraphNow();
}

void PondDetailView::followGraphNow()
{
    if (!PondTabInfo::followsGraph(m_tab) || !m_tabView)
        return;
    m_followedDone = m_ingestor ? m_ingestor->graphProgress().done : m_followedDone;
    if (m_followTimer)
        m_followTimer->start();
    if (auto *follower = dynamic_cast<GraphFollower *>(m_tabView))
        follower->followGraph();
}

void PondDetailView::rebuildTabView(const QString &identity)
{
    if (m_tabView) {
        // Later, not now: the old view may be the one whose signal led here.
        m_tabLayout->removeWidget(m_tabView);
        m_tabView->hide();
        m_tabView->deleteLater();
        m_tabView = nullptr;
    }
    m_tabIdentity = identity;
    // A fresh view shows the graph as it is now.
    m_followedDone = m_ingestor ? m_ingestor->graphProgress().done : -1;
    QWidget *view = m_tabFactory ? m_tabFactory(m_tab, m_pond, m_tabHost) : nullptr;
    if (!view) {
        view = new QWidget(m_tabHost);
        view->setObjectName(QStringLiteral("emptyTabPage"));
    }
    if (view->parentWidget() != m_tabHost)
        view->setParent(m_tabHost);
    m_tabView = view;
    m_tabLayout->addWidget(view);
    view->show();
}

void PondDetailView::setTab(Tab tab)
{
    if (m_tabs)
        m_tabs->setSelection(tab);
    const bool changed = tab != m_tab;
    m_tab = tab;
    if (changed) {
        // A newly chosen tab always gets a fresh view.
        if (m_tabHost)
            rebuildTabView(identityFor(tab));
        emit tabChanged();
    }
}

void PondDetailView::setEntity(std::optional<qint64> entity)
{
    if (entity == m_entity)
        return;
    m_entity = entity;
    emit entityChanged();
}

void PondDetailView::showEntity(qint64 entity)
{
    setEntity(entity);
    setTab(Tab::things);
}

void PondDetailView::graphEdited()
{
    if (gated())
        return;
    redraw();
    if (m_header)
        m_header->redraw();
}

void PondDetailView::raiseRefresh()
{
    ++m_refresh;
    emit refreshChanged();
    if (m_tabHost && !gated()) {
        const QString identity = identityFor(m_tab);
        if (identity != m_tabIdentity)
            rebuildTabView(identity);
    }
}

// ---- adding documents ---------------------------------------------------------------------------------

void PondDetailView::pickDocuments()
{
    const std::optional<std::vector<QUrl>> chosen = m_actions.documents(QStringLiteral("Add to ") + m_pond.name, pickMessage, this);
    if (!chosen || chosen->empty())
        return;
    addFiles(*chosen);
}

void PondDetailView::addFiles(const std::vector<QUrl> &files)
{
    PondFiles::Added added;
    try {
        added = m_ponds.addFiles(files, m_ponds.currentPond(m_pond));
    } catch (const std::exception &error) {
        m_actions.fail(describeError(error), this);
        return;
    }
    showNotice(addedMessage(added, m_pond.name));
}

QString PondDetailView::addedMessage(const PondFiles::Added &added, const QString &pondName)
{
    const qsizetype unreadable = added.unreadable.size();
    const qsizetype n = qsizetype(added.copied.size()) - unreadable;
    QStringList sentences;
    if (n == 1)
        sentences << QStringLiteral("Added 1 document to ") + pondName + QStringLiteral(".");
    else
        sentences << QStringLiteral("Added %1 documents to ").arg(n) + pondName + QStringLiteral(".");
    if (added.alreadyThere > 0)
        sentences << QStringLiteral("%1 %2 already in it.").arg(added.alreadyThere).arg(added.alreadyThere == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (unreadable > 0) {
        const bool zip = std::any_of(added.unreadable.begin(), added.unreadable.end(),
                                     [](const QString &name) { return name.toLower().endsWith(QStringLiteral(".zip")); });
        if (zip)
            sentences << QStringLiteral("Zip files can't be read: unzip them first.");
        else
            sentences << QStringLiteral("%1 %2 can't be read and will be skipped.").arg(unreadable).arg(unreadable == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    }
    return sentences.join(QLatin1Char(' '));
}

void PondDetailView::showNotice(const QString &text)
{
    m_notice = text;
    if (m_noticeText) {
        m_noticeText->setText(text);
        m_noticeCard->show();
    }
    emit noticeChanged();
    QPointer<PondDetailView> self(this);
    QTimer::singleShot(noticeMilliseconds, this, [self, text] {
        if (self)
            self->clearNotice(text);
    });
}

void PondDetailView::clearNotice(const QString &text)
{
    // A newer, different notice stays for its own time; the busy sentence while the wait lasts.
    if (m_notice != text || (text == StoreWrite::busyText && m_graphWrites->waitingForPond()))
        return;
    m_notice.reset();
    if (m_noticeCard)
        m_noticeCard->hide();
    emit noticeChanged();
}

// ---- drops --------------------------------------------------------------------------------------------

std::vector<QUrl> PondDetailView::fileUrls(const QList<QUrl> &urls)
{
    std::vector<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.push_back(url);
    }
    return files;
}

void PondDetailView::setDropping(bool dropping)
{
    if (m_dropping == dropping)
        return;
    m_dropping = dropping;
    if (m_overlay) {
        m_overlay->setGeometry(rect());
        m_overlay->setVisible(dropping);
        if (dropping)
            m_overlay->raise();
    }
    emit droppingChanged();
}

void PondDetailView::dragEnterEvent(QDragEnterEvent *event)
{
    if (gated() || !event->mimeData()->hasUrls() || fileUrls(event->mimeData()->urls()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropping(true);
}

void PondDetailView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dropping)
        event->acceptProposedAction();
    else
        event->ignore();
}

void PondDetailView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropping(false);
    event->accept();
}

void PondDetailView::dropEvent(QDropEvent *event)
{
    setDropping(false);
    const std::vector<QUrl> files = gated() || !event->mimeData()->hasUrls() ? std::vector<QUrl>() : fileUrls(event->mimeData()->urls());
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    addFiles(files);
}

void PondDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

// ---- the menu's other commands -----------------------------------------------------------------------

void PondDetailView::showFolders()
{
    const std::vector<QUrl> folders = m_ponds.library()->folders(m_ponds.currentPond(m_pond));
    if (folders.size() == 1)
        m_actions.open(folders.front());
    else
        m_actions.show(folders);
}

void PondDetailView::editFolders()
{
    if (m_foldersSheet) {
        m_foldersSheet->raise();
        return;
    }
    m_foldersSheet = new PondFoldersSheet(m_ponds, m_pond, m_actions, this);
    m_foldersSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_foldersSheet->open();
}

void PondDetailView::editKinds()
{
    if (m_kindsSheet) {
        m_kindsSheet->raise();
        return;
    }
    const std::shared_ptr<PondStore> pondStore = store();
    QDialog *sheet = nullptr;
    if (pondStore && m_kindsEditor) {
        QPointer<PondDetailView> self(this);
        sheet = m_kindsEditor(pondStore, [self] {
            if (self)
                self->raiseRefresh();
        }, this);
    }
    if (!sheet) {
        // Without a store there is nothing to edit; the sheet only says so and closes.
        sheet = new QDialog(this);
        sheet->setObjectName(QStringLiteral("kindsUnavailable"));
        auto *layout = new QVBoxLayout(sheet);
        auto *label = new QLabel(QStringLiteral("The kinds of thing of this pond can't be edited right now."), sheet);
        layout->addWidget(label);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
        connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
        layout->addWidget(buttons);
    }
    m_kindsSheet = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void PondDetailView::updateNow()
{
    Async::detach(ingestIn(QPointer<PondsModel>(&m_ponds), m_ponds.currentPond(m_pond)));
}

void PondDetailView::toggleMapping()
{
    const bool paused = m_ponds.currentPond(m_pond).mappingPaused.value_or(false);
    m_ponds.setMappingPaused(!paused, m_ponds.currentPond(m_pond));
}

void PondDetailView::newChat()
{
    if (PondChat *chat = m_ponds.openChat(m_pond))
        chat->clear();
}

void PondDetailView::rebuildGraph()
{
    QPointer<PondDetailView> self(this);
    const auto map = [self] {
        if (!self)
            return;
        Async::detach(mapAfterRebuild(QPointer<PondIngestor>(self->m_ingestor.data()), [self] {
            if (self)
                self->raiseRefresh();
        }));
    };
    const std::shared_ptr<PondStore> pondStore = store();
    if (!pondStore) {
        map();
        return;
    }
    // The graph is emptied on a worker: the reset waits for a write of our own pass under way
    // and, kept and tried again, for another program that holds the database.
    m_graphWrites->start(pondStore, [](PondStore &store) { store.resetGraph(); },
                         [self, map](std::optional<QString> failure) {
                             if (self && failure)
                                 self->showNotice(rebuildFailedText + *failure);
                             // The mapping pass starts over all the same: it maps what is unmapped.
                             map();
                         });
}

void PondDetailView::exportGraph(PondExport format)
{
    const std::shared_ptr<PondStore> pondStore = store();
    if (!pondStore)
        return;
    const std::optional<QUrl> chosen = m_actions.folder(QStringLiteral("Export Here"), this);
    if (!chosen)
        return;
    const QString target = format.folderIn(chosen->toLocalFile(), m_pond.name);
    showNotice(QStringLiteral("Exporting the graph of ") + m_pond.name + QStringLiteral("…"));
    // Written on the worker pool (a large vault takes a while); back on the main thread the screen
    // says how it ended and the file manager shows the export folder, selected, in one window (file
    // managers open a window per item they are asked to show, and a vault has many).
    const QPointer<PondDetailView> self(this);
    const QString pondName = m_pond.name;
    const PondScreenActions actions = m_actions;
    Async::workers()->start([self, pondStore, format, pondName, target, actions] {
        std::vector<QUrl> written;
        std::optional<QString> failure;
        try {
            written = pondStore->exportGraph(format, pondName, target);
        } catch (const std::exception &error) {
            failure = describeError(error);
        } catch (...) {
            failure = QStringLiteral("The export could not be written.");
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, written, failure, pondName, target, actions] {
                if (failure) {
                    if (self)
                        self->showNotice(QStringLiteral("The export failed: ") + *failure);
                    actions.fail(*failure, self.data());
                    return;
                }
                if (self)
                    self->showNotice(QStringLiteral("Exported the graph of ") + pondName + QStringLiteral(" to “") +
                                     QFileInfo(target).fileName() + QStringLiteral("”."));
                actions.show({QUrl::fromLocalFile(target)});
            },
            Qt::QueuedConnection);
    });
}

