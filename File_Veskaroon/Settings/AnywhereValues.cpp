#include "File_Veskaroon/Settings/AnywhereValues.h"

#include "Base/Settings.h"
#include "Platform/Paths.h"
#include "VeskCore/FolderBookmarks.h"

#include <QDir>

bool AnywhereValues::isAnywhereKey(const QString &key)
{
    return key == runOptionsKey || key == destinationBookmarkKey || key == clipboardHotKeyKey || key == menuBarHotKeyKey
        || key == menuBarOperationsKey;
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
    values.menuBarHotKey = settings.boolean(menuBarHotKeyKey, true);
    if (settings.value(menuBarOperationsKey).is_string()) {
        try {
            values.menuBarOperations = Json::decode<OperationSet>(settings.data(menuBarOperationsKey), Json::KeyStyle::asIs);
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
    settings.setBoolean(menuBarHotKeyKey, menuBarHotKey);
    settings.setData(menuBarOperationsKey, Json::encode(menuBarOperations, Json::KeyStyle::asIs));
}

QUrl AnywhereValues::destination() const
{
    if (destinationBookmark) {
        if (auto folder = FolderBookmarks::resolveBookmark(*destinationBookmark))
            return *folder;
    }
    return QUrl::fromLocalFile(QDir(Paths::downloads()).filePath(QStringLiteral("File Veskaroon")) + QLatin1Char('/'));
}
