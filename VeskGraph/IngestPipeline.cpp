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
// order (up to a batch), while the reading goes on.

namespace {

// Documents per write: enough that a write's own cost is spread, few enough that a write never
// holds the database long.
constexpr std::size_t pipelinePerWrite = 32;
// Files read but not yet stored, per reader: room for a slow file at the head of the queue while
// the others keep reading.
constexpr std::size_t pipelineWindowPerReader = 4;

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
    auto [sender, receiver] = Async::makeChannel<Event>();

    std::map<std::size_t, FileOutcome> waiting; // read, not yet handed to the writer
    std::size_t started = 0;                   // files whose reading started
    std::size_t handed = 0;                    // files handed to the writer, in queue order
    std::size_t inFlight = 0;
    bool writing = false;
    bool gone = false;

    const auto readOne = [](PondIngestor *owner, QUrl file, QUrl folder, std::optional<PondDocument> stored,
                            std::size_t index, Async::Sender<Event> events) -> QCoro::Task<void> {
        Event event;
        event.index = index;
        event.read = co_await owner->readFile(std::move(file), std::move(folder), std::move(stored));
        events.send(std::move(event));
    };
    const auto writeSome = [](std::shared_ptr<PondStore> target, std::vector<FileOutcome> batch,
                              Async::Sender<Event> events) -> QCoro::Task<void> {
        auto write = [target, batch = std::move(batch)]() mutable { return writeOutcomes(*target, std::move(batch)); };
        Event event;
        event.stored = co_await Async::run(std::move(write));
        events.send(std::move(event));
    };

    const auto startReads = [&] {
        while (!gone && inFlight < readers && started < queue.size() && started - handed < window) {
            const QUrl &file = queue[started];
            const QString path = file.path();
            const QUrl folder = QUrl::fromLocalFile(PondFolders::folderOf(path, folders));
            std::optional<PondDocument> stored;
            const auto found = byPath->constFind(path);
            if (found != byPath->constEnd())
                stored = *found;
            Async::detach(readOne(this, file, folder, std::move(stored), started, sender));
            ++started;
            ++inFlight;
        }
    };
    const auto startWrite = [&] {
        if (gone || writing)
            return;
        std::vector<FileOutcome> batch;
        while (batch.size() < pipelinePerWrite && !waiting.empty() && waiting.begin()->first == handed) {
            batch.push_back(std::move(waiting.begin()->second));
            waiting.erase(waiting.begin());
            ++handed;
        }
        if (batch.empty())
            return;
        writing = true;
        Async::detach(writeSome(store, std::move(batch), sender));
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
            if (!gone)
                waiting.emplace(event->index, std::move(*event->read));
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
}
