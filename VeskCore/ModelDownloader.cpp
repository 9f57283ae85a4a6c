#include "VeskCore/ModelDownloader.h"

#include "Base/Files.h"
#include "VeskCore/VeskService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString ModelDownloader::Failure::description() const
{
    return QStringLiteral("The download didn't match the model's checksum, so it was deleted. Please try again.");
}

ModelDownloader::ModelDownloader(std::shared_ptr<VeskService> service, Sleep sleep, int retries)
    : m_service(std::move(service)), m_sleep(std::move(sleep)), m_retries(std::max(retries, 0))
{
}

ModelDownloader ModelDownloader::standard(std::shared_ptr<VeskService> service)
{
    return ModelDownloader(std::move(service), JobTransfer::steadySleep(), 3);
}

QCoro::Task<QUrl> ModelDownloader::download(TrainedModel model, TrainedModel::FileKind kind, QUrl folder,
                                            std::function<void(double)> progress, std::stop_token token) const
{
    return downloadIn(*this, std::move(model), kind, std::move(folder), std::move(progress), std::move(token));
}

namespace {

// One part written at `offset` of the working file as it arrives; a repeated attempt starts again
// where the part began.
QCoro::Task<qint64> fetchPart(std::shared_ptr<VeskService> service, QString id, TrainedModel::FileKind kind, qint64 index,
                              std::shared_ptr<QFile> working, qint64 offset, std::stop_token token)
{
    if (!working->resize(offset) || !working->seek(offset))
        throw Files::FileError(QStringLiteral("Could not write %1: %2").arg(working->fileName(), working->errorString()));
    const qint64 got = co_await service->modelFilePartTo(std::move(id), kind, index, working, maxPartBytes, token);
    co_return got;
}

// The SHA-256 digest of the whole working file, read back through the handle it was written by.
QByteArray digestOf(QFile &file)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!file.seek(0) || !digest.addData(&file))
        throw Files::FileError(QStringLiteral("Could not read %1: %2").arg(file.fileName(), file.errorString()));
    return digest.result().toHex();
}

void finishWriting(QFile &file)
{
    // On disk before it can replace a good file.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw Files::FileError(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

QCoro::Task<QUrl> ModelDownloader::downloadIn(ModelDownloader self, TrainedModel model, TrainedModel::FileKind kind,
                                              QUrl folder, std::function<void(double)> progress, std::stop_token token)
{
    const std::optional<TrainedModel::File> file = model.file(kind);
    if (!file)
        throw VeskError::badResponse(QStringLiteral("This model has no %1 file").arg(rawValue(kind)));
    const std::optional<QString> name = JobTransfer::safeFileName(file->filename);
    if (!name)
        throw VeskError::badResponse(QStringLiteral("The model's file has a name that can't be saved"));
    JobTransfer::checkPartCount(file->parts);

    const QString folderPath = folder.toLocalFile();
    if (!QDir().mkpath(folderPath))
        throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(folderPath));
    const QString finalPath = QDir(folderPath).filePath(*name);
    const QString workingPath = finalPath + QStringLiteral(".download");

    // A leftover working file of an earlier attempt (or whatever else holds its name, a link
    // included) goes; the new one is made under a name that must not exist, so nothing is ever
    // written through a link.
    const QByteArray workingName = QFile::encodeName(workingPath);
    ::unlink(workingName.constData());
    auto working = std::make_shared<QFile>();
    const int fd = ::open(workingName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || !working->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw Files::FileError(QStringLiteral("Could not write %1: %2").arg(workingPath, reason));
    }

    const qint64 parts = file->parts;
    qint64 written = 0;
    QByteArray actual;
    std::exception_ptr failure;
    try {
        // Parts go to the file as they arrive, never whole into memory.
        for (qint64 index = 0; index < parts; ++index) {
            Async::throwIfCancelled(token);
            auto fetch = [service = self.m_service, id = model.id, kind, index, working, offset = written, token] {
                return fetchPart(service, id, kind, index, working, offset, token);
            };
            const qint64 got = co_await JobTransfer::withRetries(std::move(fetch), self.m_retries, self.m_sleep, token);
            // Where the service declares the file's length and its parts' size, a part that would
            // pass either is not the file it declared.
            written += got;
            if ((file->partBytes > 0 && got > file->partBytes) || (file->bytes > 0 && written > file->bytes))
                throw Failure::corrupt();
            if (progress)
                progress(double(index + 1) / double(parts));
        }
        auto finish = [working] {
            finishWriting(*working);
            return digestOf(*working);
        };
        actual = co_await Async::run(std::move(finish));
    } catch (...) {
        failure = std::current_exception();
    }
    working->close();
    if (failure) {
        ::unlink(workingName.constData());
        std::rethrow_exception(failure);
    }

    if ((file->bytes > 0 && written != file->bytes) || actual != file->sha256.toLower().toLatin1()) {
        ::unlink(workingName.constData());
        throw Failure::corrupt();
    }
    // One rename replaces an earlier file, so the final name always holds a whole, checked file.
    if (::rename(QFile::encodeName(workingPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(workingName.constData());
        throw Files::FileError(QStringLiteral("Could not save %1: %2").arg(finalPath, reason));
    }
    co_return QUrl::fromLocalFile(finalPath);
}

QByteArray ModelDownloader::modelfileText(const QString &modelFileName)
{
    QByteArray text;
    text += "# Made by File Veskaroon. In this folder, run:\n";
    text += "#   ollama create my-pond -f Modelfile\n";
    text += "#   ollama run my-pond\n";
    text += "FROM ./" + modelFileName.toUtf8() + "\n";
    text += "PARAMETER temperature 0.3\n";
    return text;
}

QUrl ModelDownloader::writeModelfile(const QUrl &file)
{
    const QFileInfo info(file.toLocalFile());
    const std::optional<QString> name = JobTransfer::safeFileName(info.fileName());
    if (!name)
        throw Files::FileError(QStringLiteral("The model's file name can't go into a Modelfile."));
    const QString target = QDir(info.absolutePath()).filePath(QStringLiteral("Modelfile"));
    Files::writeAtomically(target, modelfileText(*name));
    return QUrl::fromLocalFile(target);
}
