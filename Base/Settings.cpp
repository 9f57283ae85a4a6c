/*
 * Keeps the program's settings as one JSON object in memory, mirrored to settings.json in the
 * given folder. The typed readers go through value(), which copies an entry out under m_mutex, and
 * fall back when the key is absent or its JSON type is unsuitable. The setters funnel into
 * store(), which, like remove(), changes the object and rewrites the whole file through save()
 * while holding the lock, then emits its signals once the lock is released.
 */
#include "Base/Settings.h"

#include "Base/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

Settings::Settings(QString folder, QObject *parent)
    : QObject(parent), m_path(QDir(folder).filePath(QStringLiteral("settings.json"))), m_values(Json::Value::object())
{
    // A missing file is a normal first start: the object stays empty and neither flag is set, so
    // nothing is moved aside later.
    if (!QFileInfo::exists(m_path))
        return;
    try {
        // Malformed JSON gives an empty result rather than an exception, so it reaches the flags
        // below just as a read failure or a top-level array does.
        auto parsed = Json::parse(Files::readAll(m_path));
        if (parsed && parsed->is_object()) {
            m_values = std::move(*parsed);
            return;
        }
    } catch (const Files::FileError &) {
    }
    // Unreadable: start empty, and keep the old file aside before the first write.
    m_keepAsideBeforeWrite = true;
    m_fileWasUnreadable = true;
}

static std::string settingsKey(const QString &key)
{
    return key.toStdString();
}

Json::Value Settings::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(settingsKey(key));
    return it == m_values.end() ? Json::Value() : *it;
}

bool Settings::contains(const QString &key) const
{
    // A key stored as null counts as not contained, since value() also returns null for an absent
    // key.
    return !value(key).is_null();
}

QString Settings::string(const QString &key, const QString &fallback) const
{
    const auto v = value(key);
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : fallback;
}

bool Settings::boolean(const QString &key, bool fallback) const
{
    const auto v = value(key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

qint64 Settings::integer(const QString &key, qint64 fallback) const
{
    const auto v = value(key);
    // No conversion from floating point: a stored 3.0 yields the fallback here, while number()
    // accepts a stored 3.
    return v.is_number_integer() ? v.get<qint64>() : fallback;
}

double Settings::number(const QString &key, double fallback) const
{
    const auto v = value(key);
    return v.is_number() ? v.get<double>() : fallback;
}

QByteArray Settings::data(const QString &key, const QByteArray &fallback) const
{
    const auto v = value(key);
    if (!v.is_string())
        return fallback;
    // Strict decoding, so one bad character yields the fallback instead of partly decoded bytes.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.get<std::string>()),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : fallback;
}

QStringList Settings::strings(const QString &key, const QStringList &fallback) const
{
    const auto v = value(key);
    if (!v.is_array())
        return fallback;
    QStringList out;
    for (const auto &item : v) {
        // One item of another type rejects the whole list: ["a", 1] gives the fallback, not just
        // "a".
        if (!item.is_string())
            return fallback;
        out << QString::fromStdString(item.get<std::string>());
    }
    return out;
}

void Settings::setString(const QString &key, const QString &value) { store(key, value.toStdString()); }
void Settings::setBoolean(const QString &key, bool value) { store(key, value); }
void Settings::setInteger(const QString &key, qint64 value) { store(key, value); }
// Encoding throws EncodeError for NaN or infinity before store() runs, leaving memory and file
// untouched.
void Settings::setNumber(const QString &key, double value) { store(key, Json::encodeValue(value, Json::KeyStyle::asIs)); }
void Settings::setData(const QString &key, const QByteArray &value) { store(key, value.toBase64().toStdString()); }
void Settings::setValue(const QString &key, Json::Value value) { store(key, std::move(value)); }

void Settings::setStrings(const QString &key, const QStringList &value)
{
    Json::Value list = Json::Value::array();
    for (const auto &s : value)
        list.push_back(s.toStdString());
    store(key, std::move(list));
}

void Settings::remove(const QString &key)
{
    bool errorChanged = false;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(settingsKey(key));
        if (it == m_values.end())
            return;
        m_values.erase(it);
        errorChanged = save();
    }
    if (errorChanged)
        emit saveErrorChanged();
    emit changed(key);
}

void Settings::store(const QString &key, Json::Value value)
{
    bool errorChanged = false;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(settingsKey(key));
        // An equal value causes no write and no signal.
        if (it != m_values.end() && *it == value)
            return;
        m_values[settingsKey(key)] = std::move(value);
        errorChanged = save();
    }
    // Emitted outside the locked block because a directly connected slot may read settings, which
    // takes m_mutex again.
    if (errorChanged)
        emit saveErrorChanged();
    emit changed(key);
}

QString Settings::saveError() const
{
    std::lock_guard lock(m_mutex);
    return m_saveError;
}

// The caller must hold m_mutex. Returns whether the error text changed, not whether saving worked:
// a first failure gives true, the same failure again false, and the next success true.
bool Settings::save()
{
    QString error;
    if (m_keepAsideBeforeWrite) {
        // Kept under a dated name, as the other state files are, so that no earlier kept file is
        // replaced; a file that cannot be moved is never written over.
        try {
            Files::keepAsideDated(m_path, QDateTime::currentDateTimeUtc());
            // Cleared only after the move succeeds; otherwise the error skips the write below and
            // the next save tries the move again.
            m_keepAsideBeforeWrite = false;
        } catch (const Files::FileError &failure) {
            error = failure.description();
        }
    }
    if (error.isEmpty()) {
        try {
            Files::writeAtomically(m_path, Json::serialize(m_values, true));
        } catch (const Error &failure) {
            error = failure.description();
        }
    }
    const QString sentence = error.isEmpty() ? QString() : Files::saveFailure(QStringLiteral("your settings"), error);
    if (sentence == m_saveError)
        return false;
    m_saveError = sentence;
    return true;
}
