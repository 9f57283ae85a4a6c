#include "File_Veskaroon/Operations/PondView.h"

#include "Base/Async.h"
#include "File_Veskaroon/Operations/DropHint.h"
#include "File_Veskaroon/Operations/FeedBar.h"
#include "File_Veskaroon/Operations/FileList.h"
#include "File_Veskaroon/Operations/OperationColours.h"
#include "File_Veskaroon/Operations/OperationPicker.h"
#include "File_Veskaroon/Operations/OptionsView.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// One run of the batch, then the caller's follow-up. The screen keeps no handle on it. What is
// already done with these operations stays done: feeding again after adding a file runs only the
// new work, and makes no second link or history entry for the files before it.
QCoro::Task<void> runBatch(QPointer<Batch> batch, std::function<QCoro::Task<void>()> after)
{
    if (!batch)
        co_return;
    co_await batch->run(true);
    if (after)
        co_await after();
}

QFrame *line(QFrame::Shape shape, QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFrameShape(shape);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    return divider;
}

QVBoxLayout *bareColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

PondView::PondView(Batch &batch, Hooks hooks, QWidget *parent) : QWidget(parent), m_batch(&batch), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("pondView"));
    setWindowTitle(QStringLiteral("Pond"));
    setMinimumWidth(680);
    auto *outer = bareColumn(this);

    // Toolbar.
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addFiles = m_toolBar->addAction(QStringLiteral("Add Files"));
    m_addFiles->setObjectName(QStringLiteral("addFiles"));
    m_addFiles->setProperty("symbol", QStringLiteral("plus"));
    m_optionsAction = m_toolBar->addAction(QStringLiteral("Options"));
    m_optionsAction->setObjectName(QStringLiteral("options"));
    m_optionsAction->setProperty("symbol", QStringLiteral("slider.horizontal.3"));
    m_optionsAction->setToolTip(QStringLiteral("Redaction, sharing and summary options"));
    connect(m_addFiles, &QAction::triggered, this, &PondView::chooseFiles);
    connect(m_optionsAction, &QAction::triggered, this, [this] { setSelection(std::nullopt); });
    outer->addWidget(m_toolBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    // Left column: picker, hint or list, run bar; the whole column takes drops.
    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("dropArea"));
    m_left->setAcceptDrops(true);
    m_left->setAutoFillBackground(true);
    m_left->installEventFilter(this);
    auto *left = bareColumn(m_left);
    m_picker = new OperationPicker(batch, {Operation::allCases().begin(), Operation::allCases().end()}, m_left);
    auto *pickerBox = new QWidget(m_left);
    auto *pickerPad = new QVBoxLayout(pickerBox);
    pickerPad->addWidget(m_picker);
    left->addWidget(pickerBox);
    left->addWidget(line(QFrame::HLine, m_left));
    m_middle = new QStackedWidget(m_left);
    m_hint = new DropHint(m_middle);
    m_list = new FileList(batch, m_middle);
    m_middle->addWidget(m_hint);
    m_middle->addWidget(m_list);
    // The hint and the list give way first when the window is short: the list scrolls and the hint
    // keeps its card in the room there is, so the window still fits a 700-pixel-high screen.
    m_middle->setMinimumHeight(160);
    left->addWidget(m_middle, 1);
    left->addWidget(line(QFrame::HLine, m_left));
    QPointer<Batch> guarded(&batch);
    auto after = m_hooks.afterRun;
    m_feed = new FeedBar(batch, [guarded, after] { return runBatch(guarded, after); }, [this] { openChat(); }, m_left);
    auto *feedBox = new QWidget(m_left);
    auto *feedPad = new QVBoxLayout(feedBox);
    feedPad->addWidget(m_feed);
    left->addWidget(feedBox);
    body->addWidget(m_left, 7);

    m_rightDivider = line(QFrame::VLine, this);
    body->addWidget(m_rightDivider);

    // Right column: results, overview or options.
    m_right = new QStackedWidget(this);
    m_right->setObjectName(QStringLiteral("rightColumn"));
    // Its share of the width, but never so little that a card's buttons cannot stand in it.
    m_right->setMinimumWidth(rightColumnMinimum);
    m_right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_options = new OptionsView(batch, m_right);
    m_resultHost = new QWidget(m_right);
    m_resultHost->setObjectName(QStringLiteral("resultSlot"));
    bareColumn(m_resultHost);
    m_combinedHost = new QWidget(m_right);
    m_combinedHost->setObjectName(QStringLiteral("combinedSummarySlot"));
    bareColumn(m_combinedHost);
    m_right->addWidget(m_options);
    m_right->addWidget(m_resultHost);
    m_right->addWidget(m_combinedHost);
    body->addWidget(m_right, 3);

    // Inspector: the chat, while one is open.
    m_inspector = new QWidget(this);
    m_inspector->setObjectName(QStringLiteral("inspector"));
    m_inspector->setMinimumWidth(320);
    auto *inspector = bareColumn(m_inspector);
    auto *close = new QPushButton(QStringLiteral("Close"), m_inspector);
    close->setObjectName(QStringLiteral("closeInspector"));
    connect(close, &QPushButton::clicked, this, &PondView::closeChat);
    inspector->addWidget(close, 0, Qt::AlignRight);
    m_inspectorBody = new QWidget(m_inspector);
    bareColumn(m_inspectorBody);
    inspector->addWidget(m_inspectorBody, 1);
    m_inspector->hide();
    body->addWidget(m_inspector);

    connect(m_hint, &DropHint::chooseFilesRequested, this, &PondView::chooseFiles);
    connect(m_list, &FileList::chooseFilesRequested, this, &PondView::chooseFiles);
    connect(m_list, &FileList::selectionChanged, this, [this] {
        showRight();
        emit selectionChanged();
    });
    connect(&batch, &Batch::itemsChanged, this, [this] {
        showLeft();
        showRight();
    });
    connect(&batch, &Batch::combinedSummaryChanged, this, &PondView::showRight);

    Brand::follow(this, [this] { setTargeted(m_targeted); });
    showLeft();
    showRight();
}

PondView::~PondView() = default;

const std::optional<QUuid> &PondView::selection() const { return m_list->selection(); }

void PondView::setSelection(std::optional<QUuid> selection) { m_list->setSelection(selection); }

QList<QUrl> PondView::fileURLs(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files << url;
    }
    return files;
}

void PondView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

void PondView::fitColumns()
{
    // On a narrow window the three columns can't all keep their least widths: the chat would run
    // off the window's edge and the file cards would scroll sideways. The results give way while
    // the chat is open and come back when it closes or the window widens.
    const bool chatting = !m_inspector->isHidden();
    const int needed = m_left->minimumSizeHint().width() + m_rightDivider->sizeHint().width() + rightColumnMinimum +
                       m_inspector->minimumWidth();
    const bool room = !chatting || width() >= needed;
    m_right->setVisible(room);
    m_rightDivider->setVisible(room);
}

bool PondView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_left)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            setTargeted(true);
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        setTargeted(false);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        setTargeted(false);
        // Only files; the batch passes over files it already holds and files it cannot read.
        const QList<QUrl> files = fileURLs(drop->mimeData()->urls());
        drop->acceptProposedAction();
        if (m_batch)
            m_batch->add(files);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void PondView::setTargeted(bool targeted)
{
    m_targeted = targeted;
    m_hint->setTargeted(targeted);
    QColor fill = targeted ? OperationColours::green50 : OperationColours::background;
    fill.setAlphaF(targeted ? 0.25 : 0.35);
    // Blended over the window's own background, as the column's fill is see-through.
    const QColor base = Brand::background();
    const qreal a = fill.alphaF();
    const QColor shown = QColor::fromRgbF(fill.redF() * a + base.redF() * (1 - a), fill.greenF() * a + base.greenF() * (1 - a),
                                          fill.blueF() * a + base.blueF() * (1 - a));
    QPalette colours = m_left->palette();
    colours.setColor(QPalette::Window, shown);
    m_left->setPalette(colours);
}

void PondView::chooseFiles()
{
    if (m_hooks.chooseFiles) {
        m_hooks.chooseFiles();
        return;
    }
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() == QDialog::Accepted && m_batch)
        m_batch->add(dialog.selectedUrls());
}

void PondView::openChat()
{
    if (!m_batch)
        return;
    // A fresh session every time, holding the documents as they are now.
    closeChat();
    auto *holder = new QWidget(m_inspectorBody);
    bareColumn(holder);
    m_chat = new ChatSession(m_batch->service(), m_batch->chatDocuments(), holder);
    QWidget *view = nullptr;
    if (m_hooks.chatView) {
        view = m_hooks.chatView(*m_chat, holder);
    } else {
        QStringList names;
        for (const ChatDocument &document : m_chat->documents())
            names << document.filename;
        auto *label = new QLabel(names.join(QLatin1Char('\n')), holder);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        view = label;
    }
    if (view)
        holder->layout()->addWidget(view);
    m_inspectorBody->layout()->addWidget(holder);
    m_inspector->show();
    fitColumns();
    emit chatChanged();
}

void PondView::closeChat()
{
    const bool wasOpen = m_inspector->isVisibleTo(this) || m_chat;
    for (QWidget *holder : m_inspectorBody->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        m_inspectorBody->layout()->removeWidget(holder);
        holder->hide();
        holder->deleteLater();
    }
    m_chat = nullptr;
    m_inspector->hide();
    fitColumns();
    if (wasOpen)
        emit chatChanged();
}

void PondView::showLeft()
{
    if (!m_batch)
        return;
    m_middle->setCurrentWidget(m_batch->items().empty() ? static_cast<QWidget *>(m_hint) : m_list);
}

void PondView::showRight()
{
    if (!m_batch)
        return;
    const std::optional<QUuid> &selected = m_list->selection();
    const bool itemShown = selected && m_batch->item(*selected);
    const bool overview = !itemShown && m_batch->combinedSummary().has_value();

    // The result view belongs to one item: it goes when the selection moves or the item goes.
    if (m_resultFor && (!itemShown || m_resultFor != selected)) {
        if (m_resultView) {
            m_resultView->hide();
            m_resultView->deleteLater();
            m_resultView = nullptr;
        }
        m_resultFor.reset();
    }
    if (itemShown && !m_resultFor) {
        m_resultFor = selected;
        if (m_hooks.resultView) {
            m_resultView = m_hooks.resultView(*m_batch, *selected, m_resultHost);
            if (m_resultView)
                m_resultHost->layout()->addWidget(m_resultView);
        }
    }
    if (!overview && m_combinedView) {
        m_combinedView->hide();
        m_combinedView->deleteLater();
        m_combinedView = nullptr;
    }
    if (overview && !m_combinedView && m_hooks.combinedSummaryView) {
        m_combinedView = m_hooks.combinedSummaryView(*m_batch, m_combinedHost);
        if (m_combinedView)
            m_combinedHost->layout()->addWidget(m_combinedView);
    }

    m_column = itemShown ? Column::results : overview ? Column::combinedSummary : Column::options;
    m_right->setCurrentWidget(m_column == Column::results           ? m_resultHost
                              : m_column == Column::combinedSummary ? m_combinedHost
                                                                    : static_cast<QWidget *>(m_options));
}
