#include "VeskCore/History.h"

#include "Base/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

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

// ---- the store ----------------------------------------------------------------------------------

History::History(QString file, QObject *parent) : QObject(parent), m_file(std::move(file))
{
    const QFileInfo info(m_file);
    if (!info.exists() && !info.isSymLink())
        return;
    try {
        m_entries = Json::decode<std::vector<HistoryEntry>>(Files::readAll(m_file), Json::KeyStyle::asIs);
    } catch (const Error &) {
        m_entries.clear();
        m_keepAsideBeforeSave = true;
    }
}

bool History::wholeRead() const
{
    if (m_keepAsideBeforeSave)
        return false;
    // A file set aside in this run or an earlier one holds entries that may name copies too.
    const QFileInfo info(m_file);
    return info.absoluteDir()
        .entryList({info.fileName() + QStringLiteral(".unreadable*")}, QDir::Files | QDir::Hidden | QDir::System)
        .isEmpty();
}

void History::record(const std::vector<BatchItem> &items, const QDateTime &date)
{
    std::vector<HistoryEntry> added;
    for (const BatchItem &item : items) {
        if (auto entry = HistoryEntry::make(item, date))
            added.push_back(std::move(*entry));
    }
    m_entries.insert(m_entries.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    emit entriesChanged();
    save();
}

void History::markRevoked(const QUuid &id)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const HistoryEntry &e) { return e.id == id; });
    if (found == m_entries.end())
        return;
    if (found->link)
        found->link->revoked = true;
    emit entriesChanged();
    save();
}

void History::markShareRevoked(const QString &shareId)
{
    bool changed = false;
    for (HistoryEntry &entry : m_entries) {
        if (entry.link && entry.link->shareId == shareId && !entry.link->revoked) {
            entry.link->revoked = true;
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
    std::erase_if(m_entries, [&](const HistoryEntry &e) { return e.id == id; });
    emit entriesChanged();
    save();
}

void History::clear()
{
    m_entries.clear();
    emit entriesChanged();
    save();
}

void History::save()
{
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
        return;
    QByteArray bytes;
    try {
        bytes = Json::encode(m_entries, Json::KeyStyle::asIs);
    } catch (const Error &) {
        return;
    }
    if (m_keepAsideBeforeSave) {
        try {
            Files::keepAsideDated(m_file, QDateTime::currentDateTimeUtc());
        } catch (const Error &) {
            return; // never write over a file that could not be kept
        }
        m_keepAsideBeforeSave = false;
    }
    try {
        Files::writeAtomically(m_file, bytes);
    } catch (const Error &) {
    }
}
