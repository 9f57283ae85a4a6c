#include "Platform/PlaceNames.h"

#include "Platform/PlainSpelling.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace PlaceNames {

// Written by the build (make-gazetteer.mjs): lines of a kind letter ("p" a place, "a" a place that
// is also a common name of people) and a place's key, sorted by the key's UTF-8 bytes.
extern const char *const gazetteerChunks[];
extern const std::size_t gazetteerChunkCount;

namespace {

// The keys point into the generated text, which stays in the program's read-only data: the table
// costs one view a name; each key's kind letter is the byte before it.
const std::vector<std::string_view> &gazetteer()
{
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> table;
        table.reserve(200'000);
        for (std::size_t c = 0; c < gazetteerChunkCount; ++c) {
            const char *line = gazetteerChunks[c];
            while (*line) {
                const char *end = std::strchr(line, '\n');
                if (!end)
                    end = line + std::strlen(line);
                if (end - line > 1)
                    table.emplace_back(line + 1, std::size_t(end - line - 1));
                line = *end ? end + 1 : end;
            }
        }
        return table;
    }();
    return keys;
}

// The key a name is looked up by, as make-gazetteer.mjs writes it: the plain spelling, with every
// run of spaces and dashes as one space, typographic apostrophes as "'", and no space at either end.
QByteArray keyOf(QStringView name)
{
    const QString plain = plainSpelling(name);
    QString key;
    key.reserve(plain.size());
    bool gap = false;
    for (const QChar ch : plain) {
        const char16_t c = ch.unicode();
        if (ch.isSpace() || c == u'-' || (c >= 0x2010 && c <= 0x2015)) {
            gap = !key.isEmpty();
            continue;
        }
        if (gap)
            key += u' ';
        gap = false;
        key += (c == 0x2019 || c == 0x02BC) ? QChar(u'\'') : ch;
    }
    return key.toUtf8();
}

// The kind letter of the name's entry, or 0.
char kindOf(QStringView name)
{
    const QByteArray key = keyOf(name);
    if (key.isEmpty())
        return 0;
    const std::vector<std::string_view> &keys = gazetteer();
    const std::string_view wanted(key.constData(), std::size_t(key.size()));
    const auto it = std::lower_bound(keys.begin(), keys.end(), wanted);
    return it != keys.end() && *it == wanted ? it->data()[-1] : 0;
}

} // namespace

bool contains(QStringView name) { return kindOf(name) == 'p'; }
bool containsAny(QStringView name) { return kindOf(name) != 0; }

} // namespace PlaceNames
