/*
 * Converts alias lists to and from their column text and hashes the graph's value types. Neither
 * direction reports an error: a list that cannot be encoded and a text that cannot be decoded both
 * end as no aliases. The hashes draw on the fields that the defaulted comparisons use, so equal
 * values hash alike.
 */
#include "VeskGraph/GraphRecords.h"

#include "Base/Json.h"

QString GraphEntity::encodeAliases(const QStringList &aliases)
{
    try {
        Json::Value array = Json::Value::array();
        for (const QString &alias : aliases)
            array.push_back(alias.toStdString());
        // Strict: a name that is not valid text fails here rather than being stored altered.
        std::string text = array.dump(-1, ' ', false, Json::Value::error_handler_t::strict);
        // A "/" can only occur inside the strings of this array, where "\/" is its escaped form.
        std::string escaped;
        escaped.reserve(text.size());
        for (char c : text) {
            // "AC/DC" is stored as "AC\/DC"; a JSON parser reads both forms as the same name.
            if (c == '/')
                escaped += '\\';
            escaped += c;
        }
        return QString::fromStdString(escaped);
    } catch (const std::exception &) {
        return QStringLiteral("[]");
    }
}

QStringList GraphEntity::decodeAliases(const QString &text)
{
    const std::optional<Json::Value> value = Json::parse(text.toUtf8());
    if (!value || !value->is_array())
        return {};
    QStringList aliases;
    for (const Json::Value &element : *value) {
        // One element that is not a string discards the whole list, including the names already
        // read.
        if (!element.is_string())
            return {};
        aliases.push_back(QString::fromStdString(element.get<std::string>()));
    }
    return aliases;
}

size_t qHash(const GraphEntity &entity, size_t seed) noexcept
{
    return qHashMulti(seed, entity.id, entity.type, entity.name, entity.aliases, entity.mentionCount);
}

size_t qHash(const GraphEdge &edge, size_t seed) noexcept
{
    // Whether a type exists is hashed separately, because `value_or` alone would make a co-mention
    // look like a relation with an empty type.
    return qHashMulti(seed, edge.source, edge.target, edge.type.has_value(), edge.type.value_or(QString()), edge.weight);
}

size_t qHash(const Findings::Entity &entity, size_t seed) noexcept
{
    return qHashMulti(seed, entity.name, entity.type);
}

size_t qHash(const Findings::Relation &relation, size_t seed) noexcept
{
    return qHashMulti(seed, relation.source, relation.type, relation.target);
}
