#include "File_Veskaroon/Screens/RevealFiles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace {

RevealFiles &revealReplacement()
{
    static RevealFiles replacement;
    return replacement;
}

} // namespace

void replaceFileManager(RevealFiles instead) { revealReplacement() = std::move(instead); }

void revealFiles(const QList<QUrl> &files)
{
    if (files.isEmpty())
        return;
    if (const RevealFiles &replacement = revealReplacement()) {
        replacement(files);
        return;
    }
    // One item a folder: some file managers (Nemo) open a window for every item they are asked to
    // show, and a run's files all lie in one folder.
    QStringList uris;
    QStringList folders;
    for (const QUrl &file : files) {
        const QString folder = file.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).toString();
        if (folders.contains(folder))
            continue;
        folders << folder;
        uris << file.toString(QUrl::FullyEncoded);
    }
    // Asked without waiting: a slow or missing file manager never holds up the window.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // One window, also without a file manager on the bus: the first file's folder.
    auto openFolder = [first = files.first()] {
        if (first.isLocalFile())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(first.toLocalFile()).absolutePath()));
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher *self) {
        if (self->isError())
            openFolder();
        self->deleteLater();
    });
}
