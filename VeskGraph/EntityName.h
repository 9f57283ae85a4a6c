#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The rules by which the knowledge graph decides that names denote the same thing: the key an
// entity is stored under, the day a date names, and the likeness test behind merge proposals.
namespace EntityName {

// The title words left out at the start of a name: mr, mrs, ms, miss, dr, prof, sir, dame, the.
const QSet<QString> &titleWords();
// The company suffixes left out at the end of an organisation's name ("ltd", "inc", "gmbh", ...).
const QSet<QString> &companySuffixes();

// The stored key of a name of kind `type` (possibly empty): a "Date" gives its day; otherwise
// the folded words without leading titles (and, for an "Organization", without company suffixes).
QString normalize(const QString &name, const QString &type);

// The first date in the text as "yyyy-MM-dd", or nothing.
std::optional<QString> isoDay(const QString &text);

// Whether two normalised names of one kind should be proposed for merging.
bool likelySame(const QString &a, const QString &b, const QString &type);

// Jaro-Winkler similarity over user-perceived characters, from 0 to 1.
double jaroWinkler(const QString &a, const QString &b);

// Case, diacritic and width folding, independent of the locale.
QString fold(const QString &text);

} // namespace EntityName
