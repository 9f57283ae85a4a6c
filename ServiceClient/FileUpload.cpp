#include "ServiceClient/FileUpload.h"

#include "Base/RegularFile.h"
#include "Platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

#include <unordered_map>

// The sentence of a file that cannot be read or written.
static Files::FileError fileError(const QString &path, const QString &reason)
{
    return Files::FileError(
        QStringLiteral("The file \u201C%1\u201D could not be used (%2).").arg(QFileInfo(path).fileName(), reason));
}

// The wire must not change with the desktop's MIME database, so every kind of file the program
// sends has its type fixed here.
static const std::unordered_map<std::string, const char *> &mimeTable()
{
    static const std::unordered_map<std::string, const char *> table = {
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"rtf", "text/rtf"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"md", "text/markdown"},
        {"markdown", "text/markdown"},
        {"csv", "text/csv"},
        {"tsv", "text/tab-separated-values"},
        {"txt", "text/plain"},
        {"log", "text/plain"},
        {"json", "application/json"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"bmp", "image/bmp"},
        {"webp", "image/webp"},
        {"gif", "image/gif"},
        {"heic", "image/heic"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"m4a", "audio/mp4"},
        {"aac", "audio/aac"},
        {"ogg", "audio/ogg"},
        {"opus", "audio/opus"},
        {"flac", "audio/flac"},
        {"mp4", "video/mp4"},
        {"m4v", "video/mp4"},
        {"mov", "video/quicktime"},
        {"mkv", "video/x-matroska"},
        {"webm", "video/webm"},
    };
    return table;
}

QString guessMimeType(const QUrl &url)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    const QString fileName = QFileInfo(url.toLocalFile()).fileName();
    const QString extension = Files::splitExtension(fileName).second.toLower();
    if (extension.isEmpty())
        return fallback;
    const auto &table = mimeTable();
    if (auto it = table.find(extension.toStdString()); it != table.end())
        return QString::fromLatin1(it->second);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.name().isEmpty())
        return fallback;
    return type.name();
}

FileUpload FileUpload::make(const QUrl &url, std::optional<QString> filename, std::optional<QString> mimeType)
{
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw fileError(path, QStringLiteral("no such file"));
    FileUpload upload;
    upload.url = url;
    upload.filename = filename ? *filename : info.fileName();
    upload.mimeType = mimeType ? *mimeType : guessMimeType(url);
    upload.size = info.isFile() ? info.size() : 0;
    return upload;
}

FileUpload FileUpload::fromOpened(std::shared_ptr<const Files::RegularFile> file, const QUrl &url)
{
    FileUpload upload;
    upload.url = url;
    upload.filename = QFileInfo(url.toLocalFile()).fileName();
    upload.mimeType = guessMimeType(url);
    upload.size = file->size();
    upload.opened = std::move(file);
    return upload;
}

size_t qHash(const FileUpload &upload, size_t seed) noexcept
{
    return qHashMulti(seed, upload.url, upload.filename, upload.mimeType, upload.size);
}

// ---- multipart body -----------------------------------------------------------------------------

static constexpr qint64 copyBlockSize = 1'048'576;

static QString freshUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString MultipartBody::escapedFilename(const QString &filename)
{
    // Quotes would end the value and line breaks would start a header of the file's choosing.
    QString out = filename;
    out.replace(QLatin1Char('"'), QLatin1String("%22"));
    out.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    out.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return out;
}

QByteArray MultipartBody::partHeader(const QString &boundary, const QString &fieldName, const FileUpload &upload)
{
    const QString header = QStringLiteral("--") + boundary + QStringLiteral("\r\n")
        + QStringLiteral("Content-Disposition: form-data; name=\"") + fieldName + QStringLiteral("\"; filename=\"")
        + escapedFilename(upload.filename) + QStringLiteral("\"\r\n") + QStringLiteral("Content-Type: ")
        + upload.mimeType + QStringLiteral("\r\n\r\n");
    return header.toUtf8();
}

static void writeAll(QFile &out, const char *data, qint64 size)
{
    if (out.write(data, size) != size)
        throw fileError(out.fileName(), out.errorString());
}

// The reason of a read failure without the path the file opener puts before it.
static QString reasonOf(const Files::FileError &error, const QString &path)
{
    const QString prefix = QStringLiteral("Could not read ") + path + QStringLiteral(": ");
    const QString message = error.message();
    return message.startsWith(prefix) ? message.mid(prefix.size()) : message;
}

static void copyFile(QFile &out, const FileUpload &upload)
{
    // Opened without blocking and checked on the descriptor: a FIFO or device put in the file's
    // place after the batch looked at it is refused, never waited on.
    const QString path = upload.url.toLocalFile();
    try {
        std::optional<Files::RegularFile> own;
        if (!upload.opened)
            own.emplace(Files::RegularFile::open(path));
        const Files::RegularFile &in = upload.opened ? *upload.opened : *own;
        QByteArray block(copyBlockSize, Qt::Uninitialized);
        for (qint64 offset = 0;;) {
            const qint64 n = in.readAt(offset, block.data(), copyBlockSize);
            if (n == 0)
                break;
            writeAll(out, block.constData(), n);
            offset += n;
        }
    } catch (const Files::FileError &error) {
        if (error.message().startsWith(QStringLiteral("Could not read ")))
            throw fileError(path, reasonOf(error, path));
        throw;
    }
}

MultipartBody MultipartBody::write(const QString &fieldName, const std::vector<FileUpload> &files)
{
    MultipartBody body;
    body.boundary = QStringLiteral("VeskBoundary-") + freshUuid();
    body.file = Paths::privateTemp() + QStringLiteral("/vesk-upload-") + freshUuid();

    // Exclusive create, owner-only: the body never lands in a file someone else prepared.
    QFile out(body.file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw fileError(body.file, out.errorString());
    try {
        const QByteArray boundary = body.boundary.toUtf8();
        for (const FileUpload &upload : files) {
            const QByteArray header = partHeader(body.boundary, fieldName, upload);
            writeAll(out, header.constData(), header.size());
            copyFile(out, upload);
            writeAll(out, "\r\n", 2);
        }
        const QByteArray closing = "--" + boundary + "--\r\n";
        writeAll(out, closing.constData(), closing.size());
        out.close();
        if (out.error() != QFileDevice::NoError)
            throw fileError(body.file, out.errorString());
    } catch (...) {
        out.close();
        QFile::remove(body.file);
        throw;
    }
    return body;
}

void MultipartBody::removeTemporaryFile() const
{
    if (!file.isEmpty())
        QFile::remove(file);
}
