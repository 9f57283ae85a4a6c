#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "Base/RegularFile.h"
#include "Platform/DocumentText.h"
#include "VeskGraph/CloudSummariser.h"
#include "VeskGraph/DocumentParser.h"
#include "VeskGraph/Embedder.h"
#include "VeskGraph/IngestSteps.h"
#include "VeskGraph/ReaderPool.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

// A file's facts for reading it: the file opened once (the hash and the parsers read this very
// descriptor, never the name again), its size and date when it was opened, the SHA-256 of its
// bytes (read in pieces; empty when the bytes cannot be read; its fingerprint when it is larger
// than any parser of the pond reads), or why it is no file to read.
struct ReadingFacts {
    std::shared_ptr<const Files::RegularFile> file;
    IngestSteps::FileStat stat;
    QString hash;
    std::optional<QString> refusal; // not opened: a link, a FIFO, a device or a folder lies there
    bool gone = false;              // nothing lies where the file was listed
    bool tooLarge = false;          // larger than any parser of the pond reads
};

// Bytes from each end of a file that its fingerprint takes.
constexpr qint64 fingerprintEnds = 64 * 1024;

// The hash of a file no parser reads for its size: its size, date, and first and last bytes,
// which any change to it alters (a change in the middle changes its date). Reading the whole of
// it would take seconds a gigabyte for nothing.
QString fingerprintOf(const Files::RegularFile &file, const IngestSteps::FileStat &stat)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QDateTime modified = stat.modified.value_or(QDateTime());
    digest.addData(QStringLiteral("fingerprint %1 %2\n").arg(file.size()).arg(modified.toMSecsSinceEpoch()).toUtf8());
    QByteArray buffer(fingerprintEnds, Qt::Uninitialized);
    for (const qint64 offset : {qint64(0), std::max<qint64>(0, file.size() - fingerprintEnds)}) {
        const qint64 got = file.readAt(offset, buffer.data(), buffer.size());
        digest.addData(QByteArrayView(buffer.constData(), qsizetype(got)));
    }
    return QString::fromLatin1(digest.result().toHex());
}

// The facts of the file at `path` inside the pond's `folder`, of which at most `maxSize` bytes
// are read: a larger file is refused by its size and only fingerprinted.
ReadingFacts readingFactsOf(const QString &path, const QString &folder, qint64 maxSize)
{
    ReadingFacts facts;
    // Opened once, without blocking and without following a link anywhere below the folder, and
    // checked once open: a FIFO, or a link to a file or folder outside the pond, swapped in after
    // the listing is refused, never waited on or read.
    try {
        facts.file = std::make_shared<const Files::RegularFile>(Files::RegularFile::openInside(folder, path));
    } catch (const Files::FileMissing &) {
        facts.gone = true;
        return facts;
    } catch (const Files::FileError &error) {
        facts.refusal = error.description();
        return facts;
    }
    const Files::RegularFile &file = *facts.file;
    facts.stat.size = file.size();
    if (file.modified().isValid())
        facts.stat.modified = file.modified();
    try {
        if (file.size() > maxSize) {
            facts.tooLarge = true;
            facts.hash = fingerprintOf(file, facts.stat);
            return facts;
        }
        QCryptographicHash digest(QCryptographicHash::Sha256);
        QByteArray buffer(1024 * 1024, Qt::Uninitialized);
        for (qint64 offset = 0;;) {
            const qint64 got = file.readAt(offset, buffer.data(), buffer.size());
            if (got == 0)
                break;
            digest.addData(QByteArrayView(buffer.constData(), qsizetype(got)));
            offset += got;
            // Grown past the limit while it was read.
            if (offset > maxSize) {
                facts.tooLarge = true;
                facts.hash = fingerprintOf(file, facts.stat);
                return facts;
            }
        }
        facts.hash = QString::fromLatin1(digest.result().toHex());
    } catch (const Files::FileError &) {
        facts.hash.clear();
    }
    return facts;
}

// What lies at the file's path once it has been read, beside the file that was opened; for a
// replaced one, the sentence that says so.
enum class AfterReading { same, vanished, replaced };
struct AfterRead {
    AfterReading state = AfterReading::same;
    QString reason;
};

// A parser that reads the name rather than the opened file would have read whatever lies there
// now: when that is no longer the opened file (deleted, replaced, or a link), what it read is
// not taken.
AfterRead afterReading(const Files::RegularFile &opened, const QString &root, const QString &path)
{
    try {
        const Files::RegularFile now = Files::RegularFile::openInside(root, path);
        if (now.sameFileAs(opened))
            return {};
        return {AfterReading::replaced, QStringLiteral("Could not read %1: it was replaced while it was read").arg(path)};
    } catch (const Files::FileMissing &) {
        if (opened.deleted())
            return {AfterReading::vanished, {}};
        return {AfterReading::replaced, QStringLiteral("Could not read %1: it was moved while it was read").arg(path)};
    } catch (const Files::FileError &error) {
        return {AfterReading::replaced, error.description()};
    }
}

// The masked pages and their passages, worked out off the main thread.
struct ReadingPrepared {
    QStringList pages;
    QList<PondChunk> chunks;
    std::exception_ptr failure; // masking failed: the file fails, the pass goes on
};

// Passages per embedding call when a file's passages are spread over the workers: enough to
// keep a call's own overhead small, few enough that a long file keeps every core busy.
constexpr std::size_t readingSlicePassages = 24;

// The sentence of a failed reading: an error of ours says its own; anything else (this process's
// memory running out for the document among them) is the document being too large, never the
// library's words.
QString readingFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &error) {
        return error.description();
    } catch (const Async::Cancelled &) {
        return IngestSteps::describe(failure);
    } catch (...) {
        return ParseError::unreadable(ReaderSentences::tooLarge()).description();
    }
}

// Whether the reading failed for a reason that was not the document's own (no reader could read
// it), so that it is to be read again.
bool outsideFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ReaderUnavailable &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<void> PondIngestor::ingestFile(QUrl file, QUrl folder, std::optional<PondDocument> stored)
{
    QPointer<PondIngestor> self(this);
    FileOutcome outcome = co_await readFile(std::move(file), std::move(folder), std::move(stored));
    if (!self || outcome.dropped)
        co_return;
    std::vector<FileOutcome> one;
    one.push_back(std::move(outcome));
    co_await storeFiles(std::move(one), false);
}

QCoro::Task<PondIngestor::FileOutcome> PondIngestor::readFile(QUrl file, QUrl folder, std::optional<PondDocument> stored,
                                                              QString openFrom)
{
    QPointer<PondIngestor> self(this);
    const QString path = file.path();
    FileOutcome outcome;
    outcome.fileName = file.fileName();
    outcome.record.path = path;
    outcome.dropped = true; // until the reading ends

    // Size, date and content hash: reading and hashing the bytes happens off the main thread. A
    // file larger than any parser of the pond reads is not read for it.
    qint64 maxSize = 0;
    for (const DocumentParser *reader : {m_parser.get(), m_fallbackParser.get()}) {
        if (reader && reader->canRead(file))
            maxSize = std::max(maxSize, reader->maxFileSize(file));
    }
    const QString folderPath = PondFolders::standardPath(folder);
    const QString root = openFrom.isEmpty() ? folderPath : openFrom;
    auto readFacts = [path, root, maxSize]() { return readingFactsOf(path, root, maxSize); };
    const ReadingFacts facts = co_await Async::run(std::move(readFacts));
    if (!self)
        co_return outcome;
    if (facts.gone) {
        // Deleted while it waited in the queue: dropped from the pass, its document forgotten.
        outcome.vanished = true;
        outcome.dropped = false;
        co_return outcome;
    }

    PondDocument &record = outcome.record;
    record.path = path;
    record.folder = folderPath;
    record.title = DocumentParsing::title(file);
    record.contentHash = facts.hash;
    record.size = facts.stat.size.value_or(0);
    record.ingestedAt = QDateTime::currentDateTimeUtc();
    record.modifiedAt = facts.stat.modified.value_or(record.ingestedAt);
    record.status = IngestSteps::readyStatus;

    if (stored && stored->contentHash == record.contentHash && stored->status == IngestSteps::readyStatus) {
        // Touched but not changed: only the size and date are brought up to date.
        outcome.touchedOnly = true;
        outcome.dropped = false;
        co_return outcome;
    }

    // Parse with the pond's parser, falling back to the second one where that applies.
    const std::shared_ptr<const DocumentParser> parser = m_parser;
    const std::shared_ptr<const DocumentParser> fallback = m_fallbackParser;
    std::optional<ParsedDocument> parsed;
    std::exception_ptr failure;
    bool tryFallback = false;
    if (facts.refusal) {
        // Neither parser is asked: there is nothing opened to hand them.
        failure = std::make_exception_ptr(ParseError::unreadable(*facts.refusal));
    } else if (facts.tooLarge && (parser->canRead(file) || (fallback && fallback->canRead(file)))) {
        failure = std::make_exception_ptr(ParseError::unreadable(ReaderSentences::tooLarge()));
    } else if (parser->canRead(file)) {
        try {
            parsed = co_await parser->parseFile(facts.file, file);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return outcome;
        tryFallback = failure && fallback && fallback->canRead(file);
    } else if (fallback) {
        tryFallback = true;
    } else {
        failure = std::make_exception_ptr(ParseError::unsupported(QFileInfo(path).suffix()));
    }
    if (tryFallback) {
        failure = nullptr;
        try {
            parsed = co_await fallback->parseFile(facts.file, file);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return outcome;
    }

    // Deleted while it was read: forgotten like a file deleted before. Replaced (or swapped for
    // a link): what was read is not kept, the file fails, and the next pass reads the new one.
    if (facts.file) {
        auto look = [file = facts.file, root, path]() { return afterReading(*file, root, path); };
        const AfterRead after = co_await Async::run(std::move(look));
        if (!self)
            co_return outcome;
        if (after.state == AfterReading::vanished) {
            outcome.vanished = true;
            outcome.dropped = false;
            co_return outcome;
        }
        if (after.state == AfterReading::replaced) {
            parsed.reset();
            failure = std::make_exception_ptr(ParseError::unreadable(after.reason));
        }
    }

    // Whichever parser read it, no more text goes on to masking and chunking than a rich
    // document may give.
    if (parsed) {
        qsizetype length = 0;
        for (const QString &page : parsed->pages)
            length += page.size();
        if (length > DocumentText::maxTextLength) {
            failure = std::make_exception_ptr(ParseError::unreadable(ReaderSentences::tooLarge()));
            parsed.reset();
        }
    }

    std::vector<PondChunk> &chunks = outcome.chunks;
    ReadingPrepared prepared;
    if (parsed) {
        // Masking (which may tag names) and chunking run off the main thread; the masker is the
        // one set now, after the parse.
        std::optional<PersonalDataMasker> masker = m_masker;
        const Chunker chunker = m_chunker;
        QStringList pages = parsed->pages;
        auto prepare = [pages, masker, chunker]() {
            ReadingPrepared prepared;
            prepared.pages = pages;
            if (masker) {
                try {
                    for (QString &page : prepared.pages)
                        page = masker->mask(page);
                } catch (...) {
                    prepared.failure = std::current_exception();
                    return prepared;
                }
            }
            prepared.chunks = chunker.chunk(prepared.pages);
            return prepared;
        };
        prepared = co_await Async::run(std::move(prepare));
        if (!self)
            co_return outcome;
        if (prepared.failure) {
            failure = prepared.failure;
            parsed.reset();
        }
    }
    if (parsed) {
        record.title = parsed->title;
        if (parsed->pages.size() >= 2)
            record.pages = int(parsed->pages.size());
        record.leftOutPages = parsed->leftOutPages;
        chunks.assign(prepared.chunks.begin(), prepared.chunks.end());

        // A failure or a wrong count leaves the passages to the backfill.
        if (m_embedder && !chunks.empty()) {
            std::vector<QString> texts;
            texts.reserve(chunks.size());
            for (const PondChunk &chunk : chunks)
                texts.push_back(chunk.text);
            std::optional<std::vector<std::vector<float>>> vectors = co_await embedPassages(std::move(texts));
            if (!self)
                co_return outcome;
            if (vectors) {
                for (std::size_t i = 0; i < chunks.size(); ++i)
                    chunks[i].embedding = std::move((*vectors)[i]);
            }
        }

        const std::shared_ptr<const Summariser> summariser = m_summariser;
        if (summariser) {
            QStringList opening;
            for (std::size_t i = 0; i < chunks.size() && i < 6; ++i)
                opening << chunks[i].text;
            const QString text = opening.join(QStringLiteral("\n\n"));
            try {
                record.summary = co_await summariser->summarise(record.title, text);
            } catch (...) {
                record.summary.reset();
            }
            if (!self)
                co_return outcome;
        }
    }

    if (failure) {
        const QString reason = readingFailure(failure);
        // Not the document's failure: a size no file has makes the next pass read it again.
        if (outsideFailure(failure))
            record.size = -1;
        record.status = IngestSteps::failedStatus;
        record.error = reason;
        record.leftOutPages.clear(); // only a ready document has pages left out
        outcome.failure = reason;
    }
    outcome.dropped = false;
    co_return outcome;
}

QCoro::Task<std::optional<std::vector<std::vector<float>>>> PondIngestor::embedPassages(std::vector<QString> texts)
{
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<Embedder> embedder = m_embedder;
    // New vectors in the model of the pond's vectors, never a mix of two.
    const QString model = m_vectorModel.isEmpty() && embedder ? embedder->identifier() : m_vectorModel;
    const std::size_t count = texts.size();
    // Short files go in one call; a long one in slices that run at once (each call embeds on a
    // worker of its own), so that one file's passages keep several cores busy.
    const std::size_t slices = std::min<std::size_t>(std::max(1, QThread::idealThreadCount()),
                                                     (count + readingSlicePassages - 1) / readingSlicePassages);
    std::vector<QCoro::Task<std::vector<std::vector<float>>>> calls;
    std::vector<std::size_t> sizes;
    if (slices <= 1) {
        sizes.push_back(count);
        calls.push_back(embedder->embedWith(model, std::move(texts)));
    } else {
        const std::size_t per = (count + slices - 1) / slices;
        for (std::size_t start = 0; start < count; start += per) {
            const std::size_t end = std::min(count, start + per);
            std::vector<QString> slice(std::make_move_iterator(texts.begin() + std::ptrdiff_t(start)),
                                       std::make_move_iterator(texts.begin() + std::ptrdiff_t(end)));
            sizes.push_back(slice.size());
            calls.push_back(embedder->embedWith(model, std::move(slice)));
        }
    }
    std::vector<std::vector<float>> vectors;
    vectors.reserve(count);
    bool whole = true;
    // Every call is awaited, even after one failed, so that none outlives this frame.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::vector<std::vector<float>> part;
        try {
            part = co_await std::move(calls[i]);
        } catch (...) {
            whole = false;
        }
        if (part.size() != sizes[i])
            whole = false;
        for (std::vector<float> &vector : part)
            vectors.push_back(std::move(vector));
    }
    if (!self || !whole || vectors.size() != count)
        co_return std::nullopt;
    co_return std::optional<std::vector<std::vector<float>>>(std::move(vectors));
}
