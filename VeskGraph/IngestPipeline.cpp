#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "VeskGraph/PondListing.h"
#include "VeskGraph/PondStore.h"

#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>

// The reading pool: up to `readers` files are read at once, each on the workers (parse, mask,
// chunk and embed run off the main thread, a long file's passages in slices). Files that finish
// early wait in a bounded window until the files before them are stored, so the documents are
// written in the order of the queue; one write runs at a time, taking every document ready in
// order (up to a batch), while the reading goes on. The passages reach the full-text index in
// spans of several writes, each put in by one statement, and whatever waits when the reading
// ends is put in before the pass goes on: searches during the pass miss only the latest span.

namespace {

// Documents per write: enough that a write's own cost is spread, few enough that a write never
// holds the database long.
constexpr std::size_t pipelinePerWrite = 32;
// Files read but not yet stored, per reader: room for a slow file at the head of the queue, and
// for the files read while the writer fills the full-text index, while the others keep reading.
constexpr std::size_t pipelineWindowPerReader = 16;
// Passages read but not yet stored beyond which no further read starts (about 70 MB with their
// vectors), so that a window of long documents does not take the memory a window of short ones
// takes.
constexpr std::size_t pipelineWaitingPassages = 16384;
// Passages stored for the full-text index before it takes them in: large enough that the
// index's cost per passage is near that of one fill at the end, small enough that the last span
// (filled after the reading, while nothing else runs) stays short.
constexpr std::size_t pipelineFillPassages = 2048;

} // namespace

QCoro::Task<void> PondIngestor::readQueue(std::vector<QUrl> queue, std::vector<QUrl> folders,
                                          std::shared_ptr<const QHash<QString, PondDocument>> byPath)
{
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<PondStore> store = m_store;
    const std::size_t readers = std::size_t(std::max(1, m_readers));
    const std::size_t window = readers * pipelineWindowPerReader;

    // One stream of events from the reads and the writer to this loop.
    struct Event {
        std::size_t index = 0;
        std::optional<FileOutcome> read;                 // a file has been read
        std::optional<std::vector<FileOutcome>> stored;  // a write has ended
    };
    // Named parts, not a structured binding: the lambdas below use them, which clang 14 (the fuzz
    // builds' compiler) refuses for a binding.
    auto channel = Async::makeChannel<Event>();
    Async::Sender<Event> &sender = channel.first;
    Async::Receiver<Event> &receiver = channel.second;

    std::map<std::size_t, FileOutcome> waiting; // read, not yet handed to the writer
    std::size_t waitingPassages = 0;           // their passages
    std::size_t started = 0;                   // files whose reading started
    std::size_t handed = 0;                    // files handed to the writer, in queue order
    std::size_t inFlight = 0;
    std::size_t unindexed = 0;                 // passages handed to the writer since its last fill
    bool writing = false;
    bool gone = false;

    const auto readOne = [](PondIngestor *owner, QUrl file, QUrl folder, QString openFrom, std::optional<PondDocument> stored,
                            std::size_t index, Async::Sender<Event> events) -> QCoro::Task<void> {
        Event event;
        event.index = index;
        event.read = co_await owner->readFile(std::move(file), std::move(folder), std::move(stored), std::move(openFrom));
        events.send(std::move(event));
    };
    const auto writeSome = [](QPointer<PondIngestor> owner, std::shared_ptr<PondStore> target, std::vector<FileOutcome> batch,
                              bool fill, Async::Sender<Event> events) -> QCoro::Task<void> {
        const QString first = batch.empty() ? QString() : batch.front().fileName;
        auto pending = std::make_shared<std::vector<FileOutcome>>(std::move(batch));
        std::function<void()> write = [target, pending, fill] {
            writeOutcomes(*target, *pending, PondStore::FullText::later);
            if (fill) {
                try {
                    target->fillFullText();
                } catch (const std::exception &) {
                    // The passages keep waiting: the next fill, or the next opening, takes them.
                }
            }
        };
        // A database held by another program is waited for: the batch is stored once it frees.
        co_await writeWhenFree(owner, std::move(write), first);
        Event event;
        event.stored = std::move(*pending);
        events.send(std::move(event));
    };

    const auto startReads = [&] {
        while (!gone && inFlight < readers && started < queue.size() && started - handed < window
               && (waiting.empty() || waitingPassages < pipelineWaitingPassages)) {
            const QUrl &file = queue[started];
            const QString path = file.path();
            const QUrl folder = QUrl::fromLocalFile(PondFolders::folderOf(path, folders));
            std::optional<PondDocument> stored;
            const auto found = byPath->constFind(path);
            if (found != byPath->constEnd())
                stored = *found;
            Async::detach(readOne(this, file, folder, PondFolders::openingFolderOf(path, folders), std::move(stored), started,
                                  sender));
            ++started;
            ++inFlight;
        }
    };
    const auto startWrite = [&] {
        if (gone || writing)
            return;
        std::vector<FileOutcome> batch;
        while (batch.size() < pipelinePerWrite && !waiting.empty() && waiting.begin()->first == handed) {
            unindexed += waiting.begin()->second.chunks.size();
            waitingPassages -= waiting.begin()->second.chunks.size();
            batch.push_back(std::move(waiting.begin()->second));
            waiting.erase(waiting.begin());
            ++handed;
        }
        if (batch.empty())
            return;
        writing = true;
        const bool fill = unindexed >= pipelineFillPassages;
        if (fill)
            unindexed = 0;
        Async::detach(writeSome(self, store, std::move(batch), fill, sender));
    };
    const auto showCurrent = [&] {
        IngestProgress current = m_progress;
        current.current = handed < queue.size() ? std::optional<QString>(queue[handed].fileName()) : std::nullopt;
        setProgress(std::move(current));
    };

    startReads();
    if (!queue.empty())
        showCurrent();
    while (inFlight > 0 || writing || (!gone && handed < queue.size())) {
        std::optional<Event> event = co_await receiver.next();
        if (!event)
            break; // cannot happen while this frame holds a sender
        if (!self)
            gone = true; // the reads under way end at their next step; nothing more is stored
        if (event->read) {
            --inFlight;
            if (!gone) {
                waitingPassages += event->read->chunks.size();
                waiting.emplace(event->index, std::move(*event->read));
            }
        } else {
            writing = false;
            if (!gone)
                recordStored(*event->stored, true);
        }
        if (gone)
            continue;
        startWrite();
        startReads();
        showCurrent();
    }
    // Even when the ingestor has gone: the store may stay open for searches.
    auto fillRest = [store]() {
        try {
            store->fillFullText();
        } catch (const std::exception &) {
            // Taken by the next pass's fill or the next opening.
        }
    };
    co_await Async::run(std::move(fillRest));
}
