#pragma once

#include "Base/Json.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// A pond's entity kinds and relation types, each with a one-line description, and the built-in
// templates a new pond starts from.
struct Ontology {
    struct Kind {
        QString name;
        QString description;

        bool operator==(const Kind &) const = default;
        static constexpr auto jsonFields = std::tuple{
            Json::field("name", &Kind::name),
            Json::field("description", &Kind::description),
        };
    };

    std::vector<Kind> entityTypes;
    std::vector<Kind> relationTypes;

    bool operator==(const Ontology &) const = default;
    static constexpr auto jsonFields = std::tuple{
        Json::field("entityTypes", &Ontology::entityTypes),
        Json::field("relationTypes", &Ontology::relationTypes),
    };

    // "general", "legal", "finance", "research", "hr".
    static const std::map<QString, Ontology> &templates();
    // The template of exactly that name, else "general".
    static const Ontology &templateNamed(const QString &name);
    // The first kind whose name equals a candidate, ignoring case; candidates in order of
    // preference. Gives the name as the kind spells it.
    static std::optional<QString> matchKind(const QStringList &candidates, const std::vector<Kind> &kinds);
    // Whether the on-device extractor of a local pond files things under a kind of this name
    // (ignoring case): people, organisations, places, dates, amounts and topics, under the names
    // it knows them by. A local pond stores no relations at all.
    static bool mappedOnDevice(const QString &kind);
    // What the editor and the Things tab tell the user about a local pond's kinds.
    static inline const char *const localKindsText =
        "A local pond maps only people, organisations, places, dates, amounts and topics; "
        "kinds of your own are found in cloud ponds.";
};
