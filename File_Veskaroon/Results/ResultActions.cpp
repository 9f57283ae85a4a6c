#include "File_Veskaroon/Results/ResultActions.h"

#include "File_Veskaroon/Screens/RevealFiles.h"

#include "File_Veskaroon/DocViewer/DocumentWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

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

bool ResultActions::canOpen(const QUrl &file) const
{
    if (hasOpener)
        return hasOpener(file);
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty() || !file.isLocalFile())
        return true;
    // An argument list, never a shell: the type comes from the file's name and content.
    const QString type = QMimeDatabase().mimeTypeForFile(file.toLocalFile()).name();
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    return query.exitCode() != 0 || !query.readAllStandardOutput().trimmed().isEmpty();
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
