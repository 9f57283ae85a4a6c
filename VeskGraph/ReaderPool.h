#pragma once

// The reader processes that read the ponds' documents: a few vesk-reader processes, started as
// needed and used again, each held by the system to a memory limit, a processor-time limit and a
// deadline on the wall clock that the pool keeps by killing it. Their number times the memory of
// each fits one budget whatever the number of cores. A reader that crashes, is killed or passes
// a limit costs only its document (or, for a page past its own time, that page) and is replaced.
// Thread-safe; read() blocks and is called from workers, never from the main thread.

#include "Base/Error.h"
#include "Base/RegularFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

#include <sys/types.h>

class ReaderProcess;

class ReaderPool {
public:
    struct Limits {
        // The memory one reader may take beyond what it maps at its start.
        qint64 memoryPerReader = 224LL * 1024 * 1024;
        // How many readers run at once.
        int readers = 3;
        // The processor time of one PDF page; past it the page is left out and the rest is read.
        std::chrono::milliseconds pageTime{20'000};
        // The processor time of one opening of a document in one reader; past it the document is
        // refused.
        std::chrono::seconds documentTime{600};
        // The wall-clock time a reader may go without giving a page (a whole document, for every
        // kind but PDF).
        std::chrono::seconds pageDeadline{120};
        // The wall-clock time of one document, all its readers together: it grows with the
        // file's size and its page count from a floor, up to documentDeadline, and a file smaller
        // than a megabyte never gets more than smallFileDeadline (its end, the killing of its
        // readers included, then comes within three minutes).
        std::chrono::seconds deadlineFloor{60};
        std::chrono::seconds deadlinePerMegabyte{120};
        std::chrono::milliseconds deadlinePerPage{100};
        std::chrono::seconds smallFileDeadline{170};
        std::chrono::seconds documentDeadline{1800};
        // A document with more pages left out than this is refused as taking too long.
        int maxLeftOutPages = 16;
        // A PDF of at least twice this many pages is read in runs by several readers at once; a
        // run is never shorter than this.
        int pagesPerRun = 8;
        // A PDF of more pages than this is read by one reader at a time: each reader that opens a
        // PDF holds its page tree (about a kilobyte a page), and three trees of the largest
        // documents would take the memory of a pass.
        int mostPagesShared = 10'000;
        // A reader left idle this long ends, and gives its memory back.
        std::chrono::seconds idleEnd{30};
        // How often a reading looks whether its readers were stopped, and for readers come free.
        std::chrono::milliseconds lookEvery{500};
    };
    // The wall-clock time a document of `bytes` and `pages` (0 while they are unknown) may take.
    static std::chrono::milliseconds deadlineFor(const Limits &limits, qint64 bytes, qint64 pages);
    // What a PDF's page count may be at most: every page takes at least minBytesPerPage of the
    // file (its object, its reference in the page tree, its entry in the cross-reference table;
    // compressed object streams bring the three to no less than this), and no document has more
    // than maxPages.
    static constexpr qint64 minBytesPerPage = 16;
    static constexpr qint64 maxPages = 100'000;
    static qint64 mostPagesFor(qint64 bytes);
    // The memory of the readers of a pass: with the application's own share, a pass stays
    // within a gigabyte.
    static constexpr qint64 readersBudget = 672LL * 1024 * 1024;
    // Readers fitting readersBudget, one per core at most.
    static Limits defaultLimits();

    // What a document gave: one text per page (left-out pages empty), and the left-out pages
    // numbered from 1.
    struct Pages {
        QStringList pages;
        QList<int> leftOutPages;
    };

    // Reads with `program` (by default vesk-reader beside the application's program); tests
    // give a stand-in of their own.
    explicit ReaderPool(QString program = {}, Limits limits = defaultLimits());
    // Kills every reader.
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    // The pool of the application's parsers.
    static std::shared_ptr<ReaderPool> shared();
    // Kills the shared pool's readers at once, if it was made; reads in flight throw Cancelled and
    // later ones are refused alike. For the application's quit.
    static void stopShared();
    // vesk-reader beside the running program (or in the build's application folder).
    static QString defaultProgram();

    // Reads the document open at `file`, whose kind is `extension` (lower-cased) and whose name
    // is `name`, waiting for a free reader. `onPage` (if given) gets each page, numbered from 0,
    // as it comes, on the calling thread. Nothing a reader says is believed unchecked: a page
    // count beyond what the file can hold, a frame longer than what may still come, a page out of
    // turn or a frame of no known kind ends that reader. Throws what the reader met (ParseError,
    // Files::FileError, TextRecognitionError), ParseError::unreadable with "The document is too
    // large to be read." when a reader crashed, broke its frames or passed its memory, or the
    // text its ceiling (this process's memory running out included), with "The document takes
    // too long to be read." when it passed its time, ReaderUnavailable when no reader could read
    // it for reasons not its own, and Async::Cancelled once stopped. A reader that failed in any
    // way but by telling of a plain refusal is never used again.
    Pages read(const Files::RegularFile &file, const QString &extension, const QString &name,
               const std::function<void(int, const QString &)> &onPage = {});

    // Kills every reader at once; reads in flight throw Cancelled, later ones too.
    void stop();
    // The processes of the readers alive now.
    std::vector<pid_t> processes() const;
    // The most resident memory one reader has held since the last reset: the peaks of readers
    // ended and of those alive now. The memory of the pool's readers is at most this many times
    // the number of readers.
    qint64 peakResident() const;
    // The most resident memory of all readers alive at once, sampled as documents end.
    qint64 peakTotalResident() const;
    void resetPeaks();
    // The most readers that were alive at once.
    int mostReaders() const;
    const Limits &limits() const { return m_limits; }

private:
    friend class PoolReading;
    // A reader of its own for the caller: an idle one, a new one, or (when `wait`) the next one
    // given back. Nothing when none is free and the caller does not wait. Throws Cancelled once
    // stopped, ParseError when a reader cannot be started.
    std::unique_ptr<ReaderProcess> take(bool wait);
    // Gives a reader back: kept for the next document when `reusable`, else ended.
    void giveBack(std::unique_ptr<ReaderProcess> reader, bool reusable);
    bool stopped() const;
    void endIdleReaders(std::stop_token stop);

    QString m_program;
    Limits m_limits;
    mutable std::mutex m_lock;
    std::condition_variable_any m_freed;
    // Idle readers, the most recently given back last, with the time each was given back.
    std::vector<std::unique_ptr<ReaderProcess>> m_idle;
    std::vector<std::chrono::steady_clock::time_point> m_idleSince;
    std::set<ReaderProcess *> m_live;
    int m_count = 0; // readers alive or being started
    qint64 m_peak = 0;
    qint64 m_peakTotal = 0;
    int m_mostReaders = 0;
    // Ends the readers idle past idleEnd; declared last, so it stops first.
    std::jthread m_idleWatch;
    bool m_stopped = false;
};

// No reader could read the document, for a reason that is not the document's: none could be
// started, or each one was stopped from outside. The document is to be read again later.
class ReaderUnavailable : public Error {
public:
    explicit ReaderUnavailable(QString reason) : m_reason(std::move(reason)) {}
    QString description() const override;

private:
    QString m_reason;
};

namespace ReaderSentences {
// The sentences of a document that passed a reader's limits.
QString tooLarge();
QString tooLong();
} // namespace ReaderSentences
