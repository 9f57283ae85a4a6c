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
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <optional>

#include <poll.h>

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

using Clock = std::chrono::steady_clock;
using ReaderWire::Received;
using ReaderWire::Type;

// The reading of one document by one reader, or by several for the runs of a long PDF.
class PoolReading {
public:
    PoolReading(ReaderPool &pool, const Files::RegularFile &file, QString extension, QString name,
                const std::function<void(int, const QString &)> &onPage)
        : m_pool(pool), m_file(file), m_extension(std::move(extension)), m_name(std::move(name)), m_onPage(onPage),
          m_deadline(Clock::now() + pool.limits().documentDeadline)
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

    // Hands the document to `reader`; false when the reader is already gone.
    bool open(ReaderProcess &reader)
    {
        const QByteArray what = m_extension.toUtf8() + '\n' + m_name.toUtf8();
        return ReaderWire::send(reader.socket(),
                                {Type::open, qint64(limits().pageTime.count()), qint64(limits().documentTime.count()), what},
                                m_file.descriptor());
    }

    // The error of a reader that ended without finishing its document.
    [[noreturn]] void ended(std::unique_ptr<ReaderProcess> reader, bool overdue = false)
    {
        // One that broke its frames is ended too.
        reader->kill(overdue);
        const ReaderProcess::End end = reader->reap();
        m_pool.giveBack(std::move(reader), false);
        if (m_pool.stopped())
            throw Async::Cancelled();
        if (end == ReaderProcess::End::outOfTime)
            throw ParseError::unreadable(ReaderSentences::tooLong());
        if (end == ReaderProcess::End::unconfined)
            throw ParseError::unreadable(QStringLiteral("the document reader could not set its limits"));
        throw ParseError::unreadable(ReaderSentences::tooLarge());
    }

    // The failure a reader told of, as it was thrown there; the reader is kept.
    [[noreturn]] void failed(std::unique_ptr<ReaderProcess> reader, const ReaderWire::Frame &frame)
    {
        m_pool.giveBack(std::move(reader), true);
        const QString text = QString::fromUtf8(frame.text);
        switch (ReaderWire::FailureKind(frame.a)) {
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

    // A file of one page.
    ReaderPool::Pages readWhole()
    {
        std::unique_ptr<ReaderProcess> reader = m_pool.take(true);
        if (!open(*reader))
            ended(std::move(reader));
        std::optional<QString> text;
        for (;;) {
            const Received received = ReaderWire::receive(reader->socket(), m_deadline);
            if (received.status == Received::Status::timedOut)
                ended(std::move(reader), true);
            if (received.status != Received::Status::frame)
                ended(std::move(reader));
            if (received.frame.type == Type::failed)
                failed(std::move(reader), received.frame);
            if (received.frame.type == Type::page && !text) {
                text = QString::fromUtf8(received.frame.text);
                if (m_onPage)
                    m_onPage(0, *text);
            } else if (received.frame.type == Type::done && text) {
                m_pool.giveBack(std::move(reader), true);
                return {{*text}, {}};
            } else {
                ended(std::move(reader));
            }
        }
    }

    // Opens the PDF in `reader` and learns its page count; the reader is given back (and the
    // error thrown) when it fails.
    qint64 openPdf(std::unique_ptr<ReaderProcess> &reader)
    {
        if (!open(*reader))
            ended(std::move(reader));
        const Received received = ReaderWire::receive(reader->socket(), nextPageDeadline());
        if (received.status == Received::Status::timedOut)
            ended(std::move(reader), true);
        if (received.status != Received::Status::frame)
            ended(std::move(reader));
        if (received.frame.type == Type::failed)
            failed(std::move(reader), received.frame);
        if (received.frame.type != Type::count || received.frame.a < 0)
            ended(std::move(reader));
        return received.frame.a;
    }

    void startRun(std::unique_ptr<ReaderProcess> reader, qint64 from, qint64 to)
    {
        if (!ReaderWire::send(reader->socket(), {Type::range, from, to, {}}))
            ended(std::move(reader));
        m_runs.push_back({std::move(reader), from, to, nextPageDeadline()});
    }

    // Pages [from, to) by a fresh reader, after a page left out.
    void resume(qint64 from, qint64 to)
    {
        std::unique_ptr<ReaderProcess> reader = m_pool.take(true);
        if (openPdf(reader) != qint64(m_pages.size()))
            ended(std::move(reader));
        startRun(std::move(reader), from, to);
    }

    ReaderPool::Pages readPdf()
    {
        std::unique_ptr<ReaderProcess> first = m_pool.take(true);
        const qint64 count = openPdf(first);
        m_pages.resize(count);
        // A long document is read in runs by the readers free now, each opening it once.
        std::vector<std::unique_ptr<ReaderProcess>> readers;
        readers.push_back(std::move(first));
        const qint64 wanted = std::min<qint64>(limits().readers, count / std::max(1, limits().pagesPerRun));
        while (qint64(readers.size()) < wanted) {
            std::unique_ptr<ReaderProcess> more = m_pool.take(false);
            if (!more)
                break;
            if (openPdf(more) != count) {
                m_pool.giveBack(std::move(more), false);
                break;
            }
            readers.push_back(std::move(more));
        }
        const qint64 runs = qint64(readers.size());
        for (qint64 r = 0; r < runs; ++r)
            startRun(std::move(readers[r]), count * r / runs, count * (r + 1) / runs);
        while (!m_runs.empty())
            step();
        ReaderPool::Pages pages;
        pages.pages.reserve(count);
        for (std::optional<QString> &page : m_pages)
            pages.pages.append(page ? std::move(*page) : QString());
        std::sort(m_leftOut.begin(), m_leftOut.end());
        pages.leftOutPages = m_leftOut;
        return pages;
    }

    // Waits for the next frame of any run and takes it.
    void step()
    {
        std::vector<pollfd> entries;
        Clock::time_point soonest = m_deadline;
        for (const Run &run : m_runs) {
            entries.push_back({run.reader->socket(), POLLIN, 0});
            soonest = std::min(soonest, run.pageDeadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now());
        const int ready = ::poll(entries.data(), entries.size(), int(std::clamp<qint64>(wait.count() + 1, 0, 60'000)));
        if (ready < 0 && errno != EINTR)
            throw ParseError::unreadable(ReaderSentences::tooLarge());
        if (Clock::now() >= m_deadline)
            ended(std::move(m_runs.front().reader), true);
        for (std::size_t i = m_runs.size(); i-- > 0;) {
            if (entries[i].revents != 0)
                take(i);
            else if (Clock::now() >= m_runs[i].pageDeadline)
                leaveOut(i, true);
        }
    }

    // The run's reader is gone past page `next`'s time: the page is left out and a fresh reader
    // goes on after it.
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
            resume(run.next + 1, run.end);
    }

    void take(std::size_t i)
    {
        Run &run = m_runs[i];
        const Received received = ReaderWire::receive(run.reader->socket(), nextPageDeadline());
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
            QString text = QString::fromUtf8(frame.text);
            m_characters += text.size();
            // A text past the ceiling is refused whole, never cut.
            if (m_characters > DocumentText::maxTextLength)
                throw ParseError::unreadable(ReaderSentences::tooLarge());
            if (m_onPage)
                m_onPage(int(run.next), text);
            m_pages[run.next] = std::move(text);
            ++run.next;
            run.pageDeadline = nextPageDeadline();
            return;
        }
        if (frame.type == Type::leftOut && frame.a == run.next) {
            leaveOut(i, false);
            return;
        }
        const bool finished = run.next == run.end;
        std::unique_ptr<ReaderProcess> reader = std::move(run.reader);
        m_runs.erase(m_runs.begin() + qsizetype(i));
        if (frame.type == Type::done && finished) {
            m_pool.giveBack(std::move(reader), true);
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
    Clock::time_point m_deadline;
    std::vector<Run> m_runs;
    std::vector<std::optional<QString>> m_pages;
    QList<int> m_leftOut;
    qint64 m_characters = 0;
};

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
    PoolReading reading(*this, file, extension, name, onPage);
    return reading.read();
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
                throw ParseError::unreadable(QStringLiteral("the document reader could not be started"));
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
