// The five read-only tools of the MCP handler and the choice of pond they read.

#include "VeskGraph/McpHandler.h"

#include "Base/Text.h"

#include <QDate>
#include <QRegularExpression>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whether a timeline bound names a period that exists: a text shaped as a day (YYYY-MM-DD) must be
// a calendar day and one shaped as a month (YYYY-MM) a month; any other text bounds as text.
bool possibleBound(const QString &bound)
{
    static const QRegularExpression day(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression month(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    // "2024-02-30" has the right shape but QDate finds it invalid, so it is refused; "2024-02-29"
    // passes because 2024 is a leap year.
    if (const QRegularExpressionMatch m = day.match(bound); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
    // "2024-13" is refused here, while "2024" fits neither pattern and falls through to true.
    if (const QRegularExpressionMatch m = month.match(bound); m.hasMatch())
        return m.captured(2).toInt() >= 1 && m.captured(2).toInt() <= 12;
    return true;
}

// Also the answer when the policy file is missing or broken, since reading it then gives no
// access.
const QString switchedOff = QStringLiteral(
    "File Veskaroon's MCP server isn't turned on. Open File Veskaroon \u203A Settings \u203A Ponds to allow it.");

// A value of another type counts as missing, but an empty string that is present comes back as an
// empty text, not as nothing.
std::optional<QString> stringArgument(const Json::Value &arguments, const char *key)
{
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A number without a fractional part; anything else (a fraction, a number written as text, a truth
// value, a number beyond 64 bits) counts as missing.
std::optional<qint64> wholeNumberArgument(const Json::Value &arguments, const char *key)
{
    const auto found = arguments.find(key);
    if (found == arguments.end())
        return std::nullopt;
    // Tested before the signed case, so that a value above 9223372036854775807 is refused and not
    // converted to a signed type that cannot hold it.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value);
    }
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (found->is_number_float()) {
        // 8.0 is taken as 8, while 8.5 differs from its floor and counts as missing. The lower
        // bound is inclusive because -2^63 is exact both as a double and as a 64-bit integer. The
        // range must be tested before the cast, which is undefined for values outside it.
        const double value = found->get<double>();
        // 2^63 is the first double beyond the range.
        if (!std::isfinite(value) || std::floor(value) != value || value < -9223372036854775808.0 ||
            value >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(value);
    }
    return std::nullopt;
}

// Equal when letter case is ignored (full Unicode case folding).
bool equalIgnoringCase(const QString &a, const QString &b)
{
    // Full folding can change the length of a text, so "Straße" equals "STRASSE". Qt's comparison
    // folds character by character and would tell these two apart; it serves only when ICU reports
    // a failure.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t order = u_strCaseCompare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                                           reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()),
                                           U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return a.compare(b, Qt::CaseInsensitive) == 0;
    return order == 0;
}

// Only for words that take a plain "s": 1 gives "1 mention", 0 gives "0 mentions".
QString plural(int count, const char *word)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(word) + (count == 1 ? QString() : QStringLiteral("s"));
}

// QString::left counts UTF-16 units, not characters, so the cut position comes from the boundary
// list. With a count of 400 the cut is at boundaries[400]; a list of 401 entries or fewer returns
// the text whole, which also keeps that index in range.
QString firstCharacters(const QString &text, int count)
{
    const QList<qsizetype> boundaries = Text::characterBoundaries(text);
    if (boundaries.size() <= count + 1)
        return text;
    return text.left(boundaries[count]);
}

} // namespace

// The order of the checks decides which error is reported: sharing switched off, then an unmatched
// pond, then a database that will not open, and last an unknown tool name.
QCoro::Task<QString> MCPServer::callTool(QString name, Json::Value arguments)
{
    const std::vector<PondInfo> shared = m_directory.sharedPonds();
    // An empty list of shared ponds does not tell whether sharing is off or merely no pond is
    // shared, so the policy itself is asked. The second case goes on, and listPonds has its own
    // sentence for it.
    if (m_directory.policy().access == MCPPolicy::Access::none)
        throw ToolError(switchedOff);
    // Answered before a pond is chosen, because this tool covers all the shared ponds and needs no
    // "pond" argument.
    if (name == QLatin1String("list_ponds"))
        co_return listPonds(shared);

    const QString wanted = Text::trimmedSpacesAndTabs(stringArgument(arguments, "pond").value_or(QString()));
    std::optional<PondInfo> pond;
    for (const PondInfo &candidate : shared) {
        // Names need not be unique: the first match in the order of the shared list wins.
        if (equalIgnoringCase(candidate.name, wanted)) {
            pond = candidate;
            break;
        }
    }
    // The pond may be left out when just one is shared. A name that was given but does not match
    // still fails, so a request for one pond is never answered from another.
    if (!pond && shared.size() == 1 && wanted.isEmpty())
        pond = shared.front();
    // The search ran over shared ponds only, so a pond that exists but is not shared gets the same
    // sentence as one that does not exist, and its name is not listed.
    if (!pond) {
        QStringList names;
        for (const PondInfo &candidate : shared)
            names.append(candidate.name);
        throw ToolError(QStringLiteral("No pond called \"") + wanted + QStringLiteral("\". Ponds: ") +
                        names.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }

    // Opened only for a pond taken from the shared list; this is what keeps the other databases
    // out of reach, as openStore itself does not look at the policy.
    std::shared_ptr<PondStore> store = m_directory.openStore(pond->id);
    if (name == QLatin1String("search_pond")) {
        QString text = co_await searchPond(*pond, store, std::move(arguments));
        co_return text;
    }
    if (name == QLatin1String("find_entities"))
        co_return findEntities(*pond, *store, arguments);
    if (name == QLatin1String("entity_details"))
        co_return entityDetails(*pond, *store, arguments);
    if (name == QLatin1String("timeline"))
        co_return timeline(*pond, *store, arguments);
    throw ToolError(QStringLiteral("Unknown tool ") + name);
}

QString MCPServer::listPonds(const std::vector<PondInfo> &ponds) const
{
    if (ponds.empty())
        return QStringLiteral("No ponds are shared with AI tools yet.");
    QStringList lines;
    for (const PondInfo &pond : ponds) {
        int documents = 0;
        int entities = 0;
        // Each pond is opened in its own try, so one that fails does not cost the others their
        // lines.
        try {
            std::shared_ptr<PondStore> store = m_directory.openStore(pond.id);
            documents = store->documentCount();
            entities = store->entityCount();
        } catch (const PondStore::OpenError &error) {
            // Busy, damaged or newer: said so, never counted as an empty pond.
            lines.append(QStringLiteral("- ") + pond.name + QStringLiteral(" (") + pond.templateName +
                         QStringLiteral("): ") + error.description());
            continue;
        } catch (const std::exception &) {
            // A pond whose database is not there yet is still listed, with no counts.
        }
        // Reached after a failure other than OpenError too, with the counts that had been read by
        // then, or 0.
        lines.append(QStringLiteral("- ") + pond.name + QStringLiteral(": ") + Text::counted(documents, u"document", u"documents") +
                     QStringLiteral(", ") + Text::counted(entities, u"entity", u"entities") + QStringLiteral(" (") +
                     pond.templateName + QLatin1Char(')'));
    }
    return lines.join(QLatin1Char('\n'));
}

// The pond, the store and the arguments are taken by value because this coroutine can suspend
// while the query is embedded. Copies in its own frame stay valid whatever happens to the caller's
// variables, and the shared pointer keeps the store open.
QCoro::Task<QString> MCPServer::searchPond(PondInfo pond, std::shared_ptr<PondStore> store, Json::Value arguments)
{
    const QString query = stringArgument(arguments, "query").value_or(QString());
    // Clamped as a 64-bit number before it is narrowed, so a huge value cannot wrap: 100 gives 25,
    // 0 gives 1, and a missing or fractional limit gives 8.
    const int limit = int(std::clamp<qint64>(wholeNumberArgument(arguments, "limit").value_or(8), 1, 25));

    // The query is embedded only by the model whose vectors the pond holds; otherwise, or when the
    // embedder fails, the search uses full text only.
    std::optional<std::vector<float>> vector;
    if (m_embedder) {
        std::optional<QString> stored;
        try {
            stored = store->metaValue(QStringLiteral("embedder"));
        } catch (const std::exception &) {
        }
        // Vectors from different models cannot be compared, so the name stored in the pond
        // decides, and an embedder that does not serve it is not asked.
        if (stored && m_embedder->serves(*stored)) {
            try {
                // A copy goes to the embedder, since the query is needed again for the search and
                // for the "nothing matches" sentence.
                std::vector<QString> texts{query};
                std::vector<std::vector<float>> vectors = co_await m_embedder->embedWith(*stored, std::move(texts));
                if (!vectors.empty())
                    vector = std::move(vectors.front());
            } catch (const std::exception &) {
            }
        }
    }

    const std::vector<SearchHit> hits = store->hybridSearch(query, vector, limit);
    if (hits.empty())
        co_return QStringLiteral("Nothing in ") + pond.name + QStringLiteral(" matches \"") + query + QStringLiteral("\".");
    QStringList blocks;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const SearchHit &hit = hits[i];
        // Hits are numbered from 1, so the first block starts like "[1] Report, page 3 (path)",
        // with the passage on the next line.
        QString block = QStringLiteral("[") + QString::number(i + 1) + QStringLiteral("] ") + hit.title;
        if (hit.page)
            block += QStringLiteral(", page ") + QString::number(*hit.page);
        block += QStringLiteral(" (") + hit.path + QStringLiteral(")\n") + hit.text;
        blocks.append(block);
    }
    co_return blocks.join(QStringLiteral("\n\n"));
}

QString MCPServer::findEntities(const PondInfo &pond, PondStore &store, const Json::Value &arguments) const
{
    // The kind stays optional, so the store can tell "not given" from an empty text; a missing
    // name becomes an empty fragment.
    const std::optional<QString> kind = stringArgument(arguments, "kind");
    const QString fragment = stringArgument(arguments, "name").value_or(QString());
    const std::vector<GraphEntity> entities = store.entities(kind, fragment, 100);
    // No match is an ordinary answer here, whereas entityDetails throws, as it has nothing to
    // describe without an entity.
    if (entities.empty())
        return QStringLiteral("No matching entities in ") + pond.name + QLatin1Char('.');
    QStringList lines;
    for (const GraphEntity &entity : entities) {
        QString line = QStringLiteral("- ") + entity.name + QStringLiteral(" (") + entity.type + QStringLiteral(", ") +
                       plural(entity.mentionCount, "mention") + QLatin1Char(')');
        if (!entity.aliases.isEmpty())
            line += QStringLiteral(", also ") + entity.aliases.join(QStringLiteral(", "));
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString MCPServer::entityDetails(const PondInfo &pond, PondStore &store, const Json::Value &arguments) const
{
    const QString name = stringArgument(arguments, "name").value_or(QString());
    const std::vector<GraphEntity> candidates = store.entities(std::nullopt, name, 20);
    if (candidates.empty())
        throw ToolError(pond.name + QStringLiteral(" doesn't mention \"") + name + QStringLiteral("\"."));
    // The store's first candidate is only the fallback. If a request for "Ann" brings "Annabel"
    // and then "Ann", the loop passes over the first and settles on the second, because a name or
    // alias equal to the whole text wins. The pointer refers into the candidates vector, which
    // must stay unchanged until the end of the method.
    const GraphEntity *entity = &candidates.front();
    for (const GraphEntity &candidate : candidates) {
        const bool named = equalIgnoringCase(candidate.name, name) ||
                           std::any_of(candidate.aliases.begin(), candidate.aliases.end(),
                                       [&name](const QString &alias) { return equalIgnoringCase(alias, name); });
        if (named) {
            entity = &candidate;
            break;
        }
    }

    QStringList lines;
    lines.append(entity->name + QStringLiteral(" (") + entity->type + QStringLiteral("), mentioned in ") +
                 plural(entity->mentionCount, "passage") + QLatin1Char('.'));
    if (!entity->aliases.isEmpty())
        lines.append(QStringLiteral("Also written: ") + entity->aliases.join(QStringLiteral(", ")) + QLatin1Char('.'));

    const std::vector<Neighbour> neighbours = store.neighbourhood(entity->id, 20);
    if (!neighbours.empty()) {
        // The line break at the start adds to the one from the join, which leaves a blank line
        // above the heading.
        lines.append(QStringLiteral("\nConnections:"));
        for (const Neighbour &neighbour : neighbours) {
            const QString other = neighbour.entity.name + QStringLiteral(" (") + neighbour.entity.type + QLatin1Char(')');
            // An edge without a type is a plain co-occurrence and shows its weight. A typed edge
            // has a direction: with type "owns", an edge that starts at this entity reads "owns →
            // Boat (thing)", and one that ends here reads "Anna (person) → owns → this".
            if (!neighbour.edge.type)
                lines.append(QStringLiteral("- mentioned with ") + other + QStringLiteral(", ") +
                             QString::number(neighbour.edge.weight) + QStringLiteral("\u00D7"));
            else if (neighbour.edge.source == entity->id)
                lines.append(QStringLiteral("- ") + *neighbour.edge.type + QStringLiteral(" \u2192 ") + other);
            else
                lines.append(QStringLiteral("- ") + other + QStringLiteral(" \u2192 ") + *neighbour.edge.type +
                             QStringLiteral(" \u2192 this"));
        }
    }

    lines.append(QStringLiteral("\nMentioned in:"));
    for (const Mention &mention : store.mentions(entity->id, 10)) {
        QString line = QStringLiteral("- ") + mention.title;
        if (mention.page)
            line += QStringLiteral(", page ") + QString::number(*mention.page);
        // Each passage is cut to 400 characters, so ten mentions cannot swell the reply without
        // bound.
        line += QStringLiteral(": ") + firstCharacters(mention.text, 400);
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString MCPServer::timeline(const PondInfo &pond, PondStore &store, const Json::Value &arguments) const
{
    // Days compare as texts, by code point; a bound need not be a whole day ("2024" keeps every day
    // of 2024 on). The range is applied in the store before the cap of 500, so that a pond with many
    // earlier dates still answers for a later period.
    const std::optional<QString> from = stringArgument(arguments, "from");
    const std::optional<QString> to = stringArgument(arguments, "to");
    // A bound shaped like a day or a month that names none (2025-13-45) would quietly answer for
    // a period nobody asked about.
    for (const auto &[name, bound] : {std::pair{"from", from}, std::pair{"to", to}}) {
        // A bound that was not given skips the check and leaves that side of the range open.
        if (bound && !possibleBound(*bound))
            throw ToolError(QStringLiteral("\"") + *bound + QStringLiteral("\" isn't a day: give \"") +
                            QLatin1String(name) + QStringLiteral("\" as YYYY-MM-DD."));
    }

    QStringList lines;
    for (const TimelineEvent &event : store.timeline(500, from, to)) {
        QString line = QStringLiteral("- ") + event.day + QStringLiteral(" (") + event.label + QStringLiteral("): ") +
                       event.title;
        // Names at most five companions: an event with seven shows the first five, and mid gives
        // the whole list when there are fewer.
        if (!event.with.isEmpty())
            line += QStringLiteral(", with ") + event.with.mid(0, 5).join(QStringLiteral(", "));
        lines.append(line);
        // Each event adds one line, so the reply ends after 200 events even when the store gave up
        // to 500.
        if (lines.size() == 200)
            break;
    }
    if (lines.isEmpty())
        return QStringLiteral("No dates in ") + pond.name + QStringLiteral(" for that period.");
    return lines.join(QLatin1Char('\n'));
}
