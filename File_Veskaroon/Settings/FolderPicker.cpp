#include "File_Veskaroon/Settings/FolderPicker.h"

#include "Platform/Bookmarks.h"
#include "VeskCore/FolderBookmarks.h"

#include <QFileDialog>
#include <QPointer>

namespace FolderPicker {

std::optional<QUrl> chooseFolder(const QString &prompt, QWidget *parent)
{
    QFileDialog dialog(parent, prompt);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty() || urls.first().isEmpty())
        return std::nullopt;
    return urls.first();
}

Chooser dialogChooser(QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    return [guard](const QString &prompt) { return chooseFolder(prompt, guard.data()); };
}

std::optional<QByteArray> bookmark(const QUrl &folder)
{
    try {
        return FolderBookmarks::bookmark(folder);
    } catch (const Bookmarks::BookmarkError &) {
        return std::nullopt;
    }
}

std::optional<Choice> chooseBookmarked(const Chooser &chooser, const QString &prompt, QWidget *parent)
{
    const std::optional<QUrl> folder = chooser ? chooser(prompt) : chooseFolder(prompt, parent);
    if (!folder)
        return std::nullopt;
    std::optional<QByteArray> data = bookmark(*folder);
    if (!data)
        return std::nullopt;
    return Choice{*folder, *data};
}

} // namespace FolderPicker
