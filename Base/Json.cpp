#include "Base/Json.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace Json {

QString DecodeError::description() const
{
    if (m_path.isEmpty())
        return m_message;
    return QStringLiteral("%1 (at \"%2\")").arg(m_message, m_path);
}

static bool keyCharIsUpper(char c) { return c >= 'A' && c <= 'Z'; }
static bool keyCharIsLower(char c) { return c >= 'a' && c <= 'z'; }
static char keyCharToLower(char c) { return keyCharIsUpper(c) ? char(c - 'A' + 'a') : c; }
static char keyCharToUpper(char c) { return keyCharIsLower(c) ? char(c - 'a' + 'A') : c; }

std::string snakeCaseKey(const std::string &name)
{
    if (name.empty())
        return name;
    // Word starts: every upper-case letter but the first character; inside a run of upper-case
    // letters only the one followed by a lower-case letter starts a word.
    std::vector<std::size_t> starts;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (!keyCharIsUpper(name[i]))
            continue;
        const bool prevUpper = keyCharIsUpper(name[i - 1]);
        const bool nextLower = i + 1 < name.size() && keyCharIsLower(name[i + 1]);
        if (!prevUpper || nextLower)
            starts.push_back(i);
    }
    std::string out;
    out.reserve(name.size() + starts.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (next < starts.size() && starts[next] == i) {
            out.push_back('_');
            ++next;
        }
        out.push_back(keyCharToLower(name[i]));
    }
    return out;
}

std::string camelCaseKey(const std::string &key)
{
    if (key.find('_') == std::string::npos)
        return key;
    const auto first = key.find_first_not_of('_');
    if (first == std::string::npos)
        return key;
    const auto last = key.find_last_not_of('_');
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = first; i <= last; ++i) {
        if (key[i] == '_') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(key[i]);
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    std::string out = key.substr(0, first);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::string word = pieces[p];
        for (auto &c : word)
            c = keyCharToLower(c);
        if (p > 0 && !word.empty())
            word[0] = keyCharToUpper(word[0]);
        out += word;
    }
    out += key.substr(last + 1);
    return out;
}

std::optional<QDateTime> parseISO8601Date(const QString &text)
{
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
    static const QRegularExpression fraction(QStringLiteral("\\.\\d+"));
    static const QRegularExpression full(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.(\\d{3}))?(Z|([+-])(\\d{2}):?(\\d{2}))$"));

    QString work = text;
    if (!zone.match(work).hasMatch())
        work += QLatin1Char('Z');
    if (auto m = fraction.match(work); m.hasMatch()) {
        QString digits = m.captured(0).mid(1).left(3);
        while (digits.size() < 3)
            digits += QLatin1Char('0');
        work.replace(m.capturedStart(0), m.capturedLength(0), QLatin1Char('.') + digits);
    }
    const auto m = full.match(work);
    if (!m.hasMatch())
        return std::nullopt;
    // A "." anywhere means the parser expects the fraction after the seconds.
    if (work.contains(QLatin1Char('.')) != m.hasCaptured(8))
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int ms = m.hasCaptured(8) ? m.captured(8).toInt() : 0;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (m.captured(9) == QLatin1String("Z"))
        return QDateTime(date, time, Qt::UTC);
    const int hours = m.captured(11).toInt();
    const int minutes = m.captured(12).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    int offset = hours * 3600 + minutes * 60;
    if (m.captured(10) == QLatin1String("-"))
        offset = -offset;
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QDateTime decodeISO8601Date(const QString &text, const QString &path)
{
    if (auto date = parseISO8601Date(text))
        return *date;
    throw DecodeError(QStringLiteral("Not an ISO 8601 date: ") + text, path);
}

QString formatISO8601Date(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

static const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

double referenceSeconds(const QDateTime &date)
{
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

bool nestedDeeperThan(const char *begin, const char *end, int limit)
{
    int depth = 0;
    bool inString = false;
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                ++p; // the escaped character never ends the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

// Builds a Value from the parser's events. The members of an object are gathered in a plain list
// and become the object when it ends: the insertion-ordered object looks a key up by scanning
// its members, so letting the parser add keys one by one would make an object of n keys cost n².
// A key given twice keeps its first place and its last value, as nlohmann's own parser does.
class LinearValueBuilder {
public:
    bool null() { return add(Value(nullptr)); }
    bool boolean(bool value) { return add(Value(value)); }
    bool number_integer(Value::number_integer_t value) { return add(Value(value)); }
    bool number_unsigned(Value::number_unsigned_t value) { return add(Value(value)); }
    bool number_float(Value::number_float_t value, const std::string &) { return add(Value(value)); }
    bool string(std::string &value) { return add(Value(std::move(value))); }
    bool binary(Value::binary_t &value) { return add(Value::binary(std::move(value))); }

    bool start_object(std::size_t)
    {
        m_open.push_back(Open{true, {}, {}, {}});
        return true;
    }
    bool key(std::string &key)
    {
        m_open.back().key = std::move(key);
        return true;
    }
    bool end_object()
    {
        Open object = std::move(m_open.back());
        m_open.pop_back();
        return add(objectOf(object.members));
    }
    bool start_array(std::size_t)
    {
        m_open.push_back(Open{false, {}, {}, Value::array()});
        return true;
    }
    bool end_array()
    {
        Value array = std::move(m_open.back().array);
        m_open.pop_back();
        return add(std::move(array));
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        m_error = error.what();
        return false;
    }

    const std::string &error() const { return m_error; }
    Value take() { return std::move(m_root); }

private:
    using Members = std::vector<std::pair<std::string, Value>>;
    struct Open {
        bool isObject;
        Members members;
        std::string key;
        Value array;
    };

    bool add(Value value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
        } else if (Open &open = m_open.back(); open.isObject) {
            open.members.emplace_back(std::move(open.key), std::move(value));
        } else {
            open.array.get_ref<Value::array_t &>().push_back(std::move(value));
        }
        return true;
    }

    static Value objectOf(Members &members)
    {
        // Keys given more than once: found by sorting the places by key, n log n.
        std::vector<std::size_t> order(members.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return members[a].first < members[b].first; });
        std::vector<bool> dropped(members.size(), false);
        for (std::size_t run = 0; run < order.size();) {
            std::size_t end = run + 1;
            while (end < order.size() && members[order[end]].first == members[order[run]].first)
                ++end;
            if (end - run > 1) {
                members[order[run]].second = std::move(members[order[end - 1]].second);
                for (std::size_t later = run + 1; later < end; ++later)
                    dropped[order[later]] = true;
            }
            run = end;
        }
        Value object = Value::object();
        auto &list = static_cast<Value::object_t::Container &>(object.get_ref<Value::object_t &>());
        list.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (!dropped[i])
                list.emplace_back(std::move(members[i].first), std::move(members[i].second));
        }
        return object;
    }

    std::vector<Open> m_open;
    Value m_root;
    std::string m_error;
};

// Parses in one pass, linear in the size of the text; nothing and the parser's message when the
// text is not JSON.
static std::optional<Value> parseLinear(std::string_view bytes, std::string &error)
{
    LinearValueBuilder builder;
    if (!Value::sax_parse(bytes.begin(), bytes.end(), &builder)) {
        error = builder.error();
        return std::nullopt;
    }
    return builder.take();
}

std::optional<Value> parse(std::string_view bytes)
{
    if (nestedDeeperThan(bytes.data(), bytes.data() + bytes.size()))
        return std::nullopt;
    std::string error;
    return parseLinear(bytes, error);
}

std::optional<Value> parse(const QByteArray &bytes)
{
    return parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

Value parseOrThrow(std::string_view bytes)
{
    if (nestedDeeperThan(bytes.data(), bytes.data() + bytes.size()))
        throw DecodeError(QStringLiteral("The data nests more than %1 levels deep").arg(maxNesting), QString());
    std::string error;
    std::optional<Value> value = parseLinear(bytes, error);
    if (!value)
        throw DecodeError(QString::fromStdString(error), QString());
    return std::move(*value);
}

QByteArray serialize(const Value &value, bool pretty)
{
    return QByteArray::fromStdString(value.dump(pretty ? 2 : -1, ' ', false, Value::error_handler_t::replace));
}

QString typeName(const Value &value)
{
    switch (value.type()) {
    case Value::value_t::null: return QStringLiteral("null");
    case Value::value_t::object: return QStringLiteral("an object");
    case Value::value_t::array: return QStringLiteral("a list");
    case Value::value_t::string: return QStringLiteral("a string");
    case Value::value_t::boolean: return QStringLiteral("a truth value");
    default: return QStringLiteral("a number");
    }
}

void throwTypeMismatch(const char *expected, const Value &value, const QString &path)
{
    throw DecodeError(QStringLiteral("Expected %1 but found %2").arg(QLatin1String(expected), typeName(value)), path);
}

QByteArray Decode<QByteArray>::from(const Value &v, const QString &path, KeyStyle)
{
    if (!v.is_string())
        throwTypeMismatch("base64 text", v, path);
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.get_ref<const std::string &>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw DecodeError(QStringLiteral("Not valid base64 data"), path);
    return *result;
}

Reader::Reader(const Value &object, KeyStyle style, QString path)
    : m_object(object), m_style(style), m_path(std::move(path))
{
    if (!m_object.is_object())
        throwTypeMismatch("an object", m_object, m_path);
    if (m_style == KeyStyle::snakeCase) {
        for (auto it = m_object.begin(); it != m_object.end(); ++it)
            m_index[camelCaseKey(it.key())] = &it.value();
    }
}

const Value *Reader::find(const std::string &field) const
{
    const Value *found = nullptr;
    if (m_style == KeyStyle::snakeCase) {
        auto it = m_index.find(field);
        if (it != m_index.end())
            found = it->second;
    } else {
        auto it = m_object.find(field);
        if (it != m_object.end())
            found = &it.value();
    }
    if (found && found->is_null())
        return nullptr;
    return found;
}

bool Reader::has(const std::string &field) const
{
    return find(field) != nullptr;
}

QString Reader::pathOf(const std::string &field) const
{
    const QString name = QString::fromStdString(field);
    return m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
}

} // namespace Json

namespace Json {

void throwMissingKey(const char *field, const QString &recordPath)
{
    throw DecodeError(QStringLiteral("No value for key \"%1\"").arg(QString::fromUtf8(field)), recordPath);
}

QUuid UuidCoding::read(const Value &v, const QString &path, KeyStyle style)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString text = decodeValue<QString>(v, path, style);
    if (!form.match(text).hasMatch())
        throw DecodeError(QStringLiteral("Not a UUID: \"%1\"").arg(text), path);
    return QUuid::fromString(text);
}

QString UuidCoding::text(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

Value UuidCoding::write(const QUuid &id, KeyStyle)
{
    return text(id).toStdString();
}

} // namespace Json
