#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

// Lists a watched folder into fingerprints and picks, from two consecutive listings, the files
// that have stopped changing and were not handed over before.
class HotFolderScanner {
public:
    struct Fingerprint {
        QString name;
        qint64 size = 0;
        QDateTime modified; // the distant past when the file has none

        bool operator==(const Fingerprint &other) const
        {
            return name == other.name && size == other.size && modified == other.modified;
        }
    };
    using Scan = std::map<QUrl, Fingerprint>;

    // 1 January of the year 1, for a file without a modification date.
    static QDateTime distantPast();

    // The regular, visible files directly in `folder`, unfinished downloads (".download",
    // ".crdownload", ".part") left out. A folder that cannot be listed gives an empty scan.
    Scan scan(const QString &folder) const;

    // The fingerprint a scan gives the file at `path`; nothing when it is not a regular file.
    static std::optional<Fingerprint> fingerprint(const QString &path);

    // The files present and unchanged in both scans, not handled before and not empty, ordered
    // by name (code points after canonical composition, case-sensitive).
    QList<QUrl> settled(const Scan &previous, const Scan &current, const QSet<Fingerprint> &handled) const;
};

inline size_t qHash(const HotFolderScanner::Fingerprint &f, size_t seed = 0) noexcept
{
    return qHashMulti(seed, f.name, f.size, f.modified.toMSecsSinceEpoch());
}
