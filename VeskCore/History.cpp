#include "VeskCore/History.h"

#include "Base/Async.h"
#include "Base/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <condition_variable>
#include <mutex>

// ---- the date and URL forms of the file ---------------------------------------------------------

QString historyDateText(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute(), utc.time().second()), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseHistoryDate(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):(\\d{2}))$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime date(day, time, Qt::UTC);
    if (m.captured(7) != QLatin1String("Z")) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offset = (hours * 60 + minutes) * 60;
        date = date.addSecs(m.captured(8) == QLatin1String("+") ? -offset : offset);
    }
    return date;
}

QDateTime HistoryDateCoding::read(const Json::Value &v, const QString &path, Json::KeyStyle style)
{
    const QString text = Json::decodeValue<QString>(v, path, style);
    if (auto date = parseHistoryDate(text))
        return *date;
    throw Json::DecodeError(QStringLiteral("Not a date: \"%1\"").arg(text), path);
}

Json::Value HistoryDateCoding::write(const QDateTime &date, Json::KeyStyle)
{
    return historyDateText(date).toStdString();
}

static QUrl historyUrlOf(const QString &text, const QString &path)
{
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        throw Json::DecodeError(QStringLiteral("Not a URL: \"%1\"").arg(text), path);
    return url;
}

QUrl HistoryUrlCoding::read(const Json::Value &v, const QString &path, Json::KeyStyle style)
{
    return historyUrlOf(Json::decodeValue<QString>(v, path, style), path);
}

Json::Value HistoryUrlCoding::write(const QUrl &url, Json::KeyStyle)
{
    return url.toEncoded().toStdString();
}

std::vector<QUrl> HistoryUrlListCoding::read(const Json::Value &v, const QString &path, Json::KeyStyle style)
{
    const auto texts = Json::decodeValue<std::vector<QString>>(v, path, style);
    std::vector<QUrl> urls;
    for (std::size_t i = 0; i < texts.size(); ++i)
        urls.push_back(historyUrlOf(texts[i], QStringLiteral("%1[%2]").arg(path).arg(i)));
    return urls;
}

Json::Value HistoryUrlListCoding::write(const std::vector<QUrl> &urls, Json::KeyStyle)
{
    Json::Value texts = Json::Value::array();
    for (const QUrl &url : urls)
        texts.push_back(url.toEncoded().toStdString());
    return texts;
}

// ---- entries ------------------------------------------------------------------------------------

std::optional<HistoryEntry> HistoryEntry::make(const BatchItem &item, const QDateTime &date)
{
    std::vector<Operation> done;
    std::vector<Operation> failed;
    // The states are keyed by operation, so both lists come out in operation order.
    for (const auto &[op, state] : item.ops) {
        if (state.status == OpState::Status::done)
            done.push_back(op);
        else if (state.status == OpState::Status::error)
            failed.push_back(op);
    }
    if (done.empty() && failed.empty())
        return std::nullopt;

    HistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.date = date;
    entry.filename = item.file.filename;
    entry.source = item.file.url;
    entry.operations = std::move(done);
    entry.failed = std::move(failed);
    for (const auto &[op, state] : item.ops) {
        if (!state.result)
            continue;
        if (const auto *summary = state.result->as<OpResult::Summarise>()) {
            entry.summary = summary->summary;
        } else if (const auto *detected = state.result->as<OpResult::PiiDetect>()) {
            entry.piiFound = qint64(detected->entities.size()) + detected->faces.value_or(0);
        } else if (const auto *redacted = state.result->as<OpResult::Redacted>()) {
            entry.outputs.push_back(redacted->file);
        } else if (const auto *shared = state.result->as<OpResult::Shared>()) {
            entry.link = Link{shared->url, shared->documentId, shared->shareId, shared->expiresAt, false};
        }
    }
    return entry;
}

bool HistoryEntry::hasLiveLink(const QDateTime &now) const
{
    return link && !link->revoked && link->expiresAt > now;
}

// ---- reading a file entry by entry ----------------------------------------------------------------

ArrayElements splitJsonArray(const QByteArray &text)
{
    ArrayElements out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    const auto rest = [&](qsizetype from) {
        const QByteArray left = text.mid(from).trimmed();
        if (!left.isEmpty())
            out.elements.push_back(left);
    };
    skipSpace();
    if (i >= n || text[i] != '[') {
        rest(0);
        return out;
    }
    ++i;
    skipSpace();
    if (i < n && text[i] == ']') {
        ++i;
        skipSpace();
        out.whole = i == n;
        rest(i);
        return out;
    }
    for (;;) {
        skipSpace();
        const qsizetype start = i;
        int depth = 0;
        bool inString = false;
        for (; i < n; ++i) {
            const char c = text[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if ((c == ']' || c == '}') && depth > 0)
                --depth;
            else if ((c == ']' || c == ',') && depth == 0)
                break;
            else if (c == '}')
                break;
        }
        if (i >= n || text[i] == '}') {
            rest(start); // cut short, or a closer that belongs to nothing
            return out;
        }
        out.elements.push_back(text.mid(start, i - start).trimmed());
        if (text[i++] == ',')
            continue;
        skipSpace();
        out.whole = i == n;
        rest(i);
        return out;
    }
}

// ---- the store ----------------------------------------------------------------------------------

// Each entry as the file writes it: kept beside the entries, so that a write hands the worker
// shared texts rather than a copy of every entry. Empty for one that cannot be written.
static QByteArray entryText(const HistoryEntry &entry)
{
    try {
        return Json::encode(entry, Json::KeyStyle::asIs);
    } catch (const Error &) {
        return {};
    }
}

std::vector<QByteArray> History::entryTexts(const std::vector<HistoryEntry> &entries)
{
    std::vector<QByteArray> texts;
    texts.reserve(entries.size());
    for (const HistoryEntry &entry : entries)
        texts.push_back(entryText(entry));
    return texts;
}

History::Contents History::readFile(const QString &file, qint64 limit)
{
    Contents contents;
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return contents;
    QByteArray bytes;
    try {
        bytes = Files::readAll(file, limit);
    } catch (const Error &) {
        contents.keepAsideBeforeSave = true;
        contents.fileWhole = false;
        return contents;
    }
    try {
        contents.entries = Json::decode<std::vector<HistoryEntry>>(bytes, Json::KeyStyle::asIs);
    } catch (const Error &) {
        // One bad entry hides none of the others.
        contents.entries.clear();
        contents.keepAsideBeforeSave = true;
        const ArrayElements split = splitJsonArray(bytes);
        contents.fileWhole = split.whole;
        for (const QByteArray &element : split.elements) {
            try {
                contents.entries.push_back(Json::decode<HistoryEntry>(element, Json::KeyStyle::asIs));
            } catch (const Error &) {
                contents.unread.push_back(element);
            }
        }
    }
    contents.texts = entryTexts(contents.entries);
    return contents;
}

History::History(QString file, QObject *parent) : History(std::move(file), Reading::now, parent) {}

History::History(QString file, Reading reading, QObject *parent)
    : History(std::move(file), reading, Files::maxStateFileSize, parent)
{
}

History::History(QString file, Reading reading, qint64 limit, QObject *parent)
    : QObject(parent), m_file(std::move(file)), m_limit(limit)
{
    // A quit may end the process before the worker pool gets to a write (a worker that never
    // returns holds the pool's teardown until the quit's deadline ends the process).
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &History::finishBeforeQuit);
    findOlderRunsFile();
    if (reading == Reading::now) {
        take(readFile(m_file, m_limit));
        return;
    }
    Async::detach(readLater(QPointer<History>(this), m_file, m_limit));
}

void History::finishBeforeQuit()
{
    if (!m_isRead) {
        // The reading on the worker may never come: the file is read here, and the changes made
        // meanwhile are made on it.
        take(readFile(m_file, m_limit));
        std::vector<std::function<void()>> changes = std::move(m_whenRead);
        m_whenRead.clear();
        for (const auto &change : changes)
            change();
    }
    waitForWrites();
}

QCoro::Task<void> History::readLater(QPointer<History> self, QString file, qint64 limit)
{
    auto work = [file, limit] { return std::make_shared<Contents>(readFile(file, limit)); };
    std::shared_ptr<Contents> contents;
    try {
        contents = co_await Async::run(std::move(work));
    } catch (...) {
        // Out of memory: handled as a file that cannot be read, kept aside before any save.
        contents = std::make_shared<Contents>();
        contents->keepAsideBeforeSave = true;
        contents->fileWhole = false;
    }
    if (!self || self->m_isRead)
        co_return; // gone, or read at the quit meanwhile
    self->take(std::move(*contents));
    emit self->read();
    if (!self)
        co_return;
    emit self->entriesChanged();
    // The changes asked for meanwhile, each made and saved as it would have been.
    std::vector<std::function<void()>> changes = std::move(self->m_whenRead);
    self->m_whenRead.clear();
    for (const auto &change : changes) {
        if (!self)
            co_return;
        change();
    }
}

void History::take(Contents contents)
{
    m_entries = std::move(contents.entries);
    m_texts = std::move(contents.texts);
    m_keepAsideBeforeSave = contents.keepAsideBeforeSave;
    m_unread = std::move(contents.unread);
    m_fileWhole = contents.fileWhole;
    m_isRead = true;
    findUnreadRunsFile();
}

bool History::readyFor(std::function<void()> change)
{
    if (m_isRead)
        return true;
    m_whenRead.push_back(std::move(change));
    return false;
}

QStringList History::keptAsideFiles() const
{
    const QFileInfo info(m_file);
    const QDir folder = info.absoluteDir();
    QStringList paths;
    for (const QString &name :
         folder.entryList({info.fileName() + QStringLiteral(".unreadable*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Time))
        paths << folder.filePath(name);
    return paths;
}

void History::findUnreadRunsFile()
{
    QString found;
    if (m_keepAsideBeforeSave) {
        found = m_file;
    } else {
        // The newest first; a file of the entries alone is the one to look at.
        const QStringList kept = keptAsideFiles();
        const auto entries = std::find_if(kept.begin(), kept.end(),
                                          [](const QString &path) { return path.endsWith(QStringLiteral(".entries.json")); });
        found = entries != kept.end() ? *entries : kept.value(0);
    }
    if (found == m_unreadRunsFile)
        return;
    m_unreadRunsFile = found;
    emit unreadRunsFileChanged();
}

std::optional<std::vector<QByteArray>> History::otherMentions() const
{
    // Not read yet: any copy may be named.
    if (!m_isRead)
        return std::nullopt;
    std::vector<QByteArray> texts;
    if (m_keepAsideBeforeSave) {
        if (!m_fileWhole)
            return std::nullopt;
        texts = m_unread;
    }
    // The oldest runs on their way to their own file, and those already there, name copies too.
    texts.insert(texts.end(), m_movingAsideTexts.begin(), m_movingAsideTexts.end());
    for (const QString &path : keptAsideFiles() + olderRunsFiles()) {
        QByteArray bytes;
        try {
            bytes = Files::readAll(path);
        } catch (const Error &) {
            return std::nullopt;
        }
        if (!splitJsonArray(bytes).whole)
            return std::nullopt;
        texts.push_back(std::move(bytes));
    }
    return texts;
}

void History::record(const std::vector<BatchItem> &items, const QDateTime &date)
{
    if (!readyFor([this, items, date] { record(items, date); }))
        return;
    std::vector<HistoryEntry> added;
    for (const BatchItem &item : items) {
        if (auto entry = HistoryEntry::make(item, date))
            added.push_back(std::move(*entry));
    }
    const std::vector<QByteArray> texts = entryTexts(added);
    m_texts.insert(m_texts.begin(), texts.begin(), texts.end());
    m_entries.insert(m_entries.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    emit entriesChanged();
    save();
}

void History::markRevoked(const QUuid &id)
{
    if (!readyFor([this, id] { markRevoked(id); }))
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const HistoryEntry &e) { return e.id == id; });
    if (found == m_entries.end())
        return;
    if (found->link) {
        found->link->revoked = true;
        m_texts[std::size_t(found - m_entries.begin())] = entryText(*found);
    }
    emit entriesChanged();
    save();
}

void History::markShareRevoked(const QString &shareId)
{
    if (!readyFor([this, shareId] { markShareRevoked(shareId); }))
        return;
    bool changed = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        HistoryEntry &entry = m_entries[i];
        if (entry.link && entry.link->shareId == shareId && !entry.link->revoked) {
            entry.link->revoked = true;
            m_texts[i] = entryText(entry);
            changed = true;
        }
    }
    if (!changed)
        return;
    emit entriesChanged();
    save();
}

void History::remove(const QUuid &id)
{
    if (!readyFor([this, id] { remove(id); }))
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            continue;
        if (kept != i) {
            m_entries[kept] = std::move(m_entries[i]);
            m_texts[kept] = std::move(m_texts[i]);
        }
        ++kept;
    }
    m_entries.resize(kept);
    m_texts.resize(kept);
    emit entriesChanged();
    save();
}

void History::clear()
{
    if (!readyFor([this] { clear(); }))
        return;
    m_entries.clear();
    m_texts.clear();
    emit entriesChanged();
    save();
}

// ---- writing ----------------------------------------------------------------------------------

// The writes between the main thread and the worker. The worker writes the newest list asked for;
// one asked for meanwhile waits for it, and an older one not yet begun is never written.
struct History::Writes {
    struct Job {
        std::vector<QByteArray> texts;    // the entries as the file writes them
        bool keepAside = false;           // the file on disk is to be kept aside first
        std::vector<QByteArray> unread;   // the entries it holds that could not be read
        std::vector<QByteArray> older;    // the oldest runs, to a file of their own first
    };
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Job> next;
    bool queued = false;    // a drain is asked for and not finished
    bool claimed = false;   // a thread is draining now
    bool keptAside = false; // the unreadable file has been moved aside (once, for good)
    QString error;          // why the last write failed; empty when it landed
    // The oldest runs could not be moved to their own file: nothing more is written until the
    // main thread has them back in the list.
    bool olderNotMoved = false;
};

namespace {

QByteArray joinedArray(const std::vector<QByteArray> &texts)
{
    // The array as the coder writes it: the elements joined by commas, nothing between.
    qsizetype size = 2;
    for (const QByteArray &text : texts)
        size += text.size() + 1;
    QByteArray bytes;
    bytes.reserve(size);
    bytes += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            bytes += ',';
        bytes += texts[i];
    }
    bytes += ']';
    return bytes;
}

qsizetype arraySize(const std::vector<QByteArray> &texts, std::size_t count)
{
    qsizetype size = 2 + (count > 0 ? qsizetype(count) - 1 : 0);
    for (std::size_t i = 0; i < count; ++i)
        size += texts[i].size();
    return size;
}

struct Outcome {
    bool keptAside = true; // false: the file could not be kept aside (nothing written)
    bool olderMoved = true;
    QString error;
};

// Writes the oldest runs to a file of their own beside the history; throws when it cannot.
void writeOlderRuns(const QString &file, const std::vector<QByteArray> &older)
{
    const QFileInfo info(file);
    const QString name = info.fileName() + QStringLiteral(".older-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + QStringLiteral(".json");
    Files::writeUnderFreeName(info.absolutePath(), name, joinedArray(older));
}

// One write of the whole list.
Outcome writeWhole(const QString &file, const std::vector<QByteArray> &texts, bool keepAside,
                   const std::vector<QByteArray> &unread, const std::vector<QByteArray> &older)
{
    Outcome outcome;
    const QString what = QStringLiteral("the history");
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        outcome.error = Files::saveFailure(what, QStringLiteral("Could not create the folder %1.").arg(folder));
        return outcome;
    }
    for (const QByteArray &text : texts) {
        if (text.isEmpty())
            return outcome; // an entry that cannot be written: the file stays as it was
    }
    if (!older.empty()) {
        try {
            writeOlderRuns(file, older);
        } catch (const Error &error) {
            outcome.olderMoved = false;
            outcome.error = Files::saveFailure(what, error.description());
            return outcome;
        }
    }
    if (keepAside) {
        QString aside;
        try {
            aside = Files::keepAsideDated(file, QDateTime::currentDateTimeUtc());
        } catch (const Error &error) {
            outcome.keptAside = false; // never write over a file that could not be kept
            outcome.error = Files::saveFailure(what, error.description());
            return outcome;
        }
        if (!aside.isEmpty() && !unread.empty()) {
            // The entries that could not be read, on their own: as JSON where they are JSON,
            // else as the text that was there.
            Json::Value kept = Json::Value::array();
            for (const QByteArray &text : unread) {
                std::optional<Json::Value> parsed = Json::parse(text);
                kept.push_back(parsed ? std::move(*parsed) : Json::Value(QString::fromUtf8(text).toStdString()));
            }
            try {
                Files::writeAtomically(aside + QStringLiteral(".entries.json"), Json::serialize(kept));
            } catch (const Error &) {
                // The whole file set aside still holds them.
            }
        }
    }
    try {
        Files::writeAtomically(file, joinedArray(texts));
    } catch (const Error &error) {
        outcome.error = Files::saveFailure(what, error.description());
    }
    return outcome;
}

} // namespace

// Writes what waits until nothing does. Any thread; returns at once when another thread drains.
void History::drainWrites(const std::shared_ptr<Writes> &writes, const QString &file)
{
    std::unique_lock lock(writes->mutex);
    if (writes->claimed || !writes->queued)
        return;
    writes->claimed = true;
    while (writes->next) {
        History::Writes::Job job = std::move(*writes->next);
        writes->next.reset();
        if (writes->olderNotMoved)
            continue; // the main thread puts the oldest runs back first
        const bool keepAside = job.keepAside && !writes->keptAside;
        lock.unlock();
        const Outcome outcome = writeWhole(file, job.texts, keepAside, job.unread, job.older);
        lock.lock();
        if (keepAside && outcome.keptAside)
            writes->keptAside = true;
        if (!outcome.olderMoved)
            writes->olderNotMoved = true;
        writes->error = outcome.error;
    }
    writes->claimed = false;
    writes->queued = false;
    writes->done.notify_all();
}

History::~History()
{
    if (m_writes) {
        drainWrites(m_writes, m_file);
        std::unique_lock lock(m_writes->mutex);
        m_writes->done.wait(lock, [&] { return !m_writes->queued; });
    }
}

void History::save()
{
    // Never a write over the file before it was read.
    if (!readyFor([this] { save(); }))
        return;
    if (!m_writes)
        m_writes = std::make_shared<Writes>();
    std::vector<QByteArray> older = takeOlderRuns();
    Writes::Job job{m_texts, m_keepAsideBeforeSave, m_keepAsideBeforeSave ? m_unread : std::vector<QByteArray>(),
                    std::move(older)};
    bool start = false;
    {
        std::lock_guard lock(m_writes->mutex);
        m_writes->next = std::move(job);
        start = !m_writes->queued;
        m_writes->queued = true;
    }
    if (start)
        Async::detach(writeLater(QPointer<History>(this), m_writes, m_file));
}

QCoro::Task<void> History::writeLater(QPointer<History> self, std::shared_ptr<Writes> writes, QString file)
{
    auto work = [writes, file] { drainWrites(writes, file); };
    try {
        co_await Async::run(std::move(work));
    } catch (...) {
    }
    if (self && !self->writing())
        self->afterWrites();
}

bool History::writing() const
{
    if (!m_writes)
        return false;
    std::lock_guard lock(m_writes->mutex);
    return m_writes->queued;
}

void History::waitForWrites()
{
    if (!m_writes)
        return;
    drainWrites(m_writes, m_file);
    {
        std::unique_lock lock(m_writes->mutex);
        m_writes->done.wait(lock, [&] { return !m_writes->queued; });
    }
    afterWrites();
}

std::vector<QByteArray> History::takeOlderRuns()
{
    if (arraySize(m_texts, m_texts.size()) <= m_limit)
        return {};
    // The newest runs that fill half the file stay, so that the next runs have room to come; one
    // run larger than that stays alone as long as it fits at all.
    std::size_t kept = 0;
    while (kept < m_texts.size() && arraySize(m_texts, kept + 1) <= m_limit / 2)
        ++kept;
    if (kept == 0 && arraySize(m_texts, 1) <= m_limit)
        kept = 1;
    std::vector<QByteArray> older(m_texts.begin() + qsizetype(kept), m_texts.end());
    m_movingAside.insert(m_movingAside.end(), std::make_move_iterator(m_entries.begin() + qsizetype(kept)),
                         std::make_move_iterator(m_entries.end()));
    m_movingAsideTexts.insert(m_movingAsideTexts.end(), older.begin(), older.end());
    m_entries.resize(kept);
    m_texts.resize(kept);
    emit entriesChanged();
    return older;
}

QStringList History::olderRunsFiles() const
{
    const QFileInfo info(m_file);
    const QDir folder = info.absoluteDir();
    QStringList paths;
    for (const QString &name : folder.entryList({info.fileName() + QStringLiteral(".older-*")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

void History::findOlderRunsFile()
{
    // The names carry the time, so the last in name order is the newest.
    const QStringList files = olderRunsFiles();
    const QString newest = files.isEmpty() ? QString() : files.back();
    if (newest == m_olderRunsFile)
        return;
    m_olderRunsFile = newest;
    emit olderRunsFileChanged();
}

void History::afterWrites()
{
    bool keptAside = false;
    bool olderNotMoved = false;
    QString error;
    {
        std::lock_guard lock(m_writes->mutex);
        keptAside = m_writes->keptAside;
        olderNotMoved = std::exchange(m_writes->olderNotMoved, false);
        error = m_writes->error;
    }
    if (olderNotMoved) {
        // Not written anywhere else: back in the list, and the next change tries again.
        m_entries.insert(m_entries.end(), std::make_move_iterator(m_movingAside.begin()),
                         std::make_move_iterator(m_movingAside.end()));
        m_texts.insert(m_texts.end(), m_movingAsideTexts.begin(), m_movingAsideTexts.end());
        emit entriesChanged();
    }
    m_movingAside.clear();
    m_movingAsideTexts.clear();
    findOlderRunsFile();
    if (error != m_saveError) {
        m_saveError = error;
        emit saveErrorChanged();
    }
    // Until the file is moved aside its unread entries count as named (`otherMentions`).
    if (keptAside && m_keepAsideBeforeSave) {
        m_keepAsideBeforeSave = false;
        m_fileWhole = true;
        m_unread.clear();
    }
    findUnreadRunsFile();
    emit written();
}
