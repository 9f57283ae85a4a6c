#include "File_Veskaroon/PondScreens/PondScreenActions.h"

#include "File_Veskaroon/Screens/RevealFiles.h"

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
    revealFiles(QList<QUrl>(items.begin(), items.end()));
}

void PondScreenActions::askOwner(const QString &reason, QWidget *parent, AuthReply reply) const
{
    if (authenticate) {
        authenticate(reason, parent, std::move(reply));
        return;
    }
    UnlockDialog::ask(reason, parent, std::move(reply));
}
