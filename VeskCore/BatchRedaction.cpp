// The redaction phase, with the video path.

#include "VeskCore/Batch.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "Base/Files.h"
#include "VeskCore/FileKinds.h"
#include "VeskCore/JobTransfer.h"
#include "VeskCore/OutputWriter.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace {

// Standard base64 and nothing else: whole groups of four, padding only at the end, no line breaks
// or other characters outside the alphabet.
std::optional<QByteArray> decodeStrictBase64(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'/';
        if (c == u'=') {
            ++padding;
            continue;
        }
        if (!inAlphabet || padding > 0)
            return std::nullopt;
    }
    if (padding > 2)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// The name of a file's redacted copy. The name is reduced to its last path component, so a copy
// never lands outside the outputs folder; an unusable name falls back to the local file's name.
QString copyName(const FileUpload &file)
{
    if (auto name = JobTransfer::safeFileName(file.filename))
        return FileKinds::redactedName(*name);
    if (auto name = JobTransfer::safeFileName(file.url.fileName()))
        return FileKinds::redactedName(*name);
    return FileKinds::redactedName(QStringLiteral("file"));
}

// Each copy gets a folder of its own inside the outputs folder, so it keeps exactly its name:
// copies of earlier runs never give it a counter.
QUrl writeCopy(const QUrl &outputs, const QString &name, const QByteArray &data)
{
    const QString folder = OutputWriter::copyFolder(outputs).toLocalFile();
    if (!QDir().mkpath(folder))
        throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(folder));
    return QUrl::fromLocalFile(Files::writeUnderFreeName(folder, name, data));
}

// What became of one returned copy, worked out off the main thread.
struct Written {
    std::optional<QUrl> file;          // written
    std::optional<QString> writeError; // decoded, but could not be written
};

Written decodeAndWrite(const QUrl &folder, const QString &name, const QString &content)
{
    const std::optional<QByteArray> data = decodeStrictBase64(content);
    if (!data)
        return {};
    try {
        return {writeCopy(folder, name, *data), std::nullopt};
    } catch (...) {
        return {std::nullopt, describeCurrentException()};
    }
}

// A copy the client already decoded and wrote aside in the outputs folder takes its name in one
// step, so a copy is either whole under its name or not there at all.
Written placeCopy(const QUrl &outputs, const QString &name, const RedactedCopy &copy)
{
    if (!copy.writeError().isEmpty())
        return {std::nullopt, copy.writeError()};
    try {
        const QString folder = OutputWriter::copyFolder(outputs).toLocalFile();
        if (!QDir().mkpath(folder))
            throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(folder));
        const QUrl placed = QUrl::fromLocalFile(Files::linkUnderFreeName(folder, name, copy.path()));
        // The working name goes now, not whenever the last holder of the copy lets go.
        QFile::remove(copy.path());
        return {placed, std::nullopt};
    } catch (...) {
        return {std::nullopt, describeCurrentException()};
    }
}

QString redactionFailed() { return QStringLiteral("Redaction failed"); }

} // namespace

// Runs when the run list holds piiRedact: first every queued video through a cloud job, one after
// another, each to its end; then every other queued file in groups of 10.
QCoro::Task<void> Batch::redactQueued()
{
    QPointer<Batch> self(this);
    const std::vector<QUuid> videos = queuedVideoItems(std::vector<Operation>{Operation::piiRedact});
    for (const QUuid &id : videos) {
        co_await redactVideo(id);
        if (!self)
            co_return;
    }
    const Predicate notVideo = [](const BatchItem &item) { return !FileKinds::isVideo(item.file.url); };
    const Request request = [this](std::vector<QUuid> ids) { return redactFiles(std::move(ids)); };
    const std::vector<Operation> ops{Operation::piiRedact};
    co_await runInGroups(ops, FileKinds::maxFilesPerRequest, notVideo, request);
}

QCoro::Task<void> Batch::redactFiles(std::vector<QUuid> ids)
{
    QPointer<Batch> self(this);
    const std::shared_ptr<VeskService> service = m_service;
    const QUrl folder = m_outputs;
    std::vector<QUuid> sent;
    for (const QUuid &id : ids) {
        if (item(id))
            sent.push_back(id);
    }
    std::vector<FileUpload> files = uploads(sent);
    const VeskClient::PiiOptions options = piiOptions();

    // The copies arrive decoded in working files beside their destination, never whole in memory.
    const QString copiesFolder = folder.isEmpty() ? QString() : folder.toLocalFile();
    const RedactionResponse reply = co_await service->redact(files, options, copiesFolder);
    if (!self)
        co_return;

    // The p-th result belongs to the p-th file sent; names are not compared.
    for (std::size_t p = 0; p < sent.size(); ++p) {
        if (!item(sent[p]))
            continue;
        const FileUpload &file = files[p];
        const RedactionResult *result = p < reply.results.size() ? &reply.results[p] : nullptr;
        Written written;
        if (result && result->success && result->redactedCopy) {
            auto work = [folder, name = copyName(file), copy = result->redactedCopy] { return placeCopy(folder, name, *copy); };
            written = co_await Async::run(std::move(work));
            if (!self)
                co_return;
        } else if (result && result->success && result->redactedContent) {
            // Decoding and writing a large copy would hold up the window: it happens off the main thread.
            auto work = [folder, name = copyName(file), content = *result->redactedContent] {
                return decodeAndWrite(folder, name, content);
            };
            written = co_await Async::run(std::move(work));
            if (!self)
                co_return;
        }
        OpState state;
        if (written.file) {
            OpResult::Redacted copy;
            copy.file = *written.file;
            copy.count = result->redactionsCount;
            copy.captions = result->transcriptVtt;
            if (FileKinds::isMedia(file.url))
                copy.audio = options.audio;
            copy.isVideo = FileKinds::isVideo(file.url);
            copy.facesCovered = options.faces && FileKinds::isImage(file.url);
            state = OpState(OpState::Status::done, std::nullopt, OpResult::piiRedact(std::move(copy)));
        } else if (written.writeError) {
            state = OpState(OpState::Status::error, QStringLiteral("Couldn't save the redacted copy: ") + *written.writeError);
        } else {
            const bool hasText = result && result->error && !result->error->isEmpty();
            state = OpState(OpState::Status::error, hasText ? *result->error : redactionFailed());
        }
        setRedactState(std::move(state), sent[p]);
    }
}

QUrl Batch::saveRedactedCopy(const QByteArray &data, const QString &name) const
{
    const QString safe = JobTransfer::safeFileName(name).value_or(FileKinds::redactedName(QStringLiteral("file")));
    return writeCopy(m_outputs, safe, data);
}

void Batch::setRedactState(OpState state, const QUuid &id) { setOpState(id, Operation::piiRedact, std::move(state)); }

void Batch::showRedactProgress(const QString &message, const QUuid &id)
{
    setRedactState(OpState(OpState::Status::running, message), id);
}

// ---- the video path -----------------------------------------------------------------------------------

namespace {

// Asks the service to drop a job that could not be started; its answer does not matter.
QCoro::Task<void> cancelQuietly(std::shared_ptr<VeskService> service, QString jobId)
{
    try {
        co_await service->cancelJob(jobId);
    } catch (...) {
    }
}

} // namespace

QCoro::Task<void> Batch::redactVideo(QUuid id)
{
    QPointer<Batch> self(this);
    const BatchItem *found = item(id);
    if (!found)
        co_return;
    // The copy first: whoever hears of the new state may change the list.
    const BatchItem video = *found;
    showRedactProgress(QStringLiteral("Measuring the video…"), id);
    const std::shared_ptr<VeskService> service = m_service;
    const VideoJobRunner jobs = m_jobs;
    const QUrl folder = OutputWriter::copyFolder(m_outputs);

    std::optional<double> duration = video.duration;
    if (!duration) {
        const Measure measure = m_measure;
        try {
            duration = co_await measure(video.file.url);
        } catch (...) {
            duration = std::nullopt; // a length that cannot be read is no length
        }
        if (!self)
            co_return;
        const bool present = updateItem(id, [&](BatchItem &item) { item.duration = duration; });
        if (!present)
            co_return;
    }
    if (!duration) {
        setRedactState(OpState(OpState::Status::error, QStringLiteral("The vesk couldn't read this video's length (MP4 works best)")),
                       id);
        co_return;
    }

    VideoJobOptions options;
    options.audio = m_audioMode;
    options.faces = m_faces;
    options.imageStyle = m_imageStyle;
    options.categoryGroup = m_piiGroup;
    options.includeWords = m_includeWords;
    options.excludeWords = m_keepWords;

    // Progress reaches the item while it and the batch are there.
    const VideoJobRunner::Progress progress = [self, id](const QString &message) {
        if (self)
            self->showRedactProgress(message, id);
    };

    std::optional<QString> failure;
    std::optional<QUrl> result;
    std::optional<QString> captions;
    try {
        const VideoJob created = co_await service->createVideoJob(video.file.filename, video.file.size, *duration, options);

        std::exception_ptr startFailure;
        try {
            co_await jobs.upload(video.file, created, progress);
            co_await service->startJob(created.id);
        } catch (...) {
            startFailure = std::current_exception();
        }
        if (startFailure) {
            co_await cancelQuietly(service, created.id);
            std::rethrow_exception(startFailure);
        }

        const VideoJob finished = co_await jobs.wait(created.id, progress);
        if (finished.status != JobStatus::done) {
            const bool hasText = finished.error && !finished.error->isEmpty();
            throw VideoJobRunner::Failure::failed(hasText ? *finished.error
                                                          : QStringLiteral("The video could not be redacted."));
        }
        result = co_await jobs.download(finished, folder, progress, video.file.filename);

        if (finished.hasCaptions) {
            try {
                captions = co_await service->jobCaptions(finished.id);
            } catch (...) {
                captions = std::nullopt; // a redacted video without captions is still done
            }
        }
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!self)
        co_return;

    if (failure) {
        setRedactState(OpState(OpState::Status::error, *failure), id);
        co_return;
    }
    OpResult::Redacted copy;
    copy.file = *result;
    copy.captions = captions;
    copy.audio = options.audio;
    copy.isVideo = true;
    copy.facesCovered = options.faces;
    setRedactState(OpState(OpState::Status::done, std::nullopt, OpResult::piiRedact(std::move(copy))), id);
}
