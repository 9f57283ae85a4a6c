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

// Feeds the part to the digest, then appends it to the working file.
void takePart(QFile &file, QCryptographicHash &digest, const QByteArray &bytes)
{
    digest.addData(bytes);
    if (file.write(bytes) != bytes.size())
        throw Files::FileError(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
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

    // A leftover working file of an earlier attempt is replaced by a new, empty one.
    QFile::remove(workingPath);
    auto working = std::make_shared<QFile>(workingPath);
    if (!working->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString reason = working->errorString();
        QFile::remove(workingPath);
        throw Files::FileError(QStringLiteral("Could not write %1: %2").arg(workingPath, reason));
    }

    auto digest = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    const qint64 parts = file->parts;
    std::exception_ptr failure;
    try {
        for (qint64 index = 0; index < parts; ++index) {
            Async::throwIfCancelled(token);
            auto fetch = [service = self.m_service, id = model.id, kind, index, token] {
                return service->modelFilePart(id, kind, index, token);
            };
            QByteArray bytes = co_await JobTransfer::withRetries(std::move(fetch), self.m_retries, self.m_sleep, token);
            auto take = [working, digest, bytes = std::move(bytes)] { takePart(*working, *digest, bytes); };
            co_await Async::run(std::move(take));
            if (progress)
                progress(double(index + 1) / double(parts));
        }
        finishWriting(*working);
    } catch (...) {
        failure = std::current_exception();
    }
    working->close();
    if (failure) {
        QFile::remove(workingPath);
        std::rethrow_exception(failure);
    }

    const QString actual = QString::fromLatin1(digest->result().toHex());
    if (actual != file->sha256.toLower()) {
        QFile::remove(workingPath);
        throw Failure::corrupt();
    }
    // One rename replaces an earlier file, so the final name always holds a whole, checked file.
    if (::rename(QFile::encodeName(workingPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(workingPath);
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
