/*
 * Builds folder paths from Qt's standard locations: data and config folders are created on each
 * call, the download folder is only looked up, and one temporary folder is shared process-wide.
 */
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mutex>

namespace Paths {

static const QString appFolderName = QStringLiteral("File Veskaroon");

// Returns the path even if mkpath fails; an existing folder counts as success, so repeated calls
// are harmless.
static QString ensure(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString applicationSupport()
{
    return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + appFolderName);
}

QString pondsFolder()
{
    return applicationSupport() + QStringLiteral("/Ponds");
}

QString configFolder()
{
    return ensure(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + appFolderName);
}

QString downloads()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt returns an empty string when it cannot determine the location.
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/Downloads");
    return path;
}

QString privateTemp()
{
    // QTemporaryDir creates the folder with owner-only permissions.
    static QTemporaryDir *dir = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // Never deleted, so QTemporaryDir's automatic removal does not run at exit.
        dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/file-veskaroon-XXXXXX"));
        QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    return dir->path();
}

} // namespace Paths
