#include "VeskCore/FileKinds.h"

#include <QSet>

#include <array>

namespace FileKinds {

namespace {

// Each set is built once, on first use (thread-safe), and then shared.
const QSet<QString> &analysableDocuments()
{
    static const QSet<QString> set = {"pdf", "docx", "pptx", "htm", "html", "md", "csv", "txt",
                                      "png", "jpg", "jpeg", "tif", "tiff", "bmp", "webp"};
    return set;
}

const QSet<QString> &pictures()
{
    static const QSet<QString> set = {"png", "jpg", "jpeg", "tif", "tiff", "bmp", "webp"};
    return set;
}

const QSet<QString> &redactableDocuments()
{
    static const QSet<QString> set = {"pdf", "docx", "pptx", "txt", "md", "markdown", "csv", "tsv", "json", "log"};
    return set;
}

const QSet<QString> &audio()
{
    static const QSet<QString> set = {"mp3", "wav", "m4a", "aac", "ogg", "opus", "flac"};
    return set;
}

const QSet<QString> &video()
{
    static const QSet<QString> set = {"mp4", "mov", "mkv", "webm"};
    return set;
}

} // namespace

QString extensionOf(const QUrl &file)
{
    QString path = file.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool isAnalysable(const QUrl &file)
{
    const QString ext = extensionOf(file);
    return !ext.isEmpty() && (analysableDocuments().contains(ext) || video().contains(ext) || audio().contains(ext));
}

bool isRedactable(const QUrl &file)
{
    const QString ext = extensionOf(file);
    return !ext.isEmpty()
        && (redactableDocuments().contains(ext) || pictures().contains(ext) || video().contains(ext) || audio().contains(ext));
}

bool isImage(const QUrl &file) { return pictures().contains(extensionOf(file)); }

bool isMedia(const QUrl &file)
{
    const QString ext = extensionOf(file);
    return video().contains(ext) || audio().contains(ext);
}

bool isVideo(const QUrl &file) { return video().contains(extensionOf(file)); }

bool isAudio(const QUrl &file) { return audio().contains(extensionOf(file)); }

QStringList knownExtensions()
{
    const QSet<QString> all = analysableDocuments() + pictures() + redactableDocuments() + audio() + video();
    return QStringList(all.begin(), all.end());
}

qint64 maxBytes(const QUrl &file, bool videoJob)
{
    if (videoJob)
        return maxVideoJobBytes;
    return isMedia(file) ? maxMediaBytes : maxDocumentBytes;
}

QString byteCountText(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("0 KB");
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // The magnitude, also of the smallest 64-bit number.
    const unsigned long long magnitude = bytes < 0 ? 0ULL - static_cast<unsigned long long>(bytes) : static_cast<unsigned long long>(bytes);
    if (magnitude < 1000)
        return sign + QString::number(magnitude) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    struct Unit {
        const char *name;
        int fractionDigits;
    };
    static constexpr std::array<Unit, 6> units = {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

    unsigned __int128 divisor = 1000;
    for (std::size_t u = 0; u < units.size(); ++u, divisor *= 1000) {
        unsigned __int128 scale = 1;
        for (int d = 0; d < units[u].fractionDigits; ++d)
            scale *= 10;
        // The value in this unit with its fraction digits, rounded half up, in exact integers.
        const unsigned __int128 scaled = (static_cast<unsigned __int128>(magnitude) * scale + divisor / 2) / divisor;
        // A value that rounds up to 1000 is shown in the next unit ("1 MB", not "1000 KB").
        if (scaled >= 1000 * scale && u + 1 < units.size())
            continue;
        QString text = QString::number(static_cast<unsigned long long>(scaled / scale));
        unsigned long long fraction = static_cast<unsigned long long>(scaled % scale);
        int digits = units[u].fractionDigits;
        while (digits > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        if (digits > 0)
            text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, digits, 10, QLatin1Char('0'));
        return sign + text + QLatin1Char(' ') + QLatin1String(units[u].name);
    }
    return {};
}

QString redactedName(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return filename + QStringLiteral("_redacted");
    return filename.left(dot) + QStringLiteral("_redacted") + filename.mid(dot);
}

} // namespace FileKinds
