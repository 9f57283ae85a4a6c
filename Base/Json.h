#pragma once

// JSON coding: nlohmann ordered_json with adapters for Qt types, the key-name rules of the
// service's coders, the ISO 8601 date rule, and strict typed readers and writers for records.

#include "Base/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Json {

using Value = nlohmann::ordered_json;

// A record or value that cannot be read. `message` is the failure itself, `path` the coding path
// of the value (field names joined by "." with "[i]" for list places).
class DecodeError : public Error {
public:
    DecodeError(QString message, QString path) : m_message(std::move(message)), m_path(std::move(path)) {}
    QString message() const { return m_message; }
    QString path() const { return m_path; }
    QString description() const override;

private:
    QString m_message;
    QString m_path;
};

// A value JSON cannot hold (a number that is not finite).
class EncodeError : public Error {
public:
    explicit EncodeError(QString message) : m_message(std::move(message)) {}
    QString description() const override { return m_message; }

private:
    QString m_message;
};

// How field names meet wire keys.
enum class KeyStyle {
    asIs,      // matched and written exactly
    snakeCase, // written in snake case; read after converting snake case to lowerCamel
};

// lowerCamel field name to snake-case wire key ("sizeBytes" -> "size_bytes", "sha256" unchanged).
std::string snakeCaseKey(const std::string &name);
// Snake-case wire key to field name ("document_id" -> "documentId"; a key without "_" unchanged).
std::string camelCaseKey(const std::string &key);

// The service's date rule: a missing zone reads as UTC, a fraction is cut or padded to
// milliseconds; the rest must be a full internet date-time.
std::optional<QDateTime> parseISO8601Date(const QString &text);
// As parseISO8601Date, failing with "Not an ISO 8601 date: " followed by the text.
QDateTime decodeISO8601Date(const QString &text, const QString &path = {});
// UTC with milliseconds, "2024-03-05T10:20:30.000Z".
QString formatISO8601Date(const QDateTime &date);

// The default coding of dates: seconds since 2001-01-01 00:00:00 UTC.
double referenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

// The deepest nesting of arrays and objects a JSON text may have. Nothing this program reads
// (service replies, the chat stream, MCP messages, state files) comes near it, and refusing
// deeper texts before parsing means no value deep enough to exhaust the stack when copied or
// destroyed is ever built.
constexpr int maxNesting = 512;

// Whether the text nests arrays and objects deeper than `limit` (brackets inside strings do not
// count). Linear in the length of the text and stops at the first level beyond the limit.
bool nestedDeeperThan(const char *begin, const char *end, int limit = maxNesting);

// Untyped reading: nothing when the bytes are not JSON or nest deeper than maxNesting. Every
// JSON text the program reads goes through here or through parseOrThrow.
std::optional<Value> parse(const QByteArray &bytes);
std::optional<Value> parse(std::string_view bytes);
// As parse, throwing DecodeError with the parser's own description of the fault.
Value parseOrThrow(std::string_view bytes);
QByteArray serialize(const Value &value, bool pretty = false);

QString typeName(const Value &value);

class Reader;
class Writer;

// ---- decoding ----------------------------------------------------------------------------------

template <typename T, typename = void>
struct Decode;

template <typename T>
T decodeValue(const Value &value, const QString &path, KeyStyle style)
{
    return Decode<T>::from(value, path, style);
}

// One JSON object being read as a record.
class Reader {
public:
    Reader(const Value &object, KeyStyle style, QString path = {});

    // Present and not null.
    bool has(const std::string &field) const;
    const Value *find(const std::string &field) const;
    QString pathOf(const std::string &field) const;
    KeyStyle style() const { return m_style; }
    const QString &path() const { return m_path; }

    template <typename T>
    T get(const std::string &field) const
    {
        const Value *v = find(field);
        if (!v)
            throw DecodeError(QStringLiteral("No value for key \"%1\"").arg(QString::fromStdString(field)), m_path);
        return decodeValue<T>(*v, pathOf(field), m_style);
    }

    // An absent or null key reads as no value.
    template <typename T>
    std::optional<T> optional(const std::string &field) const
    {
        const Value *v = find(field);
        if (!v)
            return std::nullopt;
        return decodeValue<T>(*v, pathOf(field), m_style);
    }

    template <typename T>
    T value(const std::string &field, T fallback) const
    {
        auto v = optional<T>(field);
        return v ? std::move(*v) : std::move(fallback);
    }

private:
    const Value &m_object;
    KeyStyle m_style;
    QString m_path;
    std::map<std::string, const Value *> m_index;
};

[[noreturn]] void throwTypeMismatch(const char *expected, const Value &value, const QString &path);

template <>
struct Decode<QString> {
    static QString from(const Value &v, const QString &path, KeyStyle)
    {
        if (!v.is_string())
            throwTypeMismatch("a string", v, path);
        return QString::fromStdString(v.get_ref<const std::string &>());
    }
};

template <>
struct Decode<bool> {
    static bool from(const Value &v, const QString &path, KeyStyle)
    {
        if (!v.is_boolean())
            throwTypeMismatch("a truth value", v, path);
        return v.get<bool>();
    }
};

template <typename T>
struct Decode<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T from(const Value &v, const QString &path, KeyStyle)
    {
        if (v.is_number_integer()) {
            if (v.is_number_unsigned()) {
                auto u = v.get<std::uint64_t>();
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    return static_cast<T>(u);
            } else {
                auto i = v.get<std::int64_t>();
                if (i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())
                    && (i < 0 || static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                    return static_cast<T>(i);
            }
            throw DecodeError(QStringLiteral("Number does not fit"), path);
        }
        if (v.is_number_float()) {
            double d = v.get<double>();
            if (std::isfinite(d) && std::floor(d) == d && d >= double(std::numeric_limits<T>::min())
                && d <= double(std::numeric_limits<T>::max()))
                return static_cast<T>(d);
            throw DecodeError(QStringLiteral("Expected a whole number, found %1").arg(d), path);
        }
        throwTypeMismatch("a number", v, path);
    }
};

template <typename T>
struct Decode<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T from(const Value &v, const QString &path, KeyStyle)
    {
        if (!v.is_number())
            throwTypeMismatch("a number", v, path);
        return v.get<T>();
    }
};

template <>
struct Decode<QDateTime> {
    static QDateTime from(const Value &v, const QString &path, KeyStyle)
    {
        if (!v.is_string())
            throwTypeMismatch("a date text", v, path);
        return decodeISO8601Date(QString::fromStdString(v.get_ref<const std::string &>()), path);
    }
};

// Data travels as base64 text.
template <>
struct Decode<QByteArray> {
    static QByteArray from(const Value &v, const QString &path, KeyStyle);
};

template <>
struct Decode<Value> {
    static Value from(const Value &v, const QString &, KeyStyle) { return v; }
};

template <typename T>
struct Decode<std::optional<T>> {
    static std::optional<T> from(const Value &v, const QString &path, KeyStyle style)
    {
        if (v.is_null())
            return std::nullopt;
        return decodeValue<T>(v, path, style);
    }
};

template <typename T>
struct Decode<std::vector<T>> {
    static std::vector<T> from(const Value &v, const QString &path, KeyStyle style)
    {
        if (!v.is_array())
            throwTypeMismatch("a list", v, path);
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            out.push_back(decodeValue<T>(v[i], QStringLiteral("%1[%2]").arg(path).arg(i), style));
        return out;
    }
};

// Keys of string-keyed maps are data, never converted.
template <typename T>
struct Decode<std::map<QString, T>> {
    static std::map<QString, T> from(const Value &v, const QString &path, KeyStyle style)
    {
        if (!v.is_object())
            throwTypeMismatch("an object", v, path);
        std::map<QString, T> out;
        for (auto it = v.begin(); it != v.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            out[key] = decodeValue<T>(it.value(), path.isEmpty() ? key : path + QLatin1Char('.') + key, style);
        }
        return out;
    }
};

// Records read themselves from a Reader: `static T fromJson(const Json::Reader &)`.
template <typename T>
struct Decode<T, std::void_t<decltype(T::fromJson(std::declval<const Reader &>()))>> {
    static T from(const Value &v, const QString &path, KeyStyle style)
    {
        if (!v.is_object())
            throwTypeMismatch("an object", v, path);
        return T::fromJson(Reader(v, style, path));
    }
};

// Reads a whole document as T. Throws DecodeError for malformed JSON too.
template <typename T>
T decode(const QByteArray &bytes, KeyStyle style)
{
    auto value = parse(bytes);
    if (!value)
        throw DecodeError(QStringLiteral("The data is not valid JSON"), QString());
    return decodeValue<T>(*value, QString(), style);
}

// ---- encoding ----------------------------------------------------------------------------------

template <typename T, typename = void>
struct Encode;

template <typename T>
Value encodeValue(const T &value, KeyStyle style)
{
    return Encode<T>::to(value, style);
}

// One JSON object being written from a record. Keys keep the order they are set in.
class Writer {
public:
    explicit Writer(KeyStyle style) : m_style(style), m_object(Value::object()) {}

    template <typename T>
    void set(const std::string &field, const T &value)
    {
        m_object[key(field)] = encodeValue<T>(value, m_style);
    }
    // An optional without a value is left out.
    template <typename T>
    void set(const std::string &field, const std::optional<T> &value)
    {
        if (value)
            set(field, *value);
    }
    void setNull(const std::string &field) { m_object[key(field)] = nullptr; }
    void setRaw(const std::string &field, Value value) { m_object[key(field)] = std::move(value); }
    KeyStyle style() const { return m_style; }
    Value take() { return std::move(m_object); }

private:
    std::string key(const std::string &field) const { return m_style == KeyStyle::snakeCase ? snakeCaseKey(field) : field; }
    KeyStyle m_style;
    Value m_object;
};

template <>
struct Encode<QString> {
    static Value to(const QString &v, KeyStyle) { return v.toStdString(); }
};
template <>
struct Encode<bool> {
    static Value to(bool v, KeyStyle) { return v; }
};
template <typename T>
struct Encode<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Value to(T v, KeyStyle) { return v; }
};
template <typename T>
struct Encode<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Value to(T v, KeyStyle)
    {
        if (!std::isfinite(v))
            throw EncodeError(QStringLiteral("A number that is not finite cannot be written as JSON."));
        return v;
    }
};
template <>
struct Encode<QDateTime> {
    static Value to(const QDateTime &v, KeyStyle) { return formatISO8601Date(v).toStdString(); }
};
template <>
struct Encode<QByteArray> {
    static Value to(const QByteArray &v, KeyStyle) { return v.toBase64().toStdString(); }
};
template <>
struct Encode<Value> {
    static Value to(const Value &v, KeyStyle) { return v; }
};
template <typename T>
struct Encode<std::optional<T>> {
    static Value to(const std::optional<T> &v, KeyStyle style) { return v ? encodeValue<T>(*v, style) : Value(nullptr); }
};
template <typename T>
struct Encode<std::vector<T>> {
    static Value to(const std::vector<T> &v, KeyStyle style)
    {
        Value out = Value::array();
        for (const auto &item : v)
            out.push_back(encodeValue<T>(item, style));
        return out;
    }
};
template <typename T>
struct Encode<std::map<QString, T>> {
    static Value to(const std::map<QString, T> &v, KeyStyle style)
    {
        Value out = Value::object();
        for (const auto &[k, item] : v)
            out[k.toStdString()] = encodeValue<T>(item, style);
        return out;
    }
};
// Records write themselves: `void toJson(Json::Writer &) const`.
template <typename T>
struct Encode<T, std::void_t<decltype(std::declval<const T &>().toJson(std::declval<Writer &>()))>> {
    static Value to(const T &v, KeyStyle style)
    {
        Writer w(style);
        v.toJson(w);
        return w.take();
    }
};

// ---- records by field list ---------------------------------------------------------------------
//
// A record names each field once, in the order its keys are written:
//
//     static constexpr auto jsonFields = std::tuple{
//         Json::field("filename", &DocumentResult::filename),
//         Json::field("fileSize", &DocumentResult::fileSize),
//     };
//
// and Decode / Encode then read and write it. A std::optional member is optional: absent or null
// reads as none, and none is left out when written (`.orNull()` writes null instead). Any other
// member is required: absent or null fails with "No value for key" at the record's path. Fields are
// read in the list's order, so a record with several faults reports the first in that order.
// `Json::field<Coding>(...)` codes a member in another form than its type's own (a Coding has
// `static M read(const Value &, const QString &path, KeyStyle)` and `static Value write(const M &,
// KeyStyle)`; for an optional member M is the value inside). A record that declares fromJson or
// toJson as well is read or written by those: they call readFields / writeFields for the listed
// part and keep their own rules beside it.

template <typename T>
struct OptionalParts {
    static constexpr bool isOptional = false;
    using Inner = T;
};
template <typename T>
struct OptionalParts<std::optional<T>> {
    static constexpr bool isOptional = true;
    using Inner = T;
};

// A member coded as its type's own Decode / Encode.
template <typename T>
struct TypeCoding {
    static T read(const Value &v, const QString &path, KeyStyle style) { return decodeValue<T>(v, path, style); }
    static Value write(const T &v, KeyStyle style) { return encodeValue<T>(v, style); }
};

[[noreturn]] void throwMissingKey(const char *field, const QString &recordPath);

template <typename Record, typename Member, typename Coding>
struct Field {
    static constexpr bool isOptional = OptionalParts<Member>::isOptional;

    const char *name;
    Member Record::*member;
    bool nullWhenNone = false;

    // Writes a none as null rather than leaving the key out.
    constexpr Field orNull() const
    {
        static_assert(isOptional, "only an optional member can be written as null");
        Field f = *this;
        f.nullWhenNone = true;
        return f;
    }

    void read(const Reader &r, Record &out) const
    {
        const Value *v = r.find(name);
        if (!v) {
            if constexpr (isOptional)
                return;
            else
                throwMissingKey(name, r.path());
        }
        out.*member = Coding::read(*v, r.pathOf(name), r.style());
    }

    void write(Writer &w, const Record &in) const
    {
        const Member &value = in.*member;
        if constexpr (isOptional) {
            if (!value) {
                if (nullWhenNone)
                    w.setNull(name);
                return;
            }
            w.setRaw(name, Coding::write(*value, w.style()));
        } else {
            w.setRaw(name, Coding::write(value, w.style()));
        }
    }
};

struct OwnCoding {};

// One field of a record: the key as the record's code names it (the key style converts it on the
// wire) and the member it fills.
template <typename Coding = OwnCoding, typename Record, typename Member>
constexpr auto field(const char *name, Member Record::*member)
{
    using Inner = typename OptionalParts<Member>::Inner;
    using Chosen = std::conditional_t<std::is_same_v<Coding, OwnCoding>, TypeCoding<Inner>, Coding>;
    return Field<Record, Member, Chosen>{name, member};
}

template <typename T>
concept FieldListed = requires { T::jsonFields; };
template <typename T>
concept ReadsItself = requires(const Reader &r) { T::fromJson(r); };
template <typename T>
concept WritesItself = requires(const T &v, Writer &w) { v.toJson(w); };

// The listed fields of a record read from (or written into) an object that may hold more.
template <FieldListed T>
T readFields(const Reader &r)
{
    // A record starts from its default value. No trait asserts that: for a record nested in another,
    // clang answers it before the outer record's end (where it reads the member defaults) and keeps
    // that wrong answer.
    T out{};
    std::apply([&](const auto &...fields) { (fields.read(r, out), ...); }, T::jsonFields);
    return out;
}

template <FieldListed T>
void writeFields(Writer &w, const T &value)
{
    std::apply([&](const auto &...fields) { (fields.write(w, value), ...); }, T::jsonFields);
}

// Another field-listed record whose keys stand in this record's own object rather than under a key
// of their own.
template <typename Record, typename Member>
struct Flattened {
    Member Record::*member;
    void read(const Reader &r, Record &out) const { out.*member = readFields<Member>(r); }
    void write(Writer &w, const Record &in) const { writeFields(w, in.*member); }
};

template <typename Record, typename Member>
constexpr auto flattened(Member Record::*member)
{
    return Flattened<Record, Member>{member};
}

template <typename T>
struct Decode<T, std::enable_if_t<FieldListed<T> && !ReadsItself<T>>> {
    static T from(const Value &v, const QString &path, KeyStyle style)
    {
        if (!v.is_object())
            throwTypeMismatch("an object", v, path);
        return readFields<T>(Reader(v, style, path));
    }
};

template <typename T>
struct Encode<T, std::enable_if_t<FieldListed<T> && !WritesItself<T>>> {
    static Value to(const T &v, KeyStyle style)
    {
        Writer w(style);
        writeFields(w, v);
        return w.take();
    }
};

// Ids in the state files: written upper-case in the 8-4-4-4-12 form, read in either case; any
// other text fails with "Not a UUID".
struct UuidCoding {
    static QUuid read(const Value &v, const QString &path, KeyStyle style);
    static Value write(const QUuid &id, KeyStyle);
    static QString text(const QUuid &id);
};

// A date as seconds since 2001-01-01 00:00:00 UTC (referenceSeconds).
struct ReferenceSecondsCoding {
    static QDateTime read(const Value &v, const QString &path, KeyStyle style)
    {
        return fromReferenceSeconds(decodeValue<double>(v, path, style));
    }
    static Value write(const QDateTime &date, KeyStyle style) { return encodeValue(referenceSeconds(date), style); }
};

template <typename T>
QByteArray encode(const T &value, KeyStyle style, bool pretty = false)
{
    return serialize(encodeValue<T>(value, style), pretty);
}

} // namespace Json

// nlohmann adapters, for code that builds untyped values directly.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const ordered_json &j, QString &s) { s = QString::fromStdString(j.get<std::string>()); }
    static void to_json(json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const json &j, QString &s) { s = QString::fromStdString(j.get<std::string>()); }
};
template <>
struct adl_serializer<QByteArray> {
    template <typename J>
    static void to_json(J &j, const QByteArray &b) { j = b.toBase64().toStdString(); }
    template <typename J>
    static void from_json(const J &j, QByteArray &b) { b = QByteArray::fromBase64(QByteArray::fromStdString(j.template get<std::string>())); }
};
template <>
struct adl_serializer<QDateTime> {
    template <typename J>
    static void to_json(J &j, const QDateTime &d) { j = Json::formatISO8601Date(d).toStdString(); }
    template <typename J>
    static void from_json(const J &j, QDateTime &d) { d = Json::decodeISO8601Date(QString::fromStdString(j.template get<std::string>())); }
};
} // namespace nlohmann
