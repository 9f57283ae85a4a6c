#include "Platform/PersonNames.h"

#include "Platform/PlainSpelling.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace PersonNames {

// Written by the build (make-lexicon.mjs): lines of a kind letter and a lower-cased name.
extern const char *const lexiconChunks[];
extern const std::size_t lexiconChunkCount;

namespace {

enum Kind : unsigned char { givenKind = 1, surnameKind = 2 };

const QHash<QString, unsigned char> &lexicon()
{
    static const QHash<QString, unsigned char> table = [] {
        QHash<QString, unsigned char> names;
        names.reserve(80'000);
        for (std::size_t c = 0; c < lexiconChunkCount; ++c) {
            const char *line = lexiconChunks[c];
            while (*line) {
                const char *end = std::strchr(line, '\n');
                if (!end)
                    end = line + std::strlen(line);
                if (end - line > 1) {
                    const char kind = line[0];
                    const unsigned char bits = kind == 'g' ? givenKind : kind == 'b' ? givenKind | surnameKind : surnameKind;
                    names[QString::fromUtf8(line + 1, end - line - 1)] |= bits;
                }
                line = *end ? end + 1 : end;
            }
        }
        return names;
    }();
    return table;
}

unsigned char kindOf(QStringView lowerWord)
{
    const QHash<QString, unsigned char> &names = lexicon();
    const QString word = lowerWord.toString();
    if (const auto it = names.constFind(word); it != names.constEnd())
        return it.value();
    // The lexicon holds every accented name in its plain spelling too ("jurgen" finds "jürgen");
    // an accented spelling of a name that the lists write plain ("zoë" of "zoe") is found by its
    // plain spelling.
    if (std::all_of(word.begin(), word.end(), [](QChar ch) { return ch.unicode() < 0x80; }))
        return 0;
    const QString plain = plainSpelling(word);
    if (plain == word)
        return 0;
    const auto it = names.constFind(plain);
    return it == names.constEnd() ? 0 : it.value();
}

} // namespace

bool given(QStringView lowerWord) { return kindOf(lowerWord) & givenKind; }
bool surname(QStringView lowerWord) { return kindOf(lowerWord) & surnameKind; }
bool known(QStringView lowerWord) { return kindOf(lowerWord) != 0; }

} // namespace PersonNames
