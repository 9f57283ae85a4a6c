#include "File_Veskaroon/PondScreens/PondScreenActions.h"

#include "File_Veskaroon/PondScreens/UnlockDialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

std::optional<std::vector<QUrl>> PondScreenActions::documents(const QString &prompt, const QString &message, QWidget *parent) const
{
    if (chooseDocuments)
        return chooseDocuments(prompt, message, parent);
    QFileDialog dialog(parent, message);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<QUrl> urls;
    for (const QUrl &url : dialog.selectedUrls()) {
        if (!url.isEmpty())
            urls.push_back(url);
    }
    if (urls.empty())
        return std::nullopt;
    return urls;
}

std::optional<QUrl> PondScreenActions::folder(const QString &prompt, QWidget *parent) const
{
    if (chooseFolder)
        return chooseFolder(prompt);
    return FolderPicker::chooseFolder(prompt, parent);
}

void PondScreenActions::fail(const QString &message, QWidget *parent) const
{
    if (showError) {
        showError(message, parent);
        return;
    }
    QMessageBox::warning(parent, QString(), message);
}

void PondScreenActions::open(const QUrl &folder) const
{
    if (openFolder)
        openFolder(folder);
    else
        QDesktopServices::openUrl(folder);
}

void PondScreenActions::show(const std::vector<QUrl> &items) const
{
    if (showItems) {
        showItems(items);
        return;
    }
    if (items.empty())
        return;
    QStringList uris;
    for (const QUrl &item : items)
        uris << item.toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    const QUrl first = items.front();
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [first](QDBusPendingCallWatcher *self) {
        if (self->isError() && first.isLocalFile())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(first.toLocalFile()).absolutePath()));
        self->deleteLater();
    });
}

void PondScreenActions::askOwner(const QString &reason, QWidget *parent, AuthReply reply) const
{
    if (authenticate) {
        authenticate(reason, parent, std::move(reply));
        return;
    }
    UnlockDialog::ask(reason, parent, std::move(reply));
}
