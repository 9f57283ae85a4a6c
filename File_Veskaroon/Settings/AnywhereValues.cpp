#include "File_Veskaroon/Settings/AnywhereValues.h"

#include "Base/Settings.h"
#include "Platform/Paths.h"
#include "VeskCore/FolderBookmarks.h"

#include <QDir>

bool AnywhereValues::isAnywhereKey(const QString &key)
{
    return key == runOptionsKey || key == destinationBookmarkKey || key == clipboardHotKeyKey || key == trayHotKeyKey
        || key == trayOperationsKey;
}

AnywhereValues AnywhereValues::read(const Settings &settings)
{
    AnywhereValues values;
    if (settings.value(runOptionsKey).is_string()) {
        try {
            values.options = Json::decode<RunOptions>(settings.data(runOptionsKey), Json::KeyStyle::asIs);
        } catch (const std::exception &) {
        }
    }
    if (settings.value(destinationBookmarkKey).is_string())
        values.destinationBookmark = settings.data(destinationBookmarkKey);
    values.clipboardHotKey = settings.boolean(clipboardHotKeyKey, true);
    values.trayHotKey = settings.boolean(trayHotKeyKey, true);
    if (settings.value(trayOperationsKey).is_string()) {
        try {
            values.trayOperations = Json::decode<OperationSet>(settings.data(trayOperationsKey), Json::KeyStyle::asIs);
        } catch (const std::exception &) {
        }
    }
    return values;
}

void AnywhereValues::write(Settings &settings) const
{
    settings.setData(runOptionsKey, Json::encode(options, Json::KeyStyle::asIs));
    if (destinationBookmark)
        settings.setData(destinationBookmarkKey, *destinationBookmark);
    else
        settings.remove(destinationBookmarkKey);
    settings.setBoolean(clipboardHotKeyKey, clipboardHotKey);
    settings.setBoolean(trayHotKeyKey, trayHotKey);
    settings.setData(trayOperationsKey, Json::encode(trayOperations, Json::KeyStyle::asIs));
}

QUrl AnywhereValues::destination() const
{
    if (destinationBookmark) {
        if (auto folder = FolderBookmarks::resolveBookmark(*destinationBookmark))
            return *folder;
    }
    return QUrl::fromLocalFile(QDir(Paths::downloads()).filePath(QStringLiteral("File Veskaroon")) + QLatin1Char('/'));
}
