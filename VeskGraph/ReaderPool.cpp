#include "VeskGraph/ReaderPool.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "Platform/DocumentText.h"
#include "Platform/TextRecognizer.h"
#include "VeskGraph/DocumentParser.h"
#include "VeskGraph/DocumentReading.h"
#include "VeskGraph/ReaderProcess.h"
#include "VeskGraph/ReaderWire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <QRegularExpression>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include <poll.h>
#include <unistd.h>

namespace ReaderSentences {
QString tooLarge()
{
    return DocumentReading::tooLargeSentence();
}
QString tooLong()
{
    return QStringLiteral("The document takes too long to be read.");
}
} // namespace ReaderSentences

QString ReaderUnavailable::description() const
{
    return ParseError::unreadable(m_reason).description();
}

using Clock = std::chrono::steady_clock;
using ReaderWire::Received;
using ReaderWire::Type;

namespace {

// What the system says of a reader now: whether it is stopped (by a signal or a tracer: it
// reads nothing until it is let go), and the processor time it has taken, in clock ticks.
struct ProcessLook {
    bool stopped = false;
    qint64 ticks = 0;
};
ProcessLook look(pid_t pid)
{
    ProcessLook seen;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return seen;
    const QByteArray line = stat.read(1024);
    // The fields follow the parenthesised name, which may hold anything: the state first, the
    // user and system times 11 and 12 fields after it.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return seen;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() > 12) {
        seen.stopped = fields[0] == "T" || fields[0] == "t";
        seen.ticks = fields[11].toLongLong() + fields[12].toLongLong();
    }
    return seen;
}

bool isStopped(pid_t pid)
{
    return look(pid).stopped;
}

// The most bytes of UTF-8 that `characters` UTF-16 code units can take.
constexpr qint64 utf8BytesFor(qint64 characters)
{
    return 3 * characters;
}

// Whether `socket` has something to read before `until`.
bool readable(int socket, Clock::time_point until)
{
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd entry{socket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, int(std::clamp<qint64>(wait.count() + 1, 0, 60'000)));
    return ready != 0;
}

// At least how many UTF-16 code units `utf8` decodes to: one for every byte that starts a
// character (or stands alone), counted without decoding.
qint64 leastCharactersOf(const QByteArray &utf8)
{
    qint64 count = 0;
    for (const char byte : utf8)
        count += (quint8(byte) & 0xC0) != 0x80;
    return count;
}

// The processor time, in clock ticks, that counts as a whole file's reader at work.
const qint64 progressTicks = std::max<qint64>(1, sysconf(_SC_CLK_TCK) / 10);

// How many times a document's readers may be stopped from outside before it is left for later.
constexpr int maxStops = 2;

} // namespace

// The reading of one document by one reader, or by several for the runs of a long PDF.
class PoolReading {
public:
    PoolReading(ReaderPool &pool, const Files::RegularFile &file, QString extension, QString name,
                const std::function<void(int, const QString &)> &onPage)
        : m_pool(pool), m_file(file), m_extension(std::move(extension)), m_name(std::move(name)), m_onPage(onPage)
    {
    }
    ~PoolReading()
    {
        // Readers still busy with this document when it failed are ended, not kept.
        for (Run &run : m_runs) {
            if (run.reader)
                m_pool.giveBack(std::move(run.reader), false);
        }
    }

    ReaderPool::Pages read()
    {
        if (DocumentReading::kindOf(m_extension) != DocumentReading::Kind::pdf)
            return readWhole();
        return readPdf();
    }

private:
    struct Run {
        std::unique_ptr<ReaderProcess> reader;
        qint64 next = 0;
        qint64 end = 0;
        Clock::time_point pageDeadline;
    };

    const ReaderPool::Limits &limits() const { return m_pool.limits(); }
    Clock::time_point nextPageDeadline() const { return std::min(m_deadline, Clock::now() + limits().pageDeadline); }

    // The document's time starts once it has a reader; time spent waiting for one is not its.
    std::unique_ptr<ReaderProcess> waitForReader()
    {
        const Clock::time_point asked = Clock::now();
        std::unique_ptr<ReaderProcess> reader = m_pool.take(true);
        if (!m_started) {
            m_started = Clock::now();
            m_deadline = *m_started + ReaderPool::deadlineFor(limits(), m_file.size(), 0);
        } else {
            m_deadline += Clock::now() - asked;
        }
        return reader;
    }

    // Hands the document to `reader`; false when the reader is already gone.
    bool open(ReaderProcess &reader)
    {
        const QByteArray what = m_extension.toUtf8() + '\n' + m_name.toUtf8();
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(m_deadline - Clock::now()).count() + 1;
        const qint64 seconds = std::clamp<qint64>(left, 1, limits().documentTime.count());
        return ReaderWire::send(reader.socket(), {Type::open, qint64(limits().pageTime.count()), seconds, what},
                                m_file.descriptor());
    }

    // The most bytes the next page may take: what is left of the text's ceiling.
    qint64 pageBytesLeft() const { return utf8BytesFor(DocumentText::maxTextLength - m_characters); }

    // The error of a reader that ended without finishing its document, or that was ended for
    // breaking its frames.
    [[noreturn]] void ended(std::unique_ptr<ReaderProcess> reader, bool overdue = false)
    {
        reader->kill(overdue);
        const ReaderProcess::End end = reader->reap();
        m_pool.giveBack(std::move(reader), false);
        if (m_pool.stopped())
            throw Async::Cancelled();
        if (end == ReaderProcess::End::outOfTime)
            throw ParseError::unreadable(ReaderSentences::tooLong());
        if (end == ReaderProcess::End::unconfined)
            throw ReaderUnavailable(QStringLiteral("the document reader could not set its limits"));
        throw ParseError::unreadable(ReaderSentences::tooLarge());
    }

    // A reader's own sentence as the user may see it: the link in its private folder named the
    // document; the document's own path stands there instead.
    QString withoutPrivatePaths(QString text) const
    {
        static const QRegularExpression link(QStringLiteral("(/[^\\s/]+)*/vesk-reader-[^\\s/]+/[^\\s]*|/proc/self/fd/[0-9]+"));
        text.replace(link, m_file.path());
        return text;
    }

    // The failure a reader told of, as it was thrown there. The reader is kept only after a plain
    // refusal; one that ran out of memory, or met what it did not expect, is ended.
    [[noreturn]] void failed(std::unique_ptr<ReaderProcess> reader, const ReaderWire::Frame &frame)
    {
        const QString text = withoutPrivatePaths(QString::fromUtf8(frame.text));
        const auto kind = ReaderWire::FailureKind(frame.a);
        const bool plain = kind == ReaderWire::FailureKind::unsupported || kind == ReaderWire::FailureKind::empty
            || kind == ReaderWire::FailureKind::file || kind == ReaderWire::FailureKind::recognition
            || (kind == ReaderWire::FailureKind::unreadable && text != ReaderSentences::tooLarge());
        if (!plain && kind != ReaderWire::FailureKind::unreadable && kind != ReaderWire::FailureKind::other)
            ended(std::move(reader)); // no failure of a known kind: a broken frame
        m_pool.giveBack(std::move(reader), plain);
        switch (kind) {
        case ReaderWire::FailureKind::unsupported:
            throw ParseError::unsupported(text);
        case ReaderWire::FailureKind::empty:
            throw ParseError::empty();
        case ReaderWire::FailureKind::file:
            throw Files::FileError(text);
        case ReaderWire::FailureKind::recognition:
            throw TextRecognitionError(text);
        case ReaderWire::FailureKind::unreadable:
        case ReaderWire::FailureKind::other:
            break;
        }
        throw ParseError::unreadable(text);
    }

    // A reader found stopped from outside is ended; the work goes to a fresh one, unless readers
    // keep being stopped.
    void stoppedReader(std::unique_ptr<ReaderProcess> reader)
    {
        reader->kill();
        reader->reap();
        m_pool.giveBack(std::move(reader), false);
        if (m_pool.stopped())
            throw Async::Cancelled();
        if (++m_stops > maxStops)
            throw ReaderUnavailable(QStringLiteral("its readers were stopped"));
    }

    // A file of one page, read whole; its reader is watched like a PDF's for a page.
    ReaderPool::Pages readWhole()
    {
        for (;;) {
            std::unique_ptr<ReaderProcess> reader = waitForReader();
            if (!open(*reader))
                ended(std::move(reader));
            if (std::optional<ReaderPool::Pages> pages = readWholeBy(reader))
                return std::move(*pages);
            stoppedReader(std::move(reader));
        }
    }

    // The next frame from `reader` that is not a failure (a failure is thrown as the reader told
    // it); nothing when the reader was found stopped. A reader quiet past `quiet` is overdue;
    // with `byWork`, its processor time at work moves `quiet` on.
    std::optional<ReaderWire::Frame> nextFrame(std::unique_ptr<ReaderProcess> &reader, Clock::time_point quiet, qint64 maxText,
                                               bool byWork)
    {
        qint64 ticks = -1;
        while (!readable(reader->socket(), std::min(quiet, Clock::now() + limits().lookEvery))) {
            const ProcessLook seen = look(reader->pid());
            if (seen.stopped)
                return std::nullopt;
            // A tenth of a second of work counts (a watching thread's wake-ups do not).
            if (byWork && (ticks < 0 || seen.ticks >= ticks + progressTicks)) {
                ticks = seen.ticks;
                quiet = nextPageDeadline();
            }
            if (Clock::now() >= quiet)
                ended(std::move(reader), true);
        }
        Received received = ReaderWire::receive(reader->socket(), quiet, maxText);
        if (received.status == Received::Status::timedOut)
            ended(std::move(reader), true);
        if (received.status != Received::Status::frame)
            ended(std::move(reader));
        if (received.frame.type == Type::failed)
            failed(std::move(reader), received.frame);
        return std::move(received.frame);
    }

    // The text `reader` gives for the whole file; nothing when it was found stopped. A whole file
    // gives no pages to show its progress: its reader's processor time does. One that takes none
    // for a page's deadline (waiting on nothing) is overdue; one at work goes on to the
    // document's deadline.
    std::optional<ReaderPool::Pages> readWholeBy(std::unique_ptr<ReaderProcess> &reader)
    {
        std::optional<QString> text;
        for (;;) {
            const std::optional<ReaderWire::Frame> frame = nextFrame(reader, nextPageDeadline(), text ? 0 : pageBytesLeft(), true);
            if (!frame)
                return std::nullopt;
            if (frame->type == Type::page && frame->a == 0 && !text) {
                // A text past the ceiling is refused whole, never cut; its length is known
                // before it is decoded.
                if (leastCharactersOf(frame->text) > DocumentText::maxTextLength)
                    ended(std::move(reader));
                text = QString::fromUtf8(frame->text);
                if (text->size() > DocumentText::maxTextLength)
                    ended(std::move(reader));
                if (m_onPage)
                    m_onPage(0, *text);
            } else if (frame->type == Type::done && text) {
                m_pool.giveBack(std::move(reader), true);
                return ReaderPool::Pages{{*text}, {}};
            } else {
                ended(std::move(reader));
            }
        }
    }

    // Opens the PDF in `reader` and learns its page count, which must be what the file can hold
    // (and the count learnt before, for a later reader); the reader is given back (and the error
    // thrown) when it fails. Nothing when it was found stopped.
    std::optional<qint64> openPdf(std::unique_ptr<ReaderProcess> &reader)
    {
        if (!open(*reader))
            ended(std::move(reader));
        const std::optional<ReaderWire::Frame> frame = nextFrame(reader, nextPageDeadline(), ReaderWire::maxShortText, false);
        if (!frame)
            return std::nullopt;
        if (frame->type != Type::count || frame->a < 0 || (m_count >= 0 && frame->a != m_count))
            ended(std::move(reader));
        if (frame->a > ReaderPool::mostPagesFor(m_file.size())) {
            // More pages than the file can hold: nothing is made for them.
            m_pool.giveBack(std::move(reader), false);
            throw ParseError::unreadable(ReaderSentences::tooLarge());
        }
        return frame->a;
    }

    // The next run of pages not handed out yet: a share of what is left, never less than a run.
    std::pair<qint64, qint64> nextRun()
    {
        qint64 left = 0;
        for (const auto &[from, to] : m_pending)
            left += to - from;
        const qint64 share = std::max<qint64>(limits().pagesPerRun, (left + 2 * limits().readers - 1) / (2 * limits().readers));
        auto &[from, to] = m_pending.front();
        // A rest shorter than a run goes with this one.
        const qint64 end = to - from < share + limits().pagesPerRun ? to : from + share;
        const std::pair<qint64, qint64> run{from, end};
        from = end;
        if (from == to)
            m_pending.pop_front();
        return run;
    }

    // Gives `reader`, which has the document open, the next run.
    void startRun(std::unique_ptr<ReaderProcess> reader)
    {
        const auto [from, to] = nextRun();
        if (!ReaderWire::send(reader->socket(), {Type::range, from, to, {}})) {
            m_pending.push_front({from, to});
            ended(std::move(reader));
        }
        m_runs.push_back({std::move(reader), from, to, nextPageDeadline()});
    }

    // A reader opens the document and takes a run; false when it was found stopped.
    bool join(std::unique_ptr<ReaderProcess> reader)
    {
        if (!openPdf(reader)) {
            stoppedReader(std::move(reader));
            return false;
        }
        startRun(std::move(reader));
        return true;
    }

    // Readers come free (or not yet started) take a share of what is left.
    void recruit()
    {
        while (!m_pending.empty() && qint64(m_runs.size()) < limits().readers) {
            std::unique_ptr<ReaderProcess> more = m_pool.take(false);
            if (!more)
                return;
            join(std::move(more));
        }
    }

    ReaderPool::Pages readPdf()
    {
        for (;;) {
            std::unique_ptr<ReaderProcess> first = waitForReader();
            if (const std::optional<qint64> count = openPdf(first)) {
                m_count = *count;
                // The page count is known: the document's time grows with it.
                m_deadline = *m_started + ReaderPool::deadlineFor(limits(), m_file.size(), m_count);
                if (m_count > 0) {
                    m_pending.push_back({0, m_count});
                    startRun(std::move(first));
                } else {
                    const bool told = ReaderWire::send(first->socket(), {Type::range, 0, 0, {}});
                    m_pool.giveBack(std::move(first), told);
                }
                break;
            }
            stoppedReader(std::move(first));
        }
        const bool shared = m_count >= 2 * limits().pagesPerRun && m_count <= limits().mostPagesShared;
        if (shared)
            recruit();
        while (!m_runs.empty() || !m_pending.empty()) {
            if (m_runs.empty()) {
                join(waitForReader());
                continue;
            }
            step();
            if (shared)
                recruit();
        }
        // Every page has come or was left out by now: the list is as long as what came.
        ReaderPool::Pages pages;
        pages.pages.reserve(qsizetype(m_pages.size()));
        for (qint64 index = 0; index < m_count; ++index) {
            const auto found = m_pages.find(index);
            pages.pages.append(found != m_pages.end() ? std::move(found->second) : QString());
        }
        std::sort(m_leftOut.begin(), m_leftOut.end());
        pages.leftOutPages = m_leftOut;
        return pages;
    }

    // Waits for the next frame of any run and takes it; looks for stopped readers meanwhile.
    void step()
    {
        std::vector<pollfd> entries;
        Clock::time_point soonest = std::min(m_deadline, Clock::now() + limits().lookEvery);
        for (const Run &run : m_runs) {
            entries.push_back({run.reader->socket(), POLLIN, 0});
            soonest = std::min(soonest, run.pageDeadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now());
        const int ready = ::poll(entries.data(), entries.size(), int(std::clamp<qint64>(wait.count() + 1, 0, 60'000)));
        if (ready < 0 && errno != EINTR)
            throw ParseError::unreadable(ReaderSentences::tooLarge());
        for (std::size_t i = m_runs.size(); i-- > 0;) {
            if (entries[i].revents != 0) {
                take(i);
            } else if (isStopped(m_runs[i].reader->pid())) {
                Run run = std::move(m_runs[i]);
                m_runs.erase(m_runs.begin() + qsizetype(i));
                m_pending.push_front({run.next, run.end});
                stoppedReader(std::move(run.reader));
            } else if (Clock::now() >= m_deadline) {
                Run run = std::move(m_runs[i]);
                m_runs.erase(m_runs.begin() + qsizetype(i));
                ended(std::move(run.reader), true);
            } else if (Clock::now() >= m_runs[i].pageDeadline) {
                leaveOut(i, true);
            }
        }
    }

    // The run's reader is gone past page `next`'s time: the page is left out and the rest of the
    // run goes back to be read by a fresh reader.
    void leaveOut(std::size_t i, bool kill)
    {
        Run run = std::move(m_runs[i]);
        m_runs.erase(m_runs.begin() + qsizetype(i));
        if (kill)
            run.reader->kill(true);
        run.reader->reap();
        m_pool.giveBack(std::move(run.reader), false);
        if (m_pool.stopped())
            throw Async::Cancelled();
        m_leftOut.append(int(run.next) + 1);
        if (m_leftOut.size() > limits().maxLeftOutPages)
            throw ParseError::unreadable(ReaderSentences::tooLong());
        if (run.next + 1 < run.end)
            m_pending.push_front({run.next + 1, run.end});
    }

    void take(std::size_t i)
    {
        Run &run = m_runs[i];
        const Received received = ReaderWire::receive(run.reader->socket(), nextPageDeadline(), pageBytesLeft());
        if (received.status == Received::Status::timedOut) {
            leaveOut(i, true);
            return;
        }
        if (received.status != Received::Status::frame) {
            std::unique_ptr<ReaderProcess> reader = std::move(run.reader);
            m_runs.erase(m_runs.begin() + qsizetype(i));
            ended(std::move(reader));
        }
        const ReaderWire::Frame &frame = received.frame;
        if (frame.type == Type::page && frame.a == run.next && run.next < run.end) {
            if (m_characters + leastCharactersOf(frame.text) > DocumentText::maxTextLength)
                throw ParseError::unreadable(ReaderSentences::tooLarge());
            QString text = QString::fromUtf8(frame.text);
            m_characters += text.size();
            // A text past the ceiling is refused whole, never cut.
            if (m_characters > DocumentText::maxTextLength)
                throw ParseError::unreadable(ReaderSentences::tooLarge());
            if (m_onPage)
                m_onPage(int(run.next), text);
            m_pages.emplace(run.next, std::move(text));
            ++run.next;
            run.pageDeadline = nextPageDeadline();
            return;
        }
        if (frame.type == Type::leftOut && frame.a == run.next && run.next < run.end) {
            leaveOut(i, false);
            return;
        }
        const bool finished = run.next == run.end;
        std::unique_ptr<ReaderProcess> reader = std::move(run.reader);
        m_runs.erase(m_runs.begin() + qsizetype(i));
        if (frame.type == Type::done && finished) {
            // The reader goes on with what is left of the document, which it has open, or is
            // told it is done with it and goes back to the pool.
            if (!m_pending.empty()) {
                startRun(std::move(reader));
                return;
            }
            const bool told = ReaderWire::send(reader->socket(), {Type::range, 0, 0, {}});
            m_pool.giveBack(std::move(reader), told);
            return;
        }
        if (frame.type == Type::failed)
            failed(std::move(reader), frame);
        ended(std::move(reader));
    }

    ReaderPool &m_pool;
    const Files::RegularFile &m_file;
    QString m_extension;
    QString m_name;
    const std::function<void(int, const QString &)> &m_onPage;
    std::optional<Clock::time_point> m_started;
    Clock::time_point m_deadline;
    qint64 m_count = -1;
    std::vector<Run> m_runs;
    // The page ranges not handed to a reader yet, in page order.
    std::deque<std::pair<qint64, qint64>> m_pending;
    // The pages as they came; none is made for a page that has not.
    std::map<qint64, QString> m_pages;
    QList<int> m_leftOut;
    qint64 m_characters = 0;
    int m_stops = 0;
};

std::chrono::milliseconds ReaderPool::deadlineFor(const Limits &limits, qint64 bytes, qint64 pages)
{
    using std::chrono::milliseconds;
    const double megabytes = double(std::max<qint64>(0, bytes)) / (1024.0 * 1024.0);
    const milliseconds grown = limits.deadlineFloor
        + milliseconds(qint64(megabytes * double(milliseconds(limits.deadlinePerMegabyte).count())))
        + limits.deadlinePerPage * std::max<qint64>(0, pages);
    milliseconds ceiling = limits.documentDeadline;
    if (bytes < 1024 * 1024)
        ceiling = std::min<milliseconds>(ceiling, limits.smallFileDeadline);
    return std::min(grown, ceiling);
}

qint64 ReaderPool::mostPagesFor(qint64 bytes)
{
    return std::min(maxPages, std::max<qint64>(1, bytes / minBytesPerPage));
}

ReaderPool::Limits ReaderPool::defaultLimits()
{
    Limits limits;
    limits.readers = std::clamp(QThread::idealThreadCount(), 1, int(readersBudget / limits.memoryPerReader));
    return limits;
}

ReaderPool::ReaderPool(QString program, Limits limits)
    : m_program(program.isEmpty() ? defaultProgram() : std::move(program)), m_limits(limits)
{
    m_idleWatch = std::jthread([this](std::stop_token stop) { endIdleReaders(stop); });
}

void ReaderPool::endIdleReaders(std::stop_token stop)
{
    std::unique_lock lock(m_lock);
    while (!stop.stop_requested()) {
        // Idle readers are kept in the order they were given back: the oldest first.
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<ReaderProcess>> ended;
        while (!m_idle.empty() && now - m_idleSince.front() >= m_limits.idleEnd) {
            ended.push_back(std::move(m_idle.front()));
            m_idle.erase(m_idle.begin());
            m_idleSince.erase(m_idleSince.begin());
            m_live.erase(ended.back().get());
            --m_count;
        }
        if (!ended.empty()) {
            lock.unlock();
            ended.clear();
            lock.lock();
            m_freed.notify_all();
            continue;
        }
        const auto next = m_idle.empty() ? now + m_limits.idleEnd : m_idleSince.front() + m_limits.idleEnd;
        m_freed.wait_until(lock, stop, next, [] { return false; });
    }
}

ReaderPool::~ReaderPool()
{
    stop();
}

namespace {
std::mutex sharedLock;
std::shared_ptr<ReaderPool> sharedPool;
} // namespace

std::shared_ptr<ReaderPool> ReaderPool::shared()
{
    const std::lock_guard lock(sharedLock);
    if (!sharedPool)
        sharedPool = std::make_shared<ReaderPool>();
    return sharedPool;
}


void ReaderPool::stopShared()
{
    std::shared_ptr<ReaderPool> pool;
    {
        const std::lock_guard lock(sharedLock);
        pool = sharedPool;
    }
    if (pool)
        pool->stop();
}

QString ReaderPool::defaultProgram()
{
    // The running program's folder; in the build, tests and benchmarks find the reader in the
    // application's folder beside theirs.
    const QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    for (const QString &candidate :
         {folder.filePath(QStringLiteral("vesk-reader")), folder.filePath(QStringLiteral("../File_Veskaroon/vesk-reader"))}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return QDir::cleanPath(folder.filePath(QStringLiteral("vesk-reader")));
}

ReaderPool::Pages ReaderPool::read(const Files::RegularFile &file, const QString &extension, const QString &name,
                                   const std::function<void(int, const QString &)> &onPage)
{
    try {
        PoolReading reading(*this, file, extension, name, onPage);
        return reading.read();
    } catch (const Error &) {
        throw;
    } catch (const Async::Cancelled &) {
        throw;
    } catch (const std::exception &) {
        // This process's memory ran out for the document (or a container refused its size):
        // the document is too large, whatever the library's own words for it.
        throw ParseError::unreadable(ReaderSentences::tooLarge());
    }
}

std::unique_ptr<ReaderProcess> ReaderPool::take(bool wait)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        if (m_stopped)
            throw Async::Cancelled();
        if (!m_idle.empty()) {
            std::unique_ptr<ReaderProcess> reader = std::move(m_idle.back());
            m_idle.pop_back();
            m_idleSince.pop_back();
            return reader;
        }
        if (m_count < m_limits.readers) {
            ++m_count;
            lock.unlock();
            std::unique_ptr<ReaderProcess> reader = ReaderProcess::start(m_program, m_limits.memoryPerReader);
            lock.lock();
            if (!reader || m_stopped) {
                --m_count;
                m_freed.notify_all();
                lock.unlock();
                reader.reset();
                if (m_stopped)
                    throw Async::Cancelled();
                throw ReaderUnavailable(QStringLiteral("the document reader could not be started"));
            }
            m_live.insert(reader.get());
            m_mostReaders = std::max(m_mostReaders, int(m_live.size()));
            return reader;
        }
        if (!wait)
            return nullptr;
        m_freed.wait(lock);
    }
}

void ReaderPool::giveBack(std::unique_ptr<ReaderProcess> reader, bool reusable)
{
    std::unique_lock lock(m_lock);
    m_peak = std::max(m_peak, reader->peakResident());
    qint64 total = 0;
    for (const ReaderProcess *live : m_live)
        total += live->peakResident();
    m_peakTotal = std::max(m_peakTotal, total);
    if (reusable && !m_stopped) {
        m_idle.push_back(std::move(reader));
        m_idleSince.push_back(std::chrono::steady_clock::now());
        m_freed.notify_all();
        return;
    }
    m_live.erase(reader.get());
    --m_count;
    m_freed.notify_all();
    lock.unlock();
    reader->kill();
    reader->reap();
    const qint64 peak = reader->peakResident();
    reader.reset();
    lock.lock();
    m_peak = std::max(m_peak, peak);
}

qint64 ReaderPool::peakResident() const
{
    const std::lock_guard lock(m_lock);
    qint64 peak = m_peak;
    for (const ReaderProcess *live : m_live)
        peak = std::max(peak, live->peakResident());
    return peak;
}

qint64 ReaderPool::peakTotalResident() const
{
    const std::lock_guard lock(m_lock);
    return m_peakTotal;
}

int ReaderPool::mostReaders() const
{
    const std::lock_guard lock(m_lock);
    return m_mostReaders;
}

void ReaderPool::resetPeaks()
{
    const std::lock_guard lock(m_lock);
    m_peak = 0;
    m_peakTotal = 0;
}

bool ReaderPool::stopped() const
{
    const std::lock_guard lock(m_lock);
    return m_stopped;
}

void ReaderPool::stop()
{
    std::vector<std::unique_ptr<ReaderProcess>> idle;
    {
        const std::lock_guard lock(m_lock);
        m_stopped = true;
        for (ReaderProcess *reader : m_live)
            reader->kill();
        idle = std::move(m_idle);
        m_idle.clear();
        m_idleSince.clear();
        for (const std::unique_ptr<ReaderProcess> &reader : idle) {
            m_live.erase(reader.get());
            --m_count;
        }
        m_freed.notify_all();
    }
}

std::vector<pid_t> ReaderPool::processes() const
{
    const std::lock_guard lock(m_lock);
    std::vector<pid_t> pids;
    for (const ReaderProcess *reader : m_live)
        pids.push_back(reader->pid());
    return pids;
}
