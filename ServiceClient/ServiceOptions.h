#pragma once

// The enumerations of the service's options. Each travels, in queries and in JSON, as its raw value.

#include "Base/Json.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The length of a summary the service is asked for.
enum class SummaryLength { short_, medium, long_ };

// Which family of personal data the service looks for.
enum class PiiGroup { commonPii, personalIdentifiers, financial, governmentIds, onlineIdentifiers };

// How found speech is covered in audio and video.
enum class AudioMode { bleep, mute };

// How found faces are covered.
enum class ImageStyle { solid, pixelate };

// The raw values of an option enumeration, cases in their declared order.
template <typename E>
struct RawValues;

template <>
struct RawValues<SummaryLength> {
    static constexpr std::array<std::pair<SummaryLength, std::string_view>, 3> table{{
        {SummaryLength::short_, "short"},
        {SummaryLength::medium, "medium"},
        {SummaryLength::long_, "long"},
    }};
};

template <>
struct RawValues<PiiGroup> {
    static constexpr std::array<std::pair<PiiGroup, std::string_view>, 5> table{{
        {PiiGroup::commonPii, "common_pii"},
        {PiiGroup::personalIdentifiers, "personal_identifiers"},
        {PiiGroup::financial, "financial"},
        {PiiGroup::governmentIds, "government_ids"},
        {PiiGroup::onlineIdentifiers, "online_identifiers"},
    }};
};

template <>
struct RawValues<AudioMode> {
    static constexpr std::array<std::pair<AudioMode, std::string_view>, 2> table{{
        {AudioMode::bleep, "bleep"},
        {AudioMode::mute, "mute"},
    }};
};

template <>
struct RawValues<ImageStyle> {
    static constexpr std::array<std::pair<ImageStyle, std::string_view>, 2> table{{
        {ImageStyle::solid, "solid"},
        {ImageStyle::pixelate, "pixelate"},
    }};
};

template <typename E>
concept RawValued = requires { RawValues<E>::table; };

template <RawValued E>
QString rawValue(E value)
{
    for (const auto &[c, raw] : RawValues<E>::table) {
        if (c == value)
            return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    return {};
}

template <RawValued E>
std::optional<E> fromRawValue(const QString &raw)
{
    const QByteArray bytes = raw.toUtf8();
    for (const auto &[c, r] : RawValues<E>::table) {
        if (std::string_view(bytes.constData(), std::size_t(bytes.size())) == r)
            return c;
    }
    return std::nullopt;
}

template <RawValued E>
std::vector<E> allCases()
{
    std::vector<E> out;
    for (const auto &entry : RawValues<E>::table)
        out.push_back(entry.first);
    return out;
}

// The name of a personal-data group in the option screens.
QString title(PiiGroup group);
// A group is identified by its raw value.
inline QString id(PiiGroup group) { return rawValue(group); }

namespace Json {

template <RawValued E>
struct Decode<E, void> {
    static E from(const Value &v, const QString &path, KeyStyle style)
    {
        const QString raw = Decode<QString>::from(v, path, style);
        if (auto value = fromRawValue<E>(raw))
            return *value;
        throw DecodeError(QStringLiteral("Unknown value \"%1\"").arg(raw), path);
    }
};

template <RawValued E>
struct Encode<E, void> {
    static Value to(E v, KeyStyle) { return rawValue(v).toStdString(); }
};

} // namespace Json
