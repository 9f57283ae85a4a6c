#include "File_Veskaroon/Results/ResultActions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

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

void ResultActions::reveal(const QUrl &file) const
{
    if (revealFile) {
        revealFile(file);
        return;
    }
    if (file.isLocalFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
}

void ResultActions::browse(const QUrl &url) const
{
    if (openURL)
        openURL(url);
    else
        QDesktopServices::openUrl(url);
}

QDateTime ResultActions::currentTime() const { return now ? now() : QDateTime::currentDateTimeUtc(); }
