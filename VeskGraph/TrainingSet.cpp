/*
 * Turns a pond's stored passages into training text, either as counts or as a file with one JSON
 * object per line. Both summary and exportSet walk the store's documents, leave out pictures and
 * documents that are not ready, and pass the passages they take through removeOverlap. The export
 * then masks and encodes each passage and hands the line to LineFile, which buffers it and has to
 * be closed explicitly for a failed last write to reach the caller. The background forms run the
 * same two functions through Async::run.
 */
#include "VeskGraph/TrainingSet.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "Base/Json.h"
#include "Base/Text.h"
#include "VeskCore/FileKinds.h"
#include "VeskGraph/PondStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TrainingSet {

namespace {

const QString paragraphBreak = QStringLiteral("\n\n");

// The last piece of `text` when it is split at every "\n\n", scanning from the start (so "a\n\n\nb"
// ends in "\nb"); the whole text when it has no "\n\n".
QStringView lastPiece(QStringView text)
{
    // A text that ends in a break yields an empty piece: for "a\n\n" start becomes 3, the length
    // of the text.
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(paragraphBreak); at >= 0; at = text.indexOf(paragraphBreak, start))
        start = at + paragraphBreak.size();
    return text.mid(start);
}

// Reads errno, so call it before another library call can overwrite the value.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Creates `folder` and any missing parents, each new one readable by its owner alone.
void createFolder(const QString &folder)
{
    // The absolute path starts with "/", so the split begins with an empty part, skipped below:
    // "/a/b" tries "/a", then "/a/b".
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList parts = path.split(QLatin1Char('/'));
    QString prefix;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        prefix += QLatin1Char('/') + part;
        // EEXIST is accepted because most parents are usually there already; such folders keep the
        // permissions they have.
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            throw Files::FileError(QStringLiteral("Could not create the folder %1: %2").arg(prefix, systemError()));
    }
    // mkdir also reports EEXIST when an ordinary file has that name, so only this check proves
    // that the result is a folder.
    if (!QFileInfo(path).isDir())
        throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(path));
}

// The training file: created exclusively with owner-only permissions, written through a bounded
// buffer. Whatever was appended before a failure is written when the file is dropped.
class LineFile {
public:
    explicit LineFile(QString path) : m_path(std::move(path))
    {
        // With O_EXCL an existing file makes the open fail instead of being overwritten, and
        // O_CLOEXEC keeps the descriptor out of programs the process starts.
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            throw Files::FileError(QStringLiteral("Could not create the training file %1: %2").arg(m_path, systemError()));
        // The mode exactly, whatever the process's file-creation mask.
        ::fchmod(m_fd, 0600);
    }
    // The object owns its descriptor; a copy would close it a second time.
    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;
    ~LineFile()
    {
        if (m_fd < 0)
            return;
        // An exception leaving a destructor would end the program, so a failed flush stops here.
        try {
            flush();
        } catch (const std::exception &) {
            // already failing: the error that brought us here is the one reported
        }
        ::close(m_fd);
    }

    void append(const QByteArray &bytes)
    {
        m_buffer += bytes;
        // The limit is tested after appending, so the buffer can exceed 64 KiB by up to one line,
        // and a longer line is written at once.
        if (m_buffer.size() >= bufferLimit)
            flush();
    }

    // Writes what is left; a failure to close is not reported.
    void close()
    {
        // If this throws, m_fd is still set and the destructor closes the file.
        flush();
        ::close(m_fd);
        m_fd = -1;
    }

private:
    static constexpr qsizetype bufferLimit = 64 * 1024;

    void flush()
    {
        const char *data = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            // write may take only part of the data: of 70,000 bytes with 40,000 taken, the loop
            // goes round again for the other 30,000.
            const ssize_t written = ::write(m_fd, data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                const QString reason = systemError();
                // Emptied so that the destructor's flush does not start over and repeat bytes that
                // already reached the file.
                m_buffer.clear();
                throw Files::FileError(QStringLiteral("Could not write the training file %1: %2").arg(m_path, reason));
            }
            data += written;
            left -= written;
        }
        m_buffer.clear();
    }

    QString m_path;
    int m_fd = -1;
    QByteArray m_buffer;
};

} // namespace

double Summary::fullness() const
{
    // 500,000 characters make 125,000 tokens and give 0.5; anything from 250,000 tokens up gives
    // 1.
    return std::min(1.0, static_cast<double>(estimatedTokens()) / static_cast<double>(plentyTokens));
}

QByteArray encode(const Line &line)
{
    Json::Value object = Json::Value::object();
    object["text"] = line.text.toStdString();
    object["document"] = line.document.toStdString();
    if (line.page)
        object["page"] = *line.page;
    // Line breaks inside a passage come out escaped, so the line feed exportSet adds is the only
    // one per record. The strict handler throws on invalid UTF-8 instead of replacing it.
    try {
        // Compact, UTF-8 as it is, control characters escaped; nlohmann never escapes "/".
        const std::string text = object.dump(-1, ' ', false, Json::Value::error_handler_t::strict);
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const nlohmann::json::exception &error) {
        throw Json::EncodeError(QStringLiteral("A passage of %1 could not be encoded: %2")
                                    .arg(line.document, QString::fromUtf8(error.what())));
    }
}

std::vector<PondChunk> removeOverlap(std::vector<PondChunk> chunks)
{
    if (chunks.empty())
        return chunks;
    // The first passage has no predecessor and stays whole. "A\n\nB", "B\n\nC", "C\n\nD" become
    // "A\n\nB", "C", "D".
    QString tail = lastPiece(chunks.front().text).toString();
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        QString &text = chunks[i].text;
        // The next tail comes from the passage as stored, before it is shortened.
        QString nextTail = lastPiece(text).toString();
        const qsizetype prefix = tail.size() + paragraphBreak.size();
        // The break must follow the tail, so a tail "B" takes nothing from "Bee" or from a passage
        // that is just "B". A passage "B\n\n" becomes empty but stays in the list.
        if (text.size() >= prefix && QStringView(text).startsWith(tail)
            && QStringView(text).mid(tail.size(), paragraphBreak.size()) == paragraphBreak)
            text.remove(0, prefix);
        tail = std::move(nextTail);
    }
    return chunks;
}

Summary summary(PondStore &store, bool includeRecordings)
{
    Summary result;
    result.recordingsIncluded = includeRecordings;
    for (const PondDocument &document : store.documents()) {
        const QUrl url = document.url();
        if (FileKinds::isImage(url)) {
            ++result.pictures;
            continue;
        }
        // The id is tested here because it is dereferenced below.
        if (document.status != QStringLiteral("ready") || !document.id) {
            ++result.unreadable;
            continue;
        }
        const std::vector<PondChunk> chunks = removeOverlap(store.chunks(*document.id));
        if (chunks.empty())
            continue;
        const bool recording = FileKinds::isMedia(url);
        if (recording) {
            // Counted before the switch is looked at, so the number is the same whether or not
            // recordings are included.
            ++result.recordings;
            if (!includeRecordings)
                continue;
        }
        ++result.documents;
        result.chunks += static_cast<qint64>(chunks.size());
        for (const PondChunk &chunk : chunks)
            result.characters += Text::characterCount(chunk.text);
        if (!recording)
            result.pages += document.pages.value_or(1);
    }
    return result;
}

Export exportSet(PondStore &store, const std::optional<PersonalDataMasker> &masker, bool includeRecordings,
                 const QString &folder)
{
    createFolder(folder);
    const QString name = QStringLiteral("training-%1.jsonl").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString path = QDir(folder).filePath(name);
    LineFile file(path);

    Export result;
    result.file = QUrl::fromLocalFile(path);
    for (const PondDocument &document : store.documents()) {
        const QUrl url = document.url();
        if (document.status != QStringLiteral("ready") || FileKinds::isImage(url)
            || (!includeRecordings && FileKinds::isMedia(url)) || !document.id)
            continue;
        // Overlap is removed before masking, so passages are compared exactly as stored.
        for (const PondChunk &chunk : removeOverlap(store.chunks(*document.id))) {
            const QString text = masker ? masker->mask(chunk.text) : chunk.text;
            // Tested after masking; a blank passage gets no line, so the export can hold fewer
            // passages than the summary counts.
            if (Text::trimmedWhitespaceAndNewlines(text).isEmpty())
                continue;
            QByteArray bytes = encode(Line{text, document.title, chunk.page});
            // Added before the size is taken, so result.bytes includes it.
            bytes += '\n';
            file.append(bytes);
            ++result.chunks;
            result.characters += Text::characterCount(text);
            result.bytes += bytes.size();
        }
    }
    // Closing here lets a failed final write throw; left to the destructor, it would be swallowed.
    file.close();
    return result;
}

QCoro::Task<Summary> summaryInBackground(std::shared_ptr<PondStore> store, bool includeRecordings)
{
    // The lambda holds its own shared_ptr, which keeps the store alive while the worker uses it.
    auto work = [store, includeRecordings] { return summary(*store, includeRecordings); };
    Summary result = co_await Async::run(std::move(work));
    co_return result;
}

QCoro::Task<Export> exportInBackground(std::shared_ptr<PondStore> store, std::optional<PersonalDataMasker> masker,
                                       bool includeRecordings, QString folder)
{
    // The masker and folder move into the lambda, so the work refers to nothing of the caller's.
    auto work = [store, masker = std::move(masker), includeRecordings, folder = std::move(folder)] {
        return exportSet(*store, masker, includeRecordings, folder);
    };
    Export result = co_await Async::run(std::move(work));
    co_return result;
}

} // namespace TrainingSet
