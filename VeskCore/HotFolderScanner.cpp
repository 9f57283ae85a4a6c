#include "VeskCore/HotFolderScanner.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

QDateTime HotFolderScanner::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

static bool isRegularFile(const QString &path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(QFile::encodeName(path).constData(), error);
    return !error && status.type() == std::filesystem::file_type::regular;
}

static HotFolderScanner::Fingerprint fingerprintOf(const QFileInfo &entry)
{
    QDateTime modified = entry.lastModified().toUTC();
    if (!modified.isValid())
        modified = HotFolderScanner::distantPast();
    return {entry.fileName(), entry.size(), modified};
}

HotFolderScanner::Scan HotFolderScanner::scan(const QString &folder) const
{
    Scan result;
    const QDir dir(folder);
    if (!dir.exists() || !QFileInfo(folder).isReadable())
        return result;
    // Without QDir::Hidden the listing leaves out dot-files.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!isRegularFile(path))
            continue;
        const QString name = entry.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot >= 0 ? name.mid(dot + 1).toLower() : QString();
        if (extension == QLatin1String("download") || extension == QLatin1String("crdownload")
            || extension == QLatin1String("part"))
            continue;
        result[QUrl::fromLocalFile(path)] = fingerprintOf(entry);
    }
    return result;
}

std::optional<HotFolderScanner::Fingerprint> HotFolderScanner::fingerprint(const QString &path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    return fingerprintOf(QFileInfo(path));
}

static bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QList<QUrl> HotFolderScanner::settled(const Scan &previous, const Scan &current, const QSet<Fingerprint> &handled) const
{
    std::vector<std::pair<QString, QUrl>> kept;
    for (const auto &[url, fingerprint] : current) {
        const auto before = previous.find(url);
        if (before == previous.end() || !(before->second == fingerprint))
            continue;
        if (handled.contains(fingerprint) || fingerprint.size <= 0)
            continue;
        kept.emplace_back(fingerprint.name, url);
    }
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); });
    QList<QUrl> urls;
    for (const auto &[name, url] : kept)
        urls << url;
    return urls;
}
