#include "File_Veskaroon/Tray/TrayPanel.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Tray/Tray.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Brand/WindowFit.h"
#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "File_Veskaroon/Shell/AppModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int panelWidth = 300;
constexpr qsizetype shownFiles = 4;
constexpr std::size_t shownRecent = 4;
// The least height of the scrolled middle: a few rows.
constexpr int minimumMiddle = 80;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A small one-line note in the soft ink.
QLabel *trayCaption(const QString &text, QWidget *parent)
{
    return Kit::label(text, TextStyle::caption, parent);
}

// The kit's middle-eliding label, squeezed as the row needs.
QLabel *trayElided(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(text, TextStyle::body, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(40);
    return label;
}

// A row's symbol, drawn in the row's text colour.
QLabel *traySymbol(const QString &symbol, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setFixedSize(16, 16);
    mark->setProperty("symbol", symbol);
    return mark;
}

// The panel's middle: as tall as its rows while the screen has room for them, else as tall as
// the room and scrolled, with its scroll bar always shown so the rows are laid out at one width.
class PanelMiddle final : public QScrollArea {
public:
    explicit PanelMiddle(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("panelMiddle"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(minimumMiddle);
        // The panel's own background shows through.
        viewport()->setAutoFillBackground(false);
    }

    // The height the rows need at `width`.
    int rowsHeight(int width) const
    {
        QLayout *rows = widget()->layout();
        return std::max(1, rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : rows->totalSizeHint().height());
    }

    // The room the scroll bar takes beside the rows.
    int scrollBarWidth() const { return verticalScrollBar()->sizeHint().width(); }

    // Shows the rows `rows` high in `height`, scrolled when `scrolls`. Changes nothing that is so
    // already, so fitting again asks for no new layout.
    void showRows(int rows, int height, bool scrolls)
    {
        const Qt::ScrollBarPolicy policy = scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
        if (widget()->minimumHeight() != rows)
            widget()->setMinimumHeight(rows);
        if (minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
    }
};

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace

// ---- the drop zone --------------------------------------------------------------------------------------

DropZone::DropZone(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropZone"));
    setAcceptDrops(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new CartoonCard(Brand::Surface::paleCard, 18, 4, this);
    m_card->setMinimumHeight(110);
    outer->addWidget(m_card);
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addStretch(1);
    m_vesk = new PeekingVesk(60, false, m_card);
    layout->addWidget(m_vesk, 0, Qt::AlignHCenter);
    m_text = Kit::label(QString(), TextStyle::body, Brand::Surface::ink, m_card, true, QFont::Medium);
    m_text->setObjectName(QStringLiteral("dropText"));
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_text);
    layout->addStretch(1);
}

void DropZone::setText(const QString &text)
{
    m_text->setText(text);
    fitText();
}

void DropZone::fitText()
{
    // The wrapped text keeps the room of all its lines under the mascot, whatever the layout
    // above makes of a word-wrapped label's height.
    const QMargins card = m_card->contentsMargins();
    const QMargins inner = m_card->layout()->contentsMargins();
    const int room = width() - card.left() - card.right() - inner.left() - inner.right();
    if (room > 0)
        m_text->setMinimumHeight(m_text->heightForWidth(room));
}

void DropZone::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitText();
}

QString DropZone::text() const { return m_text->text(); }

QList<QUrl> DropZone::fileURLs(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url;
    return files;
}

void DropZone::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    m_card->setFill(targeted ? Brand::Surface::greenCard : Brand::Surface::paleCard);
    m_vesk->setExcited(targeted);
    // The card leans towards the files a little while they hover over it.
    Motion::springScale(m_card, targeted ? 1.03 : 1.0, Motion::Spring{0.3, 0.8});
}

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // Only file drags: text or web links are not taken.
    if (!event->mimeData()->hasUrls() || fileURLs(event->mimeData()->urls()).isEmpty()) {
        event->ignore();
        return;
    }
    setTargeted(true);
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent *event)
{
    setTargeted(false);
    const QList<QUrl> files = event->mimeData()->hasUrls() ? fileURLs(event->mimeData()->urls()) : QList<QUrl>{};
    if (!files.isEmpty() && m_onDrop && m_onDrop(files))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- the panel ------------------------------------------------------------------------------------------

TrayPanel::TrayPanel(AppModel &model, AnywhereSettings &settings, Actions actions, QWidget *parent)
    : QWidget(parent), m_model(model), m_settings(settings), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("trayPanel"));
    setFixedWidth(panelWidth);
    setAutoFillBackground(false);
    // Every text of the panel is the brand face unless it names its own style.
    setFont(Kit::font(TextStyle::body));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new VeskEyes(36, this));
    auto *name = new QLabel(QStringLiteral("File Veskaroon"), this);
    name->setFont(Kit::font(TextStyle::heading, QFont::Bold));
    header->addWidget(name);
    header->addStretch(1);
    column->addLayout(header);

    // The middle scrolls when the screen is too short for all of it.
    auto *scroll = new PanelMiddle(this);
    m_middle = scroll;
    auto *middle = new QWidget(scroll);
    middle->setObjectName(QStringLiteral("panelContent"));
    middle->setAutoFillBackground(false);
    auto *middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(10);

    // Signed out.
    m_signIn = new QPushButton(QStringLiteral("Sign In…"), middle);
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        close();
        m_model.showPondWindow();
    });
    middleColumn->addWidget(m_signIn);

    // Signed in.
    m_signedIn = new QWidget(middle);
    auto *work = new QVBoxLayout(m_signedIn);
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(10);
    m_drop = new DropZone(m_signedIn);
    m_drop->setOnDrop([this](const QList<QUrl> &files) { return m_actions.drop && m_actions.drop(files); });
    work->addWidget(m_drop);

    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(6);
    for (Operation op : TrayController::offeredOperations()) {
        auto *toggle = new SymbolToggle(op.symbol(), op.title(), m_signedIn);
        toggle->setObjectName(QStringLiteral("toggle-") + op.rawValue());
        connect(toggle, &QToolButton::toggled, this, [this, op](bool on) {
            OperationSet operations = m_settings.trayOperations();
            if (on == (operations.count(op) > 0))
                return;
            if (on)
                operations.insert(op);
            else
                operations.erase(op);
            m_settings.setTrayOperations(std::move(operations));
        });
        toggles->addWidget(toggle);
        m_toggles << toggle;
    }
    toggles->addStretch(1);
    work->addLayout(toggles);

    m_activity = new QWidget(m_signedIn);
    auto *activity = new QHBoxLayout(m_activity);
    activity->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(m_activity);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(36, 8);
    activity->addWidget(spinner);
    m_activityText = trayCaption(QString(), m_activity);
    m_activityText->setObjectName(QStringLiteral("activity"));
    activity->addWidget(m_activityText, 1);
    work->addWidget(m_activity);

    m_lastRun = new CartoonCard(Brand::Surface::card, 14, 3, m_signedIn);
    m_lastRun->setObjectName(QStringLiteral("lastRun"));
    m_lastRunLayout = new QVBoxLayout(m_lastRun);
    m_lastRunLayout->setContentsMargins(10, 8, 10, 10);
    m_lastRunLayout->setSpacing(4);
    work->addWidget(m_lastRun);

    work->addWidget(divider(m_signedIn));
    auto *redact = new QPushButton(QStringLiteral("Redact Clipboard Text"), m_signedIn);
    redact->setObjectName(QStringLiteral("redactClipboard"));
    redact->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_R));
    redact->setToolTip(QStringLiteral("Ctrl+Alt+Super+R"));
    connect(redact, &QPushButton::clicked, this, [this] {
        if (m_actions.redactClipboard)
            m_actions.redactClipboard();
    });
    work->addWidget(redact);

    m_recent = new QWidget(m_signedIn);
    m_recentLayout = new QVBoxLayout(m_recent);
    m_recentLayout->setContentsMargins(0, 0, 0, 0);
    m_recentLayout->setSpacing(2);
    work->addWidget(m_recent);
    middleColumn->addWidget(m_signedIn);
    middleColumn->addStretch(1);
    scroll->setWidget(middle);
    column->addWidget(scroll, 1);

    column->addWidget(divider(this));
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    auto *open = new TextButton(QStringLiteral("Open File Veskaroon"), TextButton::Kind::plain, this, TextStyle::caption);
    open->setObjectName(QStringLiteral("openApp"));
    connect(open, &QPushButton::clicked, this, [this] {
        close();
        m_model.showPondWindow();
    });
    bottom->addWidget(open);
    bottom->addStretch(1);
    auto *quit = new TextButton(QStringLiteral("Quit"), TextButton::Kind::plain, this, TextStyle::caption);
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    bottom->addWidget(quit);
    auto *done = new CartoonButton(QStringLiteral("Done"), CartoonButtonStyle{}, this);
    done->setObjectName(QStringLiteral("done"));
    connect(done, &QPushButton::clicked, this, [this] { close(); });
    bottom->addWidget(done);
    column->addLayout(bottom);

    m_footer = trayCaption(QString(), this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setWordWrap(true);
    column->addWidget(m_footer);
    setHotKeyText(QString());

    connect(&model, &AppModel::sessionChanged, this, &TrayPanel::scheduleRefresh);
    connect(&model, &AppModel::activityChanged, this, &TrayPanel::scheduleRefresh);
    connect(&model, &AppModel::lastQuickResultChanged, this, &TrayPanel::scheduleRefresh);
    connect(model.batch(), &Batch::runningChanged, this, &TrayPanel::scheduleRefresh);
    connect(model.history(), &History::entriesChanged, this, &TrayPanel::scheduleRefresh);
    connect(&settings, &AnywhereSettings::trayOperationsChanged, this, &TrayPanel::scheduleRefresh);
    connect(Brand::notifier(), &BrandNotifier::changed, this, &TrayPanel::scheduleRefresh);
    refresh();
}

void TrayPanel::setHotKeyText(const QString &hotKey)
{
    m_footer->setText(hotKey.isEmpty() ? QStringLiteral("Stays open while you use Files. Esc to close.")
                                       : QStringLiteral("Stays open while you use Files. ") + hotKey
                                             + QStringLiteral(" or Esc to close."));
}

void TrayPanel::close()
{
    if (m_actions.close)
        m_actions.close();
}

void TrayPanel::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshPending)
                refresh();
        },
        Qt::QueuedConnection);
}

void TrayPanel::refresh()
{
    m_refreshPending = false;
    const bool signedIn = m_model.session() == AppModel::Session::signedIn();
    m_signIn->setVisible(!signedIn);
    m_signedIn->setVisible(signedIn);

    // Colours set by hand follow the appearance.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Brand::ink());
    palette.setColor(QPalette::Text, Brand::ink());
    setPalette(palette);
    const OperationSet chosen = m_settings.trayOperations();
    m_drop->setText(TrayController::dropZoneText(chosen));
    for (int i = 0; i < m_toggles.size(); ++i) {
        const QSignalBlocker block(m_toggles[i]);
        m_toggles[i]->setChecked(chosen.count(TrayController::offeredOperations()[std::size_t(i)]) > 0);
    }

    if (m_model.activity()) {
        m_activityText->setText(*m_model.activity());
        m_activity->show();
    } else if (m_model.batch()->running()) {
        m_activityText->setText(QStringLiteral("The pond is being fed…"));
        m_activity->show();
    } else {
        m_activity->hide();
    }
    fillLastRun();
    fillRecent();
    fitHeight();
    // Once the new rows are polished (style sheets give them their padding), once more.
    QMetaObject::invokeMethod(this, &TrayPanel::fitHeight, Qt::QueuedConnection);
}

void TrayPanel::fitHeight()
{
    // As tall as the wrapped texts need at the panel's fixed width, never taller than the screen's
    // available area: then the middle scrolls. Everything is worked out from the rows' needs at a
    // known width, never from the sizes the last fitting gave, so fitting again changes nothing
    // and the layout requests it causes end with the next one.
    if (m_fitting || !layout())
        return;
    const QScopedValueRollback fitting(m_fitting, true);
    // Rows made or changed while the panel was hidden are measured as they will show: polished
    // (their style's padding) and with every inner layout's needs passed up to the one above it,
    // which a hidden window does not do by itself.
    ensurePolished();
    QList<QWidget *> inner = findChildren<QWidget *>();
    for (QWidget *child : inner)
        child->ensurePolished();
    const auto depth = [this](const QWidget *widget) {
        int levels = 0;
        for (; widget && widget != this; widget = widget->parentWidget())
            ++levels;
        return levels;
    };
    std::stable_sort(inner.begin(), inner.end(), [&](QWidget *a, QWidget *b) { return depth(a) > depth(b); });
    for (QWidget *child : inner)
        if (child->layout() && !child->isHidden())
            child->layout()->activate();
    auto *middle = static_cast<PanelMiddle *>(m_middle);
    const QMargins margins = layout()->contentsMargins();
    const int middleWidth = width() - margins.left() - margins.right();
    // The panel without its middle: header, bottom row, footer and the spacing between them.
    const int chrome = layout()->totalHeightForWidth(width()) - middle->maximumHeight();
    const QRect area = WindowFit::availableArea(this);
    const int room = area.isEmpty() ? QWIDGETSIZE_MAX : area.height();
    const int whole = middle->rowsHeight(middleWidth);
    if (chrome + whole <= room) {
        middle->showRows(whole, whole, false);
    } else {
        middle->showRows(middle->rowsHeight(middleWidth - middle->scrollBarWidth()), std::max(minimumMiddle, room - chrome), true);
    }
    const int height = chrome + middle->maximumHeight();
    if (height != this->height())
        resize(width(), height);
}

void TrayPanel::fillLastRun()
{
    clearLayout(m_lastRunLayout);
    const auto &result = m_model.lastQuickResult();
    m_lastRun->setVisible(!m_model.activity() && result.has_value());
    if (!result)
        return;
    auto *title = Kit::label(QStringLiteral("Last run"), TextStyle::body, Brand::Surface::ink, m_lastRun, false, QFont::DemiBold);
    m_lastRunLayout->addWidget(title);
    for (const QUrl &link : result->links) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        const QString text = link.toString(QUrl::FullyEncoded);
        row->addWidget(traySymbol(QStringLiteral("link"), m_lastRun));
        row->addWidget(trayElided(text, m_lastRun), 1);
        // Icon-only, so the link keeps the row's width.
        auto *copy = new CopyButton(text, m_lastRun);
        copy->setIconOnly(true);
        copy->setFlat(true);
        row->addWidget(copy);
        m_lastRunLayout->addLayout(row);
    }
    for (qsizetype i = 0; i < std::min(shownFiles, result->written.size()); ++i) {
        const QUrl file = result->written[i];
        // The name gives up its middle to the width the card has, scroll bar or not.
        auto *button = new QPushButton(m_lastRun);
        button->setObjectName(QStringLiteral("written"));
        button->setFlat(true);
        button->setToolTip(file.fileName() + QStringLiteral(" — Show in Files"));
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(4, 2, 4, 2);
        inside->setSpacing(6);
        inside->addWidget(traySymbol(QStringLiteral("doc.fill"), button));
        inside->addWidget(trayElided(file.fileName(), button), 1);
        button->setMinimumHeight(26);
        connect(button, &QPushButton::clicked, this, [this, file] {
            if (m_actions.reveal)
                m_actions.reveal({file});
        });
        m_lastRunLayout->addWidget(button);
    }
    QStringList problems(result->failures.begin(), result->failures.end());
    problems += QStringList(result->skipped.begin(), result->skipped.end());
    for (const QString &message : problems) {
        // One pale pink line each, cut at the end; the whole message is the tooltip. The pink is
        // the same in both appearances, so its text is the outline colour.
        auto *box = new QWidget(m_lastRun);
        box->setObjectName(QStringLiteral("problem"));
        Kit::setPanel(box, Brand::pink50, 6);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(6, 4, 6, 4);
        line->setSpacing(6);
        QLabel *mark = traySymbol(QStringLiteral("exclamationmark.circle"), box);
        mark->setProperty("symbolColor", Brand::outline);
        line->addWidget(mark);
        auto *text = new ElidedLabel(message, TextStyle::body, box, Qt::ElideRight);
        text->setObjectName(QStringLiteral("problemText"));
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->setMinimumWidth(40);
        Kit::setInk(text, Brand::outline);
        line->addWidget(text, 1);
        m_lastRunLayout->addWidget(box);
    }
}

void TrayPanel::fillRecent()
{
    clearLayout(m_recentLayout);
    m_times.clear();
    const std::vector<HistoryEntry> &entries = m_model.history()->entries();
    m_recent->setVisible(!entries.empty());
    if (entries.empty())
        return;
    m_recentLayout->addWidget(trayCaption(QStringLiteral("Recent"), m_recent));
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    for (std::size_t i = 0; i < std::min(shownRecent, entries.size()); ++i) {
        const HistoryEntry entry = entries[i];
        auto *row = new QPushButton(m_recent);
        row->setObjectName(QStringLiteral("recent"));
        row->setFlat(true);
        auto *inside = new QHBoxLayout(row);
        inside->setContentsMargins(6, 2, 6, 2);
        inside->addWidget(trayElided(entry.filename, row), 1);
        QLabel *when = trayCaption(TrayController::relativeDate(entry.date, now), row);
        when->setObjectName(QStringLiteral("when"));
        m_times.push_back({when, entry.date});
        inside->addWidget(when);
        row->setMinimumHeight(26);
        connect(row, &QPushButton::clicked, this, [this, entry] {
            if (m_actions.openRecent)
                m_actions.openRecent(entry);
        });
        m_recentLayout->addWidget(row);
    }
}

void TrayPanel::showEvent(QShowEvent *event)
{
    // Relative times count from the moment the panel shows. Only their texts change, so the panel
    // shows at the size it was placed by.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    for (const auto &[when, date] : m_times)
        if (when)
            when->setText(TrayController::relativeDate(date, now));
    QWidget::showEvent(event);
    // What changed while it was hidden and has not been fitted yet.
    fitHeight();
}

bool TrayPanel::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Rows added or restyled after the panel took its size (a style sheet applied on polish, a
    // wrapped text that got its lines) make it as tall as they need; fitting again when nothing
    // changed does nothing.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void TrayPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Brand::outline, 2));
    painter.setBrush(Brand::background());
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}
