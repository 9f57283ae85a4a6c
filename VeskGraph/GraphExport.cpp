// The graph exports: the snapshot, the file-name and field rules, and the CSV, JSON and GraphML
// writers. The Markdown vault lives in VaultExport.cpp.

#include "VeskGraph/GraphExport.h"

#include "Base/Files.h"
#include "Base/Text.h"
#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondStore.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

using Db::Connection;
using Db::Statement;

// ---- PondExport --------------------------------------------------------------------------------

const std::vector<PondExport> &PondExport::allCases()
{
    static const std::vector<PondExport> cases{obsidian, csv, json, graphml};
    return cases;
}

std::optional<PondExport> PondExport::fromRawValue(const QString &raw)
{
    for (const PondExport &format : allCases()) {
        if (format.rawValue() == raw)
            return format;
    }
    return std::nullopt;
}

QString PondExport::rawValue() const
{
    switch (m_case) {
    case obsidian: return QStringLiteral("obsidian");
    case csv: return QStringLiteral("csv");
    case json: return QStringLiteral("json");
    case graphml: return QStringLiteral("graphml");
    }
    return {};
}

QString PondExport::title() const
{
    switch (m_case) {
    case obsidian: return QStringLiteral("Obsidian Vault (Markdown)");
    case csv: return QStringLiteral("Spreadsheets (CSV)");
    case json: return QStringLiteral("JSON");
    case graphml: return QStringLiteral("GraphML (Gephi, yEd, Neo4j)");
    }
    return {};
}

QString PondExport::folderIn(const QString &chosen, const QString &pondName) const
{
    return GraphExport::pathInside(chosen, GraphExport::safeFileName(pondName) + QStringLiteral(" (") + rawValue() +
                                               QLatin1Char(')'));
}

size_t qHash(const PondExport &format, size_t seed) noexcept
{
    return qHash(format.rawValue(), seed);
}

namespace GraphExport {

// ---- Names, fields, escapes ---------------------------------------------------------------------

QString safeFileName(const QString &text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|[]#^\n\r");
    QString replaced = text;
    for (QChar &c : replaced) {
        if (forbidden.contains(c))
            c = QLatin1Char(' ');
    }
    QString name = replaced.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (name.isEmpty())
        return QStringLiteral("Untitled");

    // Cut at a character boundary: at most 120 characters, and short enough in UTF-8 that the
    // name with a counter and an extension still fits the file system's 255 bytes.
    const QList<qsizetype> boundaries = Text::characterBoundaries(name);
    qsizetype characters = std::min<qsizetype>(boundaries.size() - 1, maximumNameCharacters);
    while (characters > 0 && QStringView(name).left(boundaries[characters]).toUtf8().size() > maximumNameBytes)
        --characters;
    name.truncate(boundaries[characters]);

    // "." and ".." name the folder itself and its parent; any name made only of dots is refused.
    if (name.isEmpty() || std::all_of(name.begin(), name.end(), [](QChar c) { return c == QLatin1Char('.'); }))
        return QStringLiteral("Untitled");
    return name;
}

QString csvField(const QString &text)
{
    const bool quoted = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    if (!quoted)
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString csvLine(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &field : fields)
        out.push_back(csvField(field));
    return out.join(QLatin1Char(',')) + QLatin1Char('\n');
}

static bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

QString xmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || !allowedInXml(c.unicode()))
            continue;
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString yamlQuoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default:
            // Other control characters may not stand in a YAML scalar as they are.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString longDate(const QDate &date, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    std::unique_ptr<icu::DateFormat> format;
    if (U_SUCCESS(status))
        format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, icuLocale));
    if (!format)
        return locale.toString(date, QLocale::LongFormat);
    // Noon in UTC, formatted in UTC, is the given day in every zone.
    format->setTimeZone(*icu::TimeZone::getGMT());
    const UDate when = UDate(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString out;
    format->format(when, out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString pathInside(const QString &folder, const QString &relative)
{
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    const QString path = QDir::cleanPath(prefix + relative);
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        throw ExportError(QStringLiteral("The vesk will not write %1 outside the export folder.").arg(relative));
    return path;
}

// ---- Writing ------------------------------------------------------------------------------------

void writeFile(const QString &folder, const QString &relative, const QString &text, std::vector<QUrl> &written)
{
    const QString path = pathInside(folder, relative);
    Files::writeAtomically(path, text.toUtf8());
    written.push_back(QUrl::fromLocalFile(path));
}

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

std::vector<QUrl> writeCsv(const GraphSnapshot &snapshot, const EntityIndex &index, const QString &folder)
{
    std::vector<QUrl> written;

    QString entities = QStringLiteral("id,type,name,aliases,mentions\n");
    for (const GraphEntity &entity : snapshot.entities) {
        entities += csvLine({QString::number(entity.id), entity.type, entity.name, entity.aliases.join(QStringLiteral("; ")),
                             QString::number(entity.mentionCount)});
    }
    writeFile(folder, entitiesFileName, entities, written);

    QString relations = QStringLiteral("source,relation,target,document\n");
    for (const GraphSnapshot::Relation &relation : snapshot.relations) {
        relations += csvLine({index.value(relation.source).name, relation.type, index.value(relation.target).name,
                              relation.document.value_or(QString())});
    }
    writeFile(folder, QStringLiteral("relations.csv"), relations, written);

    QString documents = QStringLiteral("title,path,summary\n");
    for (const PondDocument &document : snapshot.documents)
        documents += csvLine({document.title, document.path, document.summary.value_or(QString())});
    writeFile(folder, QStringLiteral("documents.csv"), documents, written);

    return written;
}

std::vector<QUrl> writeJson(const GraphSnapshot &snapshot, const QString &pondName, const QString &folder)
{
    // nlohmann::json keeps object members in a std::map: sorted by key.
    using Sorted = nlohmann::json;
    Sorted entities = Sorted::array();
    for (const GraphEntity &entity : snapshot.entities) {
        Sorted aliases = Sorted::array();
        for (const QString &alias : entity.aliases)
            aliases.push_back(utf8(alias));
        entities.push_back({{"id", entity.id},
                            {"type", utf8(entity.type)},
                            {"name", utf8(entity.name)},
                            {"aliases", std::move(aliases)},
                            {"mentions", entity.mentionCount}});
    }
    Sorted relations = Sorted::array();
    for (const GraphSnapshot::Relation &relation : snapshot.relations) {
        relations.push_back({{"source", relation.source},
                             {"target", relation.target},
                             {"type", utf8(relation.type)},
                             {"document", relation.document ? Sorted(utf8(*relation.document)) : Sorted(nullptr)}});
    }
    Sorted documents = Sorted::array();
    for (const PondDocument &document : snapshot.documents) {
        documents.push_back({{"id", document.id ? Sorted(*document.id) : Sorted(nullptr)},
                             {"title", utf8(document.title)},
                             {"path", utf8(document.path)},
                             {"summary", document.summary ? Sorted(utf8(*document.summary)) : Sorted(nullptr)}});
    }
    Sorted mentions = Sorted::array();
    for (const GraphSnapshot::Link &link : snapshot.links)
        mentions.push_back({{"entity", link.entity}, {"document", link.document}});

    Sorted root = Sorted::object();
    root["pond"] = utf8(pondName);
    root["entities"] = std::move(entities);
    root["relations"] = std::move(relations);
    root["documents"] = std::move(documents);
    root["mentions"] = std::move(mentions);

    QByteArray bytes = QByteArray::fromStdString(root.dump(2, ' ', false, Sorted::error_handler_t::replace));
    // A "/" can only stand inside a JSON string, so every one of them is escaped as the
    // exchange format of other tools expects.
    bytes.replace('/', "\\/");
    bytes += '\n';

    std::vector<QUrl> written;
    writeFile(folder, safeFileName(pondName) + QStringLiteral(".json"), QString::fromUtf8(bytes), written);
    return written;
}

std::vector<QUrl> writeGraphml(const GraphSnapshot &snapshot, const QString &pondName, const QString &folder)
{
    static const QString header = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
        "  <key id=\"name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
        "  <key id=\"type\" for=\"node\" attr.name=\"type\" attr.type=\"string\"/>\n"
        "  <key id=\"mentions\" for=\"node\" attr.name=\"mentions\" attr.type=\"int\"/>\n"
        "  <key id=\"relation\" for=\"edge\" attr.name=\"relation\" attr.type=\"string\"/>\n");
    QString text;
    text.reserve(header.size() + 256);
    text += header;
    text += QStringLiteral("  <graph id=\"%1\" edgedefault=\"directed\">\n").arg(xmlEscaped(pondName));
    for (const GraphEntity &entity : snapshot.entities) {
        text += QStringLiteral("    <node id=\"n") + QString::number(entity.id) + QStringLiteral("\"><data key=\"name\">") +
                xmlEscaped(entity.name) + QStringLiteral("</data><data key=\"type\">") + xmlEscaped(entity.type) +
                QStringLiteral("</data><data key=\"mentions\">") + QString::number(entity.mentionCount) +
                QStringLiteral("</data></node>\n");
    }
    qsizetype position = 0;
    for (const GraphSnapshot::Relation &relation : snapshot.relations) {
        text += QStringLiteral("    <edge id=\"e") + QString::number(position++) + QStringLiteral("\" source=\"n") +
                QString::number(relation.source) + QStringLiteral("\" target=\"n") + QString::number(relation.target) +
                QStringLiteral("\"><data key=\"relation\">") + xmlEscaped(relation.type) +
                QStringLiteral("</data></edge>\n");
    }
    text += QStringLiteral("  </graph>\n</graphml>\n");

    std::vector<QUrl> written;
    writeFile(folder, safeFileName(pondName) + QStringLiteral(".graphml"), text, written);
    return written;
}

} // namespace GraphExport

// ---- The store's side ---------------------------------------------------------------------------

GraphSnapshot PondStore::graphSnapshot()
{
    GraphSnapshot snapshot;
    snapshot.entities = db->read([](Connection &db) {
        return GraphRows::fetchEntities(db, std::nullopt, QString(), GraphExport::maximumEntities);
    });
    db->read([&snapshot](Connection &db) {
        Statement relations = db.prepare("SELECT DISTINCT r.source_id, r.target_id, r.type, d.title FROM relations r\n"
                                         "LEFT JOIN chunks c ON c.id = r.chunk_id LEFT JOIN documents d ON d.id = c.document_id\n"
                                         "ORDER BY r.source_id, r.type");
        while (relations.step()) {
            snapshot.relations.push_back({relations.value<qint64>("source_id"), relations.value<qint64>("target_id"),
                                          relations.value<QString>("type"),
                                          relations.value<std::optional<QString>>("title")});
        }
        Statement documents = db.prepare("SELECT * FROM documents ORDER BY title");
        while (documents.step())
            snapshot.documents.push_back(GraphRows::document(documents));
        Statement links = db.prepare("SELECT DISTINCT m.entity_id, c.document_id FROM mentions m JOIN chunks c ON c.id = m.chunk_id\n"
                                     "ORDER BY m.entity_id, c.document_id");
        while (links.step())
            snapshot.links.push_back({links.value<qint64>("entity_id"), links.value<qint64>("document_id")});
    });
    return snapshot;
}

std::vector<QUrl> PondStore::exportGraph(PondExport format, const QString &pondName, const QString &folder)
{
    const GraphSnapshot snapshot = graphSnapshot();
    if (!QDir().mkpath(folder))
        throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(folder));
    GraphExport::EntityIndex index;
    index.reserve(qsizetype(snapshot.entities.size()));
    for (const GraphEntity &entity : snapshot.entities)
        index.insert(entity.id, entity);

    switch (format) {
    case PondExport::obsidian:
        return GraphExport::writeVault(snapshot, index, pondName, folder, QDate::currentDate(), QLocale::system());
    case PondExport::csv: return GraphExport::writeCsv(snapshot, index, folder);
    case PondExport::json: return GraphExport::writeJson(snapshot, pondName, folder);
    case PondExport::graphml: return GraphExport::writeGraphml(snapshot, pondName, folder);
    }
    return {};
}
