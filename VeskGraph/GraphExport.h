#pragma once

// Writing a pond's knowledge graph out for other tools: the four formats, the snapshot every
// export is made from, the file-name rule and the CSV field rule.

#include "Base/Error.h"
#include "VeskGraph/GraphRecords.h"
#include "VeskGraph/PondDocument.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

class PondExport {
public:
    enum Case { obsidian, csv, json, graphml };

    constexpr PondExport(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    static const std::vector<PondExport> &allCases();
    // Exactly one of the four raw values, letter case included.
    static std::optional<PondExport> fromRawValue(const QString &raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

    // The export folder inside the folder the user chose: the pond's name, a blank and the raw
    // value in parentheses, made safe as a file name. Throws when it would leave `chosen`.
    QString folderIn(const QString &chosen, const QString &pondName) const;

private:
    Case m_case;
};

size_t qHash(const PondExport &format, size_t seed = 0) noexcept;

// The graph as one export sees it.
struct GraphSnapshot {
    struct Relation {
        qint64 source = 0;
        qint64 target = 0;
        QString type;                    // as stored, with its underscores
        std::optional<QString> document; // the title of the stating passage's document
        bool operator==(const Relation &) const = default;
    };
    struct Link {
        qint64 entity = 0;
        qint64 document = 0;
        bool operator==(const Link &) const = default;
    };

    std::vector<GraphEntity> entities;   // most mentioned first, then by name
    std::vector<Relation> relations;     // by source id, then type; distinct
    std::vector<PondDocument> documents; // by title, failed ones too
    std::vector<Link> links;             // distinct (entity, document) pairs, by entity then document
};

namespace GraphExport {

// An export that cannot be placed where it was asked to go.
class ExportError : public MessageError {
public:
    using MessageError::MessageError;
};

inline constexpr int maximumEntities = 1000000;

// The file-name form of a user text: the fifteen characters / \ : * ? " < > | [ ] # ^ LF CR
// become blanks, runs of blanks one blank, no blank at either end; an empty text or one made
// only of dots becomes "Untitled"; then the first 120 characters (as the user sees them), cut
// further at a character boundary when their UTF-8 form would be longer than maximumNameBytes.
QString safeFileName(const QString &text);
inline constexpr int maximumNameCharacters = 120;
inline constexpr int maximumNameBytes = 240;

// One CSV field: quoted, with quotes doubled, when it holds a comma, a double quote, a carriage
// return or a line feed.
QString csvField(const QString &text);
// Fields joined by "," and ended by a line feed.
QString csvLine(const QStringList &fields);

// Ampersand, less-than, greater-than and double quote as entities; characters XML 1.0 does not
// allow are left out.
QString xmlEscaped(const QString &text);

// A text as a YAML double-quoted scalar.
QString yamlQuoted(const QString &text);

// The date in the locale's long style without the weekday ("March 5, 2024" in American English).
QString longDate(const QDate &date, const QLocale &locale);

// `relative` under `folder`; throws ExportError when it would resolve outside the folder.
QString pathInside(const QString &folder, const QString &relative);

// Writes the text's UTF-8 bytes atomically to `relative` under `folder` (pathInside), creating
// its parent folders, and appends the file's URL to `written`.
void writeFile(const QString &folder, const QString &relative, const QString &text, std::vector<QUrl> &written);

// The note names of the pairs (id, name): safeFileName of the name, followed by " 2", " 3", …
// when its lower-cased form is already taken (by `taken` or an earlier pair).
QHash<qint64, QString> uniqueNoteNames(const std::vector<std::pair<qint64, QString>> &pairs, const QStringList &taken);

// The writers; each returns the written files' URLs in the order written.
using EntityIndex = QHash<qint64, GraphEntity>;
std::vector<QUrl> writeCsv(const GraphSnapshot &snapshot, const EntityIndex &index, const QString &folder);
std::vector<QUrl> writeJson(const GraphSnapshot &snapshot, const QString &pondName, const QString &folder);
std::vector<QUrl> writeGraphml(const GraphSnapshot &snapshot, const QString &pondName, const QString &folder);
std::vector<QUrl> writeVault(const GraphSnapshot &snapshot, const EntityIndex &index, const QString &pondName,
                             const QString &folder, const QDate &today, const QLocale &locale);

inline const QString entitiesFileName = QStringLiteral("entities.csv");
inline const QString documentNotesFolder = QStringLiteral("Documents");

} // namespace GraphExport
