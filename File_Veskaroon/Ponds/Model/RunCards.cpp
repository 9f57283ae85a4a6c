/*
 * Two cards that show training jobs and let the user stop them, one for a pond's own run and one
 * for the jobs started on other computers. Each card holds a copy of what it shows, and its setter
 * redraws only when the new value differs. The run card keeps its widgets and switches their text
 * and visibility, while the elsewhere card throws its rows away and builds new ones. User actions
 * go the other way, to the training coordinator: dismissing is a direct call, and stopping asks
 * first and then starts a detached coroutine. The cards don't change their own data after such an
 * action; a new look comes through the setters.
 */
#include "File_Veskaroon/Ponds/Model/RunCards.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"
#include "VeskCore/FinetuneRunner.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QLabel *noteLabel(const QString &text, QWidget *parent)
{
    QLabel *note = Kit::label(text, TextStyle::body, parent);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setFont(Kit::font(TextStyle::caption));
    // The run cards are light in both appearances: the note keeps the outline's ink, faded, and
    // not the palette's text colour, which is light in the dark appearance.
    Kit::setInk(note, Brand::outline);
    // A widget has one graphics effect and takes ownership of it, so this fades the whole label
    // and goes away with it.
    auto *faded = new QGraphicsOpacityEffect(note);
    faded->setOpacity(0.7);
    note->setGraphicsEffect(faded);
    return note;
}

// A bar at `progress` out of 1, or a busy bar when it is not known.
void showProgress(QProgressBar *bar, std::optional<double> progress)
{
    // The bar counts in thousandths, so 0.4567 becomes 457. The clamp keeps a value such as 1.02
    // at 1000, since QProgressBar ignores values outside its range.
    if (progress) {
        bar->setRange(0, 1000);
        bar->setValue(int(std::lround(std::clamp(*progress, 0.0, 1.0) * 1000)));
    } else {
        // An equal minimum and maximum of 0 is how Qt asks for a busy bar. A later known value
        // must set the range again, which is why the other branch does so on each call.
        bar->setRange(0, 0);
    }
}

QProgressBar *progressBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("progress"));
    bar->setTextVisible(false);
    bar->setMaximumHeight(8);
    return bar;
}

// The parameters are taken by value so that they live in the coroutine's frame and not in the card
// that started it. If the coordinator is already gone when the coroutine starts, nothing happens.
QCoro::Task<void> stopRun(QPointer<TrainingModel> training, PondInfo pond)
{
    if (training)
        co_await training->stop(std::move(pond));
}

// The counterpart of stopRun for a job on another computer, which is named by the job itself and
// not by a pond.
QCoro::Task<void> stopJob(QPointer<TrainingModel> training, VideoJob job)
{
    if (training)
        co_await training->stopElsewhere(std::move(job));
}

} // namespace

// ---- RunCard -----------------------------------------------------------------------------------

RunCard::RunCard(TrainingModel &training, ModelTabEnvironment env, PondInfo pond, TrainingModel::Run run, QWidget *parent)
    : CartoonCard(Brand::yellow50, 18, 3, parent), m_training(training), m_env(std::move(env)), m_pond(std::move(pond)),
      m_run(std::move(run))
{
    setObjectName(QStringLiteral("runCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 19);
    row->setSpacing(14);
    m_symbol = Kit::label(QString(), TextStyle::body, this);
    m_symbol->setObjectName(QStringLiteral("runSymbol"));
    m_symbol->setFixedSize(34, 34);
    // It chews only while the run goes on: hidden, its clock stands still.
    m_mascot = new ChompingVesk(this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_mascot, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    m_title = Kit::label(QString(), TextStyle::body, this);
    m_title->setObjectName(QStringLiteral("runTitle"));
    m_title->setFont(Kit::font(TextStyle::heading, QFont::DemiBold));
    Kit::setInk(m_title, Brand::outline);
    m_detail = Kit::label(QString(), TextStyle::body, this);
    m_detail->setObjectName(QStringLiteral("runDetail"));
    m_detail->setWordWrap(true);
    m_detail->setFont(Kit::font(TextStyle::body));
    Kit::setInk(m_detail, Brand::outline);
    m_progress = progressBar(this);
    m_note = noteLabel(QStringLiteral("It's fine to quit the app: training carries on, and the vesk checks back when you return."), this);
    auto *buttons = new QHBoxLayout;
    // Both buttons are built once here, and refresh() shows at most one of them.
    m_dismiss = new CartoonButton(QStringLiteral("Dismiss"), CartoonButtonStyle{Brand::Surface::card, false}, this);
    m_dismiss->setObjectName(QStringLiteral("dismiss"));
    m_stop = new CartoonButton(QStringLiteral("Stop Training…"), CartoonButtonStyle{Brand::Surface::card, false}, this);
    m_stop->setObjectName(QStringLiteral("stopTraining"));
    buttons->addWidget(m_dismiss);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    // The casts give the braced list one element type; pointers to different widget classes would
    // not let it be deduced.
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_detail), static_cast<QWidget *>(m_progress),
                       static_cast<QWidget *>(m_note)})
        column->addWidget(w);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_training.dismissRun(m_pond); });
    connect(m_stop, &QPushButton::clicked, this, &RunCard::confirmStop);
    // Must come last: refresh() uses every widget made above without checking for null.
    refresh();
}

// The state is derived from the run and not stored. A model id decides before an error does, and a
// run with neither counts as running, even before it has a job id.
RunCard::State RunCard::state(const TrainingModel::Run &run)
{
    if (run.modelId)
        return State::finished;
    if (run.error)
        return State::failed;
    return State::running;
}

void RunCard::setRun(const TrainingModel::Run &run)
{
    // An unchanged run costs nothing, so the owner can pass the same one again and again without
    // the card being redrawn.
    if (run == m_run)
        return;
    m_run = run;
    refresh();
}

void RunCard::refresh()
{
    const State s = state(m_run);
    // The fill looks at the error first, whatever the state says.
    setFill(m_run.error ? Brand::pink50 : m_run.modelId ? Brand::green50 : Brand::yellow50);
    // The symbol and the mascot share one place in the row: the symbol stands for an ended run,
    // the mascot for one that goes on.
    m_symbol->setVisible(s != State::running);
    m_symbol->setProperty("symbol", s == State::finished ? QStringLiteral("checkmark.seal.fill")
                                                         : QStringLiteral("exclamationmark.triangle.fill"));
    m_mascot->setVisible(s == State::running);
    switch (s) {
    case State::finished: m_title->setText(QStringLiteral("Your model is ready")); break;
    case State::failed: m_title->setText(QStringLiteral("Training stopped")); break;
    case State::running: m_title->setText(QStringLiteral("Training a model on ") + m_pond.name); break;
    }
    // An error's text takes the place of the stage; without an error the stage is shown, for a
    // finished run too.
    m_detail->setText(m_run.error.value_or(m_run.stage));
    m_progress->setVisible(s == State::running);
    // A progress of 0 counts as not known and gives a busy bar, while 0.25 fills it to 250 of
    // 1000.
    showProgress(m_progress, m_run.progress > 0 ? std::optional<double>(m_run.progress) : std::nullopt);
    m_note->setVisible(s == State::running);
    m_dismiss->setVisible(s != State::running);
    // Stopping is offered once the run has a job id. Until then a running card has no button at
    // all, as Dismiss is for ended runs.
    m_stop->setVisible(s == State::running && m_run.jobId.has_value());
}

void RunCard::confirmStop()
{
    // A refresh may replace this card while the question is open: the question belongs to the
    // window, and the answer works from copies.
    const auto confirm = m_env.confirm;
    // Turns null if the coordinator is destroyed while the question is open, and stopRun then does
    // nothing.
    QPointer<TrainingModel> training(&m_training);
    const auto pond = m_pond;
    // Without a confirm function the answer counts as no, so training is never stopped unasked.
    if (!confirm || !confirm(window(), QStringLiteral("Stop training this model?"), QString(), QStringLiteral("Stop Training")))
        return;
    Async::detach(stopRun(training, pond));
}

// ---- ElsewhereCard -----------------------------------------------------------------------------

ElsewhereCard::ElsewhereCard(TrainingModel &training, ModelTabEnvironment env, std::vector<VideoJob> jobs, QWidget *parent)
    : CartoonCard(Brand::water100, 18, 3, parent), m_training(training), m_env(std::move(env)), m_jobs(std::move(jobs))
{
    setObjectName(QStringLiteral("elsewhereCard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 16, 16, 19);
    m_layout->setSpacing(10);
    QLabel *heading = Kit::label(QStringLiteral("Training on another computer"), TextStyle::body, this);
    heading->setObjectName(QStringLiteral("elsewhereHeading"));
    heading->setProperty("symbol", QStringLiteral("laptopcomputer.and.arrow.down"));
    heading->setFont(Kit::font(TextStyle::heading, QFont::DemiBold));
    Kit::setInk(heading, Brand::outline);
    m_layout->addWidget(heading);
    m_layout->addWidget(noteLabel(QStringLiteral("When it's done, its model appears below under your account's models."), this));
    rebuild();
}

void ElsewhereCard::setJobs(const std::vector<VideoJob> &jobs)
{
    // The lists are compared whole and in order, so a changed progress value or a different order
    // is enough to rebuild the rows.
    if (jobs == m_jobs)
        return;
    m_jobs = jobs;
    rebuild();
}

// Makes one box per job inside a fresh container. With no jobs the container is empty and the
// heading and note stay, as the card doesn't hide itself.
void ElsewhereCard::rebuild()
{
    // The check is for the first build, from the constructor. Old rows leave the card at once, so
    // a lookup by object name can't find them beside the new ones, but they are deleted later from
    // the event loop, because a click on one of their buttons may still be in progress.
    if (m_rows) {
        m_layout->removeWidget(m_rows);
        m_rows->hide();
        m_rows->setParent(nullptr);
        m_rows->deleteLater();
    }
    m_rows = new QWidget(this);
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const VideoJob &job : m_jobs) {
        auto *jobBox = new QWidget(m_rows);
        // The id in the name tells the boxes apart: a job with id "a1" gets "job-a1". The widgets
        // inside have the same names in each box.
        jobBox->setObjectName(QStringLiteral("job-") + job.id);
        auto *jobColumn = new QVBoxLayout(jobBox);
        jobColumn->setContentsMargins(0, 0, 0, 0);
        jobColumn->setSpacing(4);
        auto *line = new QHBoxLayout;
        QLabel *name = Kit::label(ModelTabText::elsewhereName(job), TextStyle::body, jobBox);
        name->setObjectName(QStringLiteral("jobName"));
        name->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
        Kit::setInk(name, Brand::outline);
        line->addWidget(name, 1);
        auto *stop = new CartoonButton(QStringLiteral("Stop…"), CartoonButtonStyle{Brand::Surface::card, false}, jobBox);
        stop->setObjectName(QStringLiteral("stopJob"));
        line->addWidget(stop);
        jobColumn->addLayout(line);
        QLabel *stage = Kit::label(FinetuneRunner::statusLine(job), TextStyle::body, jobBox);
        stage->setObjectName(QStringLiteral("jobStage"));
        stage->setWordWrap(true);
        Kit::setInk(stage, Brand::outline);
        jobColumn->addWidget(stage);
        QProgressBar *bar = progressBar(jobBox);
        // The progress counts only for a job whose status is running and which has got past 0. A
        // job in another status shows a busy bar even if it carries a progress value.
        const bool known = job.status == JobStatus::running && job.progress > 0;
        showProgress(bar, known ? std::optional<double>(job.progress) : std::nullopt);
        jobColumn->addWidget(bar);
        // The loop variable refers into m_jobs, which setJobs() replaces, so the click handler
        // captures its own copy.
        const VideoJob copy = job;
        connect(stop, &QPushButton::clicked, this, [this, copy] { confirmStop(copy); });
        column->addWidget(jobBox);
    }
    // Index 1 puts the rows between the heading and the note. It holds for a rebuild too, since
    // the old container was taken out of the layout first.
    m_layout->insertWidget(1, m_rows);
}

void ElsewhereCard::confirmStop(const VideoJob &job)
{
    if (!m_env.confirm(this, ModelTabText::elsewhereStopTitle(job), QString(), QStringLiteral("Stop Training")))
        return;
    Async::detach(stopJob(QPointer<TrainingModel>(&m_training), job));
}
