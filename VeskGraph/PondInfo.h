#pragma once

// The record of one pond: identity, name, source folders (as bookmarks), how it reads documents,
// the ontology template it starts from and three optional switches. A plain value: a pond is
// changed by replacing its record in the library.

#include "Base/Json.h"
#include "ServiceClient/ServiceOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

struct PondInfo {
    enum class Mode { local, cloud };
    enum class Masking { details, detailsAndNames };

    QUuid id;
    QString name;
    std::vector<QByteArray> folders; // bookmarks; the first is where added files are copied
    Mode mode = Mode::local;
    QString templateName; // the ontology template, "template" in JSON
    QDateTime createdAt;
    std::optional<Masking> masking;
    std::optional<bool> locked;        // absent and false differ
    std::optional<bool> mappingPaused; // absent and false differ

    // A new pond: a fresh id, made now, no masking, not locked, mapping not paused.
    static PondInfo make(const QString &name, std::vector<QByteArray> folders, Mode mode, const QString &templateName);

    bool operator==(const PondInfo &) const = default;

    // "id" is the upper-case 8-4-4-4-12 text; "createdAt" seconds since 2001-01-01 UTC; "folders"
    // base64 texts; the template is keyed "template"; "masking", "locked" and "mappingPaused" only
    // when present.
    static constexpr auto jsonFields = std::tuple{
        Json::field<Json::UuidCoding>("id", &PondInfo::id),
        Json::field("name", &PondInfo::name),
        Json::field("folders", &PondInfo::folders),
        Json::field("mode", &PondInfo::mode),
        Json::field("template", &PondInfo::templateName),
        Json::field<Json::ReferenceSecondsCoding>("createdAt", &PondInfo::createdAt),
        Json::field("masking", &PondInfo::masking),
        Json::field("locked", &PondInfo::locked),
        Json::field("mappingPaused", &PondInfo::mappingPaused),
    };
};

// The canonical text of a pond id: upper-case, without braces.
QString pondIdText(const QUuid &id);

size_t qHash(const PondInfo &pond, size_t seed = 0);

template <>
struct RawValues<PondInfo::Mode> {
    static constexpr std::array<std::pair<PondInfo::Mode, std::string_view>, 2> table{{
        {PondInfo::Mode::local, "local"},
        {PondInfo::Mode::cloud, "cloud"},
    }};
};

template <>
struct RawValues<PondInfo::Masking> {
    static constexpr std::array<std::pair<PondInfo::Masking, std::string_view>, 2> table{{
        {PondInfo::Masking::details, "details"},
        {PondInfo::Masking::detailsAndNames, "detailsAndNames"},
    }};
};
