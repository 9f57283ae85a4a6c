#include "File_Veskaroon/Results/ResultActions.h"

#include "File_Veskaroon/Screens/RevealFiles.h"

#include "File_Veskaroon/DocViewer/DocumentWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>
#include <QStandardPaths>

#include <future>
#include <map>
#include <mutex>

std::optional<QString> ResultActions::choose(const QString &suggestedName, QWidget *parent) const
{
    return chooseSaveLocation ? chooseSaveLocation(suggestedName, parent) : ResultSaving::chooseWithDialog(suggestedName, parent);
}

void ResultActions::fail(const QString &message, QWidget *parent) const
{
    if (showError) {
        showError(message, parent);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Couldn't save"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ResultActions::open(const QUrl &file) const
{
    if (openFile)
        openFile(file);
    else
        QDesktopServices::openUrl(file);
}

void ResultActions::preview(const QUrl &file) const
{
    if (previewFile)
        previewFile(file);
    else
        DocumentWindow::open(DocumentRef{file.toLocalFile(), file.fileName(), std::nullopt, std::nullopt});
}

namespace {

// Whether the desktop has a default application for a type, asked once per type: the first to ask
// runs xdg-mime, later askers of the same type wait for its answer.
bool askXdgMime(const QString &tool, const QString &type)
{
    // An argument list, never a shell.
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    return query.exitCode() != 0 || !query.readAllStandardOutput().trimmed().isEmpty();
}

bool desktopOpens(const QString &path)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_future<bool>> answers;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return true;
    // The type comes from the file's name and content.
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    std::promise<bool> asking;
    std::shared_future<bool> answer;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        const auto found = answers.find(type);
        if (found != answers.end()) {
            answer = found->second;
        } else {
            answer = asking.get_future().share();
            answers.emplace(type, answer);
            first = true;
        }
    }
    if (first)
        asking.set_value(askXdgMime(tool, type));
    return answer.get();
}

} // namespace

void ResultActions::whenOpenable(const QUrl &file, QObject *context, std::function<void(bool)> answer) const
{
    if (hasOpener) {
        answer(hasOpener(file));
        return;
    }
    if (!file.isLocalFile()) {
        answer(true);
        return;
    }
    const QString path = file.toLocalFile();
    QPointer<QObject> guard(context);
    // A pool of its own: an ingest fills the shared pool for minutes, and Preview must not wait
    // behind it.
    static QThreadPool *const desktopQueries = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(4);
        return pool;
    }();
    desktopQueries->start([path, guard, answer = std::move(answer)] {
        const bool opens = desktopOpens(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [guard, answer, opens] {
                if (guard)
                    answer(opens);
            },
            Qt::QueuedConnection);
    });
}

void ResultActions::tell(const QString &message, QWidget *parent) const
{
    if (showNotice) {
        showNotice(message, parent);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Preview"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ResultActions::reveal(const QUrl &file) const
{
    if (revealFile) {
        revealFile(file);
        return;
    }
    revealFiles({file});
}

void ResultActions::browse(const QUrl &url) const
{
    if (openURL)
        openURL(url);
    else
        QDesktopServices::openUrl(url);
}

QDateTime ResultActions::currentTime() const { return now ? now() : QDateTime::currentDateTimeUtc(); }
