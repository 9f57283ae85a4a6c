#pragma once

// The seven things the system does with a document, in the one order everything follows, and the
// lifetimes a share link can have.

#include "Base/Json.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

class Operation {
public:
    enum Case : std::uint8_t { extract, chunk, summarise, chat, piiDetect, piiRedact, share };

    constexpr Operation(Case value) : m_case(value) {}

    // The seven operations in the system's order.
    static const std::array<Operation, 7> &allCases();
    // Exact match of the raw value (no trimming, case counts); anything else is no operation.
    static std::optional<Operation> fromRawValue(const QString &text);

    constexpr Case value() const { return m_case; }
    // "extract", "chunk", "summarise", "chat", "pii-detect", "pii-redact", "share".
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString blurb() const;
    // The name of the symbol drawn for it; the icon table maps it to an image.
    QString symbol() const;

    // Whether the operation can run on the file, by its kind alone.
    bool accepts(const QUrl &file) const;
    // Summarise and chat run the service's language model.
    bool usesModel() const;
    // Extract, chunk, summarise and chat are served from one extraction request per group of files.
    bool isAnalysis() const;

    // Ordered by place in `allCases`.
    friend constexpr bool operator==(Operation a, Operation b) = default;
    friend constexpr std::strong_ordering operator<=>(Operation a, Operation b) { return a.m_case <=> b.m_case; }

private:
    Case m_case;
};

// A set of operations is kept, and written, in the system's order.
using OperationSet = std::set<Operation>;

inline size_t qHash(Operation op, size_t seed = 0) noexcept { return ::qHash(int(op.value()), seed); }

template <>
struct std::hash<Operation> {
    size_t operator()(Operation op) const noexcept { return std::hash<int>()(int(op.value())); }
};

class ShareExpiry {
public:
    enum Case : std::uint8_t { fifteenMinutes, hour, day, week };

    constexpr ShareExpiry(Case value) : m_case(value) {}

    static const std::array<ShareExpiry, 4> &allCases();
    // 900, 3600, 86400 and 604800 seconds; any other number is none.
    static std::optional<ShareExpiry> fromRawValue(qint64 seconds);
    // The lifetime the system starts with.
    static constexpr ShareExpiry defaultExpiry() { return day; }

    constexpr Case value() const { return m_case; }
    // The lifetime in seconds.
    qint64 rawValue() const;
    qint64 id() const { return rawValue(); }
    // "15 min", "1 hour", "24 hours", "7 days".
    QString label() const;

    friend constexpr bool operator==(ShareExpiry a, ShareExpiry b) = default;

private:
    Case m_case;
};

inline size_t qHash(ShareExpiry expiry, size_t seed = 0) noexcept { return ::qHash(int(expiry.value()), seed); }

template <>
struct std::hash<ShareExpiry> {
    size_t operator()(ShareExpiry e) const noexcept { return std::hash<int>()(int(e.value())); }
};

// JSON: an operation is its raw value as a string, a set a list of them, a lifetime its seconds.
namespace Json {
template <>
struct Decode<Operation> {
    static Operation from(const Value &v, const QString &path, KeyStyle);
};
template <>
struct Encode<Operation> {
    static Value to(Operation op, KeyStyle) { return op.rawValue().toStdString(); }
};
template <>
struct Decode<OperationSet> {
    static OperationSet from(const Value &v, const QString &path, KeyStyle style);
};
template <>
struct Encode<OperationSet> {
    static Value to(const OperationSet &ops, KeyStyle style);
};
template <>
struct Decode<ShareExpiry> {
    static ShareExpiry from(const Value &v, const QString &path, KeyStyle);
};
template <>
struct Encode<ShareExpiry> {
    static Value to(ShareExpiry e, KeyStyle) { return e.rawValue(); }
};
} // namespace Json
