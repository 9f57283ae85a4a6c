/*
 * Turns a folder path into bytes and back, looking at the file system both times but changing
 * nothing there.
 */
#include "Platform/Bookmarks.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace Bookmarks {

static bool existsAt(const QString &path)
{
    // exists() follows links, so a symlink whose target is gone needs the second test to count as
    // present.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QByteArray create(const QString &path)
{
    if (path.isEmpty())
        throw BookmarkError(QStringLiteral("There is no folder to remember."));
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!existsAt(absolute))
        throw BookmarkError(QStringLiteral("The folder %1 can't be remembered because it doesn't exist.").arg(absolute));
    return absolute.toUtf8();
}

std::optional<Resolution> resolve(const QByteArray &data)
{
    if (data.isEmpty() || data.contains('\0'))
        return std::nullopt;
    // Stateless makes a UTF-8 sequence cut off at the end of the data an error, rather than the
    // start of a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = decoder.decode(data);
    if (decoder.hasError() || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    return Resolution{clean, !existsAt(clean)};
}

bool startAccess(const QString &)
{
    return true;
}

void stopAccess(const QString &)
{
}

} // namespace Bookmarks
