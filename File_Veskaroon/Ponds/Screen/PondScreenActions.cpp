#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"

#include "File_Veskaroon/Screens/RevealFiles.h"

#include "File_Veskaroon/Ponds/Screen/UnlockDialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

std::optional<std::vector<QUrl>> PondScreenActions::documents(const QString &prompt, const QString &message, QWidget *parent) const
{
    if (chooseDocuments)
        return chooseDocuments(prompt, message, parent);
    // Files and folders, several at a time. The desktop's own dialogs pick either files or
    // folders, so this is Qt's dialog in folder mode with its views taking several items and its
    // "Open" taking what is selected, files included.
    QFileDialog dialog(parent, message);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    std::vector<QUrl> urls;
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
        // In folder mode the dialog enables its button only for a folder; a file counts as well.
        if (QPushButton *accept = box->button(QDialogButtonBox::Open); accept && name) {
            // Queued, so that it comes after the dialog's own update.
            const auto enable = [accept, name] { accept->setEnabled(!name->text().trimmed().isEmpty()); };
            QObject::connect(name, &QLineEdit::textChanged, accept, enable, Qt::QueuedConnection);
            QObject::connect(&dialog, &QFileDialog::currentChanged, accept, enable, Qt::QueuedConnection);
            QObject::connect(&dialog, &QFileDialog::directoryEntered, accept, enable, Qt::QueuedConnection);
        }
        QObject::disconnect(box, SIGNAL(accepted()), &dialog, SLOT(accept()));
        QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, &urls, name] {
            // Nothing selected or typed: the folder shown is not taken for a choice.
            if (name && name->text().trimmed().isEmpty())
                return;
            urls.clear();
            for (const QString &path : dialog.selectedFiles()) {
                if (QFileInfo::exists(path))
                    urls.push_back(QUrl::fromLocalFile(path));
            }
            if (!urls.empty())
                static_cast<QDialog &>(dialog).done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted || urls.empty())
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
