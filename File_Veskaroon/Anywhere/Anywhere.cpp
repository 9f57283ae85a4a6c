/*
 * Runs batch operations on files, and redacts text or the clipboard, for callers such as scripts
 * and the file manager. The collaborators come in `Parts`, a bundle of pointers and callbacks that
 * `partsFor` fills from the application's model. The public coroutine methods hand over to static
 * ones that take a `QPointer` or plain values, because the object may end while they wait; after a
 * wait they check the pointer or work from a copy of the parts. `runForScript` settles the
 * session, checks sign-in and asks about sharing before it joins the path of `runAnywhere`, whose
 * outcome goes through `reportQuickResult`.
 */
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "Base/Text.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "File_Veskaroon/Screens/RevealFiles.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "Platform/Bookmarks.h"
#include "VeskCore/TextRedactor.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoroSignal>
#include <QMessageBox>
#include <QPushButton>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace anywhere_model_parts {

// Takes its arguments by value because it runs detached: they must live in the coroutine's own
// frame once the caller has returned.
QCoro::Task<void> postDropping(QPointer<AppModel> model, QString title, QString body)
{
    if (!model)
        co_return;
    try {
        co_await model->postNotification(std::move(title), std::move(body));
    } catch (...) {
        // Nobody waits for a notification; a failed one is dropped.
    }
}

QCoro::Task<void> postWithActionDropping(QPointer<AppModel> model, QString title, QString body, QString actionTitle,
                                         std::function<void()> chosen)
{
    if (!model)
        co_return;
    try {
        co_await model->postNotification(std::move(title), std::move(body), std::move(actionTitle), std::move(chosen));
    } catch (...) {
        // Nobody waits for a notification; a failed one is dropped.
    }
}

// Does nothing once the model is gone. Unlike the two notification helpers it has an awaiting
// caller, so an exception from the refresh passes on to that caller.
QCoro::Task<void> refreshIn(QPointer<AppModel> model)
{
    if (model)
        co_await model->refreshAccount();
}

// Waits, at most 15 s, while the stored key is still being looked up.
QCoro::Task<void> settleIn(QPointer<AppModel> model)
{
    using namespace std::chrono_literals;
    // 150 rounds of 100 ms make the 15 s. Model and state are read anew each round, so the wait
    // ends early once the check is over or the model is gone. Running out of time is no error
    // here: the caller's own sign-in check decides what happens next.
    for (int i = 0; i < 150 && model && model->session().state == AppModel::Session::State::checking; ++i)
        co_await Async::sleep(100ms);
}

// The question before another program's share: a window of its own, brought forward, that names
// the files. The box is deleted here, not when it closes: deleted on close, it would take the
// queued "finished" with it and the question would never end.
QCoro::Task<bool> askToShareFiles(QList<QUrl> files)
{
    // The box has no parent and the coroutine is suspended while it is open, so the guarded
    // pointer tells afterwards whether there is still a box to delete.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("File Veskaroon"),
                                                Anywhere::shareQuestion(files.size()) + QStringLiteral("\n\n")
                                                    + Anywhere::shareFileNames(files),
                                                QMessageBox::NoButton);
    // File names are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("Another program asked File Veskaroon to upload redacted copies and copy "
                                           "public links to them."));
    QPushButton *share = box->addButton(QStringLiteral("Share"), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    // Cancel answers both Enter and Escape, so a stray key press in a window that suddenly came
    // forward shares nothing.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Shared between the click handler and this coroutine, so the answer can be read whatever has
    // become of the box. It starts false: closing the window without pressing Share counts as a
    // refusal.
    auto accepted = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [accepted, share](QAbstractButton *button) {
        *accepted = button == share;
    });
    // `open` returns at once where `exec` would run a nested event loop; the answer is awaited
    // through `finished` below.
    box->open();
    box->raise();
    box->activateWindow();
    co_await qCoro(box.data(), &QDialog::finished);
    if (box)
        box->deleteLater();
    co_return *accepted;
}

} // namespace anywhere_model_parts

// Connects the parts to the running application. `quick` and `settings` are kept as plain pointers
// and must outlive their use, while the callbacks hold the model weakly and do nothing when it is
// gone. `reveal` and `clipboard` are not set here: the constructor and `clipboard()` supply their
// defaults.
Anywhere::Parts Anywhere::partsFor(AppModel &model, AnywhereSettings &settings)
{
    using namespace anywhere_model_parts;
    const QPointer<AppModel> weak(&model);
    Parts parts;
    parts.quick = &model.quick();
    parts.settings = &settings;
    parts.service = model.service();
    // A model that is gone reads as signed out, so new runs stop at their first check.
    parts.signedIn = [weak] { return weak && weak->session() == AppModel::Session::signedIn(); };
    parts.notify = [weak](QString title, QString body) { Async::detach(postDropping(weak, std::move(title), std::move(body))); };
    parts.notifyWithAction = [weak](QString title, QString body, QString actionTitle, std::function<void()> chosen) {
        Async::detach(postWithActionDropping(weak, std::move(title), std::move(body), std::move(actionTitle), std::move(chosen)));
    };
    parts.setActivity = [weak](std::optional<QString> activity) {
        if (weak)
            weak->setActivity(std::move(activity));
    };
    parts.setLastQuickResult = [weak](std::optional<QuickResult> result) {
        if (weak)
            weak->setLastQuickResult(std::move(result));
    };
    // A plain lambda that calls a coroutine, not one itself: the weak pointer is copied into the
    // coroutine's frame, whereas a coroutine lambda would read it from a closure that may be
    // destroyed during the wait.
    parts.refreshAccount = [weak] { return refreshIn(weak); };
    parts.activate = [weak] {
        if (weak)
            weak->showPondWindow();
    };
    parts.confirmShare = &askToShareFiles;
    parts.settleSession = [weak] { return settleIn(weak); };
    return parts;
}

// After this `reveal`, `notify`, `setActivity` and `setLastQuickResult` can be called without a
// check. The other callbacks may stay empty and are tested where they are used: an empty
// `signedIn` counts as signed out, an empty `confirmShare` as a refusal.
Anywhere::Anywhere(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    if (!m_parts.reveal)
        m_parts.reveal = &Anywhere::revealInFileManager;
    if (!m_parts.notify)
        m_parts.notify = [](QString, QString) {};
    if (!m_parts.setActivity)
        m_parts.setActivity = [](std::optional<QString>) {};
    if (!m_parts.setLastQuickResult)
        m_parts.setLastQuickResult = [](std::optional<QuickResult>) {};
}

// Stops text redactions under way, which carry this token. A file run is not given it and goes on
// with its copy of the parts.
Anywhere::~Anywhere() { m_lifetime.request_stop(); }

QClipboard *Anywhere::clipboard() const { return m_parts.clipboard ? m_parts.clipboard : QGuiApplication::clipboard(); }

// ---- texts ----------------------------------------------------------------------------------------------

QStringList Anywhere::operationTitles(const OperationSet &operations)
{
    QStringList titles;
    for (Operation op : operations)
        titles << op.title();
    return titles;
}

QString Anywhere::runTitle(const OperationSet &operations)
{
    QStringList titles = operationTitles(operations);
    // Sorted so that the title follows the alphabet rather than the order of the set: titles C, A
    // and B read "A, B and C".
    std::sort(titles.begin(), titles.end());
    return Text::andList(titles);
}

QString Anywhere::activityText(qsizetype files)
{
    return QStringLiteral("Chewing ") + QString::number(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))
           + QChar(0x2026);
}

QString Anywhere::countSentence(qint64 count)
{
    // 1 gives "1 bit blacked out. Ready to paste.", 2 gives "2 bits …". The clipboard path has its
    // own sentence for zero and doesn't come here.
    return QString::number(count) + QStringLiteral(" bit") + (count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" blacked out. Ready to paste.");
}

QString Anywhere::reportBody(const QuickResult &result)
{
    // One failure outweighs the summary, even when other files went through, and just the first is
    // shown; scripts get the whole list as problems.
    if (!result.failures.empty())
        return result.failures.front();
    QString body = result.summary();
    // `at(0)` needs a character to read, so an empty summary stays empty.
    if (!body.isEmpty())
        body.replace(0, 1, body.at(0).toUpper());
    return body;
}

// Scripts also get this when the object ended before or during their wait, or when `runAnywhere`
// came back without a result.
QString Anywhere::signedOutFailure() { return QStringLiteral("Open File Veskaroon and sign in first."); }

QString Anywhere::shareDeclined() { return QStringLiteral("Nothing was shared: sharing was declined in File Veskaroon."); }

QString Anywhere::shareQuestion(qsizetype files)
{
    return QStringLiteral("Share ") + QString::number(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))
           + QStringLiteral(" as links?");
}

QString Anywhere::shareFileNames(const QList<QUrl> &files)
{
    // Keeps the question short: five files a to e read "“a”, “b”, “c” and 2 more", while exactly
    // three are all named. The remainder goes in as a last item, so `andList` puts the "and"
    // before it.
    constexpr qsizetype shown = 3;
    QStringList names;
    for (qsizetype i = 0; i < std::min(shown, files.size()); ++i)
        names << QChar(0x201C) + QFileInfo(files[i].toLocalFile()).fileName() + QChar(0x201D);
    if (files.size() > shown)
        names << QString::number(files.size() - shown) + QStringLiteral(" more");
    return Text::andList(names);
}

// What a script receives: links, summary text or file paths. The order of the tests matters: a run
// that shares gives its links even when it also summarises or writes files.
QStringList Anywhere::scriptValues(const OperationSet &operations, const QuickResult &result)
{
    QStringList values;
    if (operations.count(Operation::share)) {
        for (const QUrl &link : result.links)
            values << link.toString(QUrl::FullyEncoded);
        return values;
    }
    // Holds only when summarising is the sole operation; together with another one the script gets
    // the paths of the written files.
    if (operations == OperationSet{Operation::summarise}) {
        QStringList pieces;
        for (const BatchItem &item : result.items) {
            const OpState *state = item.state(Operation::summarise);
            const auto *summary = state && state->result ? state->result->as<OpResult::Summarise>() : nullptr;
            if (!summary)
                continue;
            // The file name heads a summary when the run had more than one item, counting those
            // without a summary: of two items with one summary, that one still carries its name.
            // The pieces become a single value, parted by blank lines.
            pieces << (result.items.size() > 1 ? item.file.filename + QLatin1Char('\n') + summary->summary : summary->summary);
        }
        // Without a summary the list stays empty, rather than holding one empty value.
        if (!pieces.isEmpty())
            values << pieces.join(QStringLiteral("\n\n"));
        return values;
    }
    for (const QUrl &file : result.written)
        values << file.toLocalFile();
    return values;
}

// ---- files --------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QuickResult>> Anywhere::runAnywhere(OperationSet operations, QList<QUrl> files, Reveal reveal)
{
    // The static coroutine gets a guarded pointer; a member coroutine would keep a bare `this`
    // that could dangle after a wait.
    return runIn(QPointer<Anywhere>(this), std::move(operations), std::move(files), reveal);
}

QCoro::Task<std::optional<QuickResult>> Anywhere::runIn(QPointer<Anywhere> self, OperationSet operations, QList<QUrl> files,
                                                        Reveal reveal)
{
    if (!self)
        co_return std::nullopt;
    // What the run needs after its first wait is copied here.
    const Parts parts = self->m_parts;
    // An empty result means that nothing was started, which `runForScriptIn` turns into the
    // signed-out failure.
    if (!parts.signedIn || !parts.signedIn()) {
        if (parts.activate)
            parts.activate();
        parts.notify(QStringLiteral("Sign in first"), QStringLiteral("Open File Veskaroon and sign in to use it from Files."));
        co_return std::nullopt;
    }

    const QUrl destination = parts.settings->anywhereDestination();
    // Lives in the coroutine's frame, so it spans the waits below and ends with the run.
    const Bookmarks::ScopedAccess access(destination.toLocalFile());
    parts.setActivity(activityText(files.size()));

    QuickResult result = co_await parts.quick->run(operations, files, parts.settings->options(), destination);
    parts.setLastQuickResult(result);
    if (parts.refreshAccount)
        co_await parts.refreshAccount();
    // If the object ended meanwhile, clipboard and notification are left alone; the result and the
    // activity text still go through the copied parts.
    if (self)
        self->reportQuickResult(result, runTitle(operations), reveal);
    parts.setActivity(std::nullopt);
    co_return result;
}

QCoro::Task<Anywhere::ScriptResult> Anywhere::runForScript(OperationSet operations, QList<QUrl> files, ScriptRun how)
{
    return runForScriptIn(QPointer<Anywhere>(this), std::move(operations), std::move(files), how);
}

QCoro::Task<Anywhere::ScriptResult> Anywhere::runForScriptIn(QPointer<Anywhere> self, OperationSet operations, QList<QUrl> files,
                                                             ScriptRun how)
{
    if (!self)
        co_return ScriptResult{{}, signedOutFailure()};
    if (self->m_parts.settleSession)
        co_await self->m_parts.settleSession();
    // The object may have ended during the wait, so it is checked again before its parts are read.
    if (!self)
        co_return ScriptResult{{}, signedOutFailure()};
    const Parts parts = self->m_parts;
    // Checked before the run, so a script that is signed out starts nothing and posts nothing. A
    // file manager drops what its actions print: there the user is shown where to sign in.
    if (!parts.signedIn || !parts.signedIn()) {
        if (how.fromFileManager) {
            if (parts.activate)
                parts.activate();
            parts.notify(QStringLiteral("Sign in first"), QStringLiteral("Open File Veskaroon and sign in to use it from Files."));
        }
        co_return ScriptResult{{}, signedOutFailure()};
    }
    // Asked before anything runs, so a refusal uploads nothing. The answer stays false when there
    // is no way to ask.
    if (operations.count(Operation::share)) {
        bool allowed = false;
        if (parts.confirmShare)
            allowed = co_await parts.confirmShare(files);
        if (!allowed)
            co_return ScriptResult{{}, shareDeclined()};
    }
    if (!self)
        co_return ScriptResult{{}, signedOutFailure()};
    // The sign-in is checked again in there, which covers a user who signed out while the question
    // was open.
    const std::optional<QuickResult> result =
        co_await self->runAnywhere(operations, std::move(files), how.reveal ? Reveal::show : Reveal::offer);
    if (!result)
        co_return ScriptResult{{}, signedOutFailure()};
    QStringList problems(result->failures.begin(), result->failures.end());
    problems.append(QStringList(result->skipped.begin(), result->skipped.end()));
    // The run counts as failed when it has a failure and neither a file nor a link to show. With
    // one file written and one failed, the script gets the path as its value and the failure among
    // the problems; skipped files alone don't make a failure.
    if (result->written.isEmpty() && result->links.isEmpty() && !result->failures.empty())
        co_return ScriptResult{{}, result->failures.front(), problems};
    co_return ScriptResult{scriptValues(operations, *result), std::nullopt, problems};
}

QCoro::Task<Anywhere::ScriptResult> Anywhere::redactTextForScript(QString text)
{
    return redactTextForScriptIn(QPointer<Anywhere>(this), std::move(text));
}

QCoro::Task<Anywhere::ScriptResult> Anywhere::redactTextForScriptIn(QPointer<Anywhere> self, QString text)
{
    if (!self)
        co_return ScriptResult{{}, signedOutFailure()};
    if (self->m_parts.settleSession)
        co_await self->m_parts.settleSession();
    // Checked first: signed out, the service would only refuse the text, in words of its own.
    if (!self || !self->m_parts.signedIn || !self->m_parts.signedIn())
        co_return ScriptResult{{}, signedOutFailure()};
    // Errors become the script's failure text instead of leaving the coroutine. The count of
    // redactions is dropped, as the script is given just the text.
    try {
        const std::pair<QString, qint64> redacted = co_await self->redactText(std::move(text));
        co_return ScriptResult{{redacted.first}, std::nullopt};
    } catch (const std::exception &error) {
        co_return ScriptResult{{}, describeError(error)};
    } catch (...) {
        co_return ScriptResult{{}, describeCurrentException()};
    }
}

void Anywhere::reportQuickResult(const QuickResult &result, const QString &title, Reveal reveal)
{
    // The clipboard is replaced only when there are links, one to a line, and before the
    // notification, so they can be pasted by the time it appears.
    if (!result.links.isEmpty()) {
        QStringList lines;
        for (const QUrl &link : result.links)
            lines << link.toString(QUrl::FullyEncoded);
        clipboard()->setText(lines.join(QLatin1Char('\n')));
    }
    // The button may be pressed long after the run, so its handler owns copies of the reveal
    // function and the file list and needs nothing from this object. With no files written, or no
    // way to post a button, the plain notification below serves.
    if (reveal == Reveal::offer && !result.written.isEmpty() && m_parts.notifyWithAction) {
        m_parts.notifyWithAction(title, reportBody(result), showInFilesTitle(),
                                 [show = m_parts.reveal, written = result.written] { show(written); });
        return;
    }
    m_parts.notify(title, reportBody(result));
    // All in one request: one window, however many files.
    if (reveal == Reveal::show && !result.written.isEmpty())
        m_parts.reveal(result.written);
}

void Anywhere::revealInFileManager(const QList<QUrl> &files) { revealFiles(files); }

// ---- text ---------------------------------------------------------------------------------------------

QCoro::Task<std::pair<QString, qint64>> Anywhere::redactText(QString text)
{
    // Options are read now and passed by value with the shared service, so the coroutine never
    // touches this object; the token lets the destructor stop it.
    return redactTextIn(m_parts.service, m_parts.settings->options(), std::move(text), m_lifetime.get_token());
}

QCoro::Task<std::pair<QString, qint64>> Anywhere::redactTextIn(std::shared_ptr<VeskService> service, RunOptions options,
                                                               QString text, std::stop_token token)
{
    // The service only finds the personal data; the blacking out happens here, where the user's
    // own words to include or keep are applied as well.
    const std::vector<PiiEntity> found = co_await service->detectPiiInText(text, options.piiGroup, token);
    TextRedactor::Result redacted = TextRedactor::redact(text, found, options.includeWords, options.keepWords);
    co_return std::pair<QString, qint64>(std::move(redacted.text), redacted.count);
}

QCoro::Task<void> Anywhere::redactClipboard() { return redactClipboardIn(QPointer<Anywhere>(this)); }

QCoro::Task<void> Anywhere::redactClipboardIn(QPointer<Anywhere> self)
{
    if (!self)
        co_return;
    const Parts parts = self->m_parts;
    // Signed out, this ends without a notification, unlike a file run.
    if (!parts.signedIn || !parts.signedIn())
        co_return;
    QPointer<QClipboard> board = self->clipboard();
    const QMimeData *data = board ? board->mimeData() : nullptr;
    // The text is copied out before the first wait: the mime data belongs to the clipboard and may
    // be invalid once the event loop runs again.
    const QString text = data && data->hasText() ? data->text() : QString();
    if (text.isEmpty()) {
        parts.notify(QStringLiteral("Nothing to redact"), QStringLiteral("Copy some text first."));
        co_return;
    }

    std::optional<std::pair<QString, qint64>> redacted;
    QString failure;
    try {
        // Cancellation, as when this object ends, is caught ahead of the general handlers and
        // leaves quietly; other errors are kept as text for the notification.
        redacted = co_await self->redactText(text);
    } catch (const Async::Cancelled &) {
        co_return;
    } catch (const std::exception &error) {
        failure = describeError(error);
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!redacted) {
        parts.notify(QStringLiteral("Couldn't redact the clipboard"), failure);
        co_return;
    }
    // Setting plain text replaces the other formats copied along with it, such as HTML, which
    // would still hold the unredacted words.
    if (board)
        board->setText(redacted->first);
    parts.notify(QStringLiteral("Clipboard redacted"),
                 redacted->second > 0 ? countSentence(redacted->second) : QStringLiteral("No personal data found."));
    // Comes last, so the user has the text and the notification without waiting for the account.
    if (parts.refreshAccount)
        co_await parts.refreshAccount();
}
