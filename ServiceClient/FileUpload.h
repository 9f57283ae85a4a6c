#pragma once

// A local file offered to the cloud service, and the multipart body that carries such files.

#include "Base/Files.h"
#include "Base/RegularFile.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

// The MIME type for a file: a fixed table by extension, then the desktop's MIME database, then
// "application/octet-stream". Never fails.
QString guessMimeType(const QUrl &url);

// One local file as it is sent: where it is, the name and type it goes under, and its size when
// the value was made.
struct FileUpload {
    QUrl url;
    QString filename;
    QString mimeType;
    qint64 size = 0;
    // The file already opened and checked by the caller: the body is copied from it alone and
    // the path is not opened again. None: the path is opened when the body is written.
    std::shared_ptr<const Files::RegularFile> opened = nullptr;

    // The upload of a file the caller has opened: named and typed after `url`, sized as opened.
    static FileUpload fromOpened(std::shared_ptr<const Files::RegularFile> file, const QUrl &url);
    // Reads the file's attributes; throws Files::FileError when they cannot be read (a missing file).
    static FileUpload make(const QUrl &url, std::optional<QString> filename = std::nullopt,
                           std::optional<QString> mimeType = std::nullopt);

    bool operator==(const FileUpload &) const = default;
};

size_t qHash(const FileUpload &upload, size_t seed = 0) noexcept;

// A multipart form-data body written whole to a private temporary file, so an upload streams it
// from disk and never holds it in memory.
struct MultipartBody {
    QString boundary;
    QString file; // the temporary file's path

    // Writes one part per upload under `fieldName`, in order, then the closing line. Blocking: run
    // it off the main thread. Throws Files::FileError; the temporary file is then already removed.
    static MultipartBody write(const QString &fieldName, const std::vector<FileUpload> &files);

    // Deletes the temporary file; a failure to delete is ignored.
    void removeTemporaryFile() const;

    // The header lines of one part, ending with the empty line.
    static QByteArray partHeader(const QString &boundary, const QString &fieldName, const FileUpload &upload);
    // The file name as it may appear between the quotes of a part header.
    static QString escapedFilename(const QString &filename);
};
