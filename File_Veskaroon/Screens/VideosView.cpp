#include "File_Veskaroon/Screens/VideosView.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "File_Veskaroon/Screens/VideoJobList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QTreeWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

VideosView::VideosView(VideoJobList &jobs, RevealFiles reveal, QWidget *parent)
    : QWidget(parent), m_jobs(&jobs), m_reveal(std::move(reveal))
{
    setWindowTitle(QStringLiteral("Videos"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refresh = m_toolBar->addAction(symbolIcon(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"));
    connect(m_refresh, &QAction::triggered, this, [this] {
        if (m_jobs)
            Async::detach(m_jobs->refresh());
    });
    layout->addWidget(m_toolBar);

    m_stack = new QStackedWidget(this);
    m_list = new QTreeWidget(m_stack);
    m_list->setColumnCount(1);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_empty = new EmptyStateView(QStringLiteral("No videos"), QStringLiteral("film.stack"),
                                 QStringLiteral("Videos you redact are worked on in the background, and kept here for a day."),
                                 m_stack);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(12, 12, 12, 12);
    Kit::setInk(m_errorLabel, Brand::Surface::warning);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    m_loop = new Async::TaskHandle(this);
    connect(m_loop, &Async::TaskHandle::finished, this, [this] {
        if (m_restartLoop && isVisible())
            startLoop();
    });
    connect(&jobs, &VideoJobList::jobsChanged, this, &VideosView::rebuild);
    rebuild();
}

VideosView::~VideosView()
{
    m_loop->cancel();
}

bool VideosView::showsList() const
{
    return m_stack->currentWidget() == m_list;
}

std::chrono::milliseconds VideosView::refreshPause(const VideoJobList &jobs)
{
    using namespace std::chrono_literals;
    return jobs.anyUnderWay() ? 5000ms : 60000ms;
}

QCoro::Task<void> VideosView::refreshLoop(QPointer<VideoJobList> jobs, std::stop_token token)
{
    while (!token.stop_requested() && jobs) {
        co_await jobs->refresh();
        if (!jobs)
            co_return;
        const auto pause = refreshPause(*jobs);
        bool stopped = false;
        try {
            co_await Async::sleep(pause, token);
        } catch (const Async::Cancelled &) {
            stopped = true;
        }
        if (stopped)
            co_return;
    }
}

void VideosView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ++m_visit;
    startLoop();
}

void VideosView::startLoop()
{
    QPointer<VideoJobList> jobs = m_jobs;
    // The loop of an earlier visit may still be winding down; the new one starts when it ends.
    m_restartLoop = !m_loop->start([jobs](std::stop_token token) { return refreshLoop(jobs, token); });
}

void VideosView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    ++m_visit;
    m_restartLoop = false;
    m_loop->cancel();
    // What the screen kept is dropped with it; a download under way goes on by itself.
    setBusy(std::nullopt);
    setError(std::nullopt);
}

void VideosView::setBusy(std::optional<QString> busy)
{
    if (busy == m_busy)
        return;
    m_busy = std::move(busy);
    rebuild();
}

void VideosView::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

QWidget *VideosView::row(const VideoJob &job)
{
    auto *cell = new QWidget;
    auto *line = new QHBoxLayout(cell);
    line->setContentsMargins(8, 4, 8, 4);

    auto *icon = new QLabel(cell);
    const QIcon film = symbolIcon(QStringLiteral("film"));
    if (!film.isNull())
        icon->setPixmap(film.pixmap(20, 20));
    line->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new QLabel(job.filename, cell);
    name->setObjectName(QStringLiteral("filename"));
    texts->addWidget(name);
    auto *status = new QLabel(job.statusText(), cell);
    status->setObjectName(QStringLiteral("status"));
    QFont caption = status->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    status->setFont(caption);
    if (job.status == JobStatus::failed)
        Kit::setInk(status, Brand::Surface::warning);
    else
        status->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(status);
    line->addLayout(texts);
    line->addStretch(1);

    const QString id = job.id;
    switch (job.status) {
    case JobStatus::done: {
        const bool mine = m_busy == id;
        auto *button = new QPushButton(mine ? downloadingText(m_fraction) : QStringLiteral("Download"), cell);
        button->setObjectName(QStringLiteral("download"));
        button->setProperty("jobId", id);
        button->setEnabled(!m_busy);
        // Queued: the action redraws the rows, this button among them.
        connect(button, &QPushButton::clicked, this, [this, id] { download(id); }, Qt::QueuedConnection);
        line->addWidget(button, 0, Qt::AlignVCenter);
        break;
    }
    case JobStatus::uploading:
    case JobStatus::queued:
    case JobStatus::running: {
        auto *button = new QPushButton(QStringLiteral("Cancel"), cell);
        button->setObjectName(QStringLiteral("cancel"));
        Kit::setInk(button, Brand::Surface::warning);
        connect(button, &QPushButton::clicked, this, [this, id] { cancel(id); });
        line->addWidget(button, 0, Qt::AlignVCenter);
        break;
    }
    case JobStatus::failed:
    case JobStatus::cancelled:
        break;
    }
    return cell;
}

void VideosView::rebuild()
{
    m_list->clear();
    const bool empty = !m_jobs || m_jobs->jobs().empty();
    m_stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_list);
    if (empty)
        return;
    for (const VideoJob &job : m_jobs->jobs()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setData(0, Qt::UserRole, job.id);
        QWidget *widget = row(job);
        item->setSizeHint(0, widget->sizeHint());
        m_list->setItemWidget(item, 0, widget);
    }
}

void VideosView::download(const QString &jobId)
{
    if (!m_jobs || m_busy)
        return;
    for (const VideoJob &job : m_jobs->jobs()) {
        if (job.id != jobId || job.status != JobStatus::done)
            continue;
        setError(std::nullopt);
        m_fraction = 0;
        setBusy(jobId);
        Async::detach(downloadIn(QPointer<VideosView>(this), m_jobs, job, m_reveal, m_visit));
        return;
    }
}

QCoro::Task<void> VideosView::downloadIn(QPointer<VideosView> view, QPointer<VideoJobList> jobs, VideoJob job,
                                          RevealFiles reveal, quint64 visit)
{
    if (!jobs)
        co_return;
    std::optional<QString> failure;
    QUrl file;
    try {
        // Each part moves the button's percentage; the view may be gone by then.
        VideoJobRunner::Fraction progress = [view, visit](double fraction) -> QCoro::Task<void> {
            if (view)
                view->showDownloadFraction(visit, fraction);
            co_return;
        };
        file = co_await jobs->download(std::move(job), std::move(progress));
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!failure && reveal)
        reveal({file});
    if (view)
        view->downloadEnded(visit, std::move(failure));
}

QString VideosView::downloadingText(double fraction)
{
    if (fraction <= 0)
        return QStringLiteral("Downloading…");
    return QStringLiteral("Downloading… %1%").arg(int(std::clamp(fraction, 0.0, 1.0) * 100));
}

void VideosView::showDownloadFraction(quint64 visit, double fraction)
{
    if (visit != m_visit || !m_busy)
        return;
    m_fraction = fraction;
    for (QPushButton *button : findChildren<QPushButton *>(QStringLiteral("download"))) {
        if (button->property("jobId").toString() == *m_busy)
            button->setText(downloadingText(fraction));
    }
}

void VideosView::downloadEnded(quint64 visit, std::optional<QString> error)
{
    // A download started before the screen was last left belongs to nobody on it now.
    if (visit != m_visit)
        return;
    if (error)
        setError(std::move(error));
    setBusy(std::nullopt);
}

void VideosView::cancel(const QString &jobId)
{
    if (m_jobs)
        Async::detach(m_jobs->cancel(jobId));
}
