#include "Platform/Masking/OneReading.h"

#include "Platform/Masking/NameWords.h"

#include <QSet>

#include <algorithm>

namespace NameMasking {

QList<Range> otherMentions(const MaskingText &text, const NameWords &words, const QList<Range> &people)
{
    const QList<Unit> &u = text.units();
    QSet<QString> names, wordNames;
    QSet<qsizetype> masked;
    // The people's ranges in order, to find the units inside them in one pass.
    QList<Range> sorted = people;
    std::sort(sorted.begin(), sorted.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    qsizetype r = 0;
    for (qsizetype k = 0; k < u.size(); ++k) {
        while (r < sorted.size() && sorted[r].end <= u[k].start)
            ++r;
        bool inside = false;
        for (qsizetype s = r; s < sorted.size() && sorted[s].start <= u[k].start; ++s)
            if (u[k].end <= sorted[s].end) {
                inside = true;
                break;
            }
        if (!inside)
            continue;
        masked.insert(k);
        const Unit &x = u[k];
        // A given name that is also a function word ("Will") is a name written so.
        const bool functionName = words.function(x.lower) && x.shape == Shape::capitalised && words.given(x.lower);
        if (functionName) {
            wordNames.insert(x.lower);
            continue;
        }
        if (x.text.size() < 2 || words.function(x.lower) || NameWords::title(x.lower) || NameWords::kin(x.lower)
            || NameWords::particle(x.text) || NameWords::calendar(x.lower) || NameWords::product(x.lower))
            continue;
        QStringList parts{x.lower};
        if (x.lower.contains(u'-'))
            parts += x.lower.split(u'-', Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            if (part.size() < 2 || words.function(part))
                continue;
            if (words.ordinary(part))
                wordNames.insert(part);
            else
                names.insert(part);
        }
    }
    QList<Range> found;
    if (names.isEmpty() && wordNames.isEmpty())
        return found;
    for (qsizetype k = 0; k < u.size(); ++k) {
        if (masked.contains(k))
            continue;
        const Unit &x = u[k];
        bool hit = names.contains(x.lower);
        if (!hit && x.lower.contains(u'-')) {
            const QStringList parts = x.lower.split(u'-', Qt::SkipEmptyParts);
            hit = std::any_of(parts.begin(), parts.end(), [&](const QString &p) { return names.contains(p); });
        }
        // A name that is also a word: where it stands as a name only.
        if (!hit && wordNames.contains(x.lower))
            hit = x.shape == Shape::capitals || (x.shape == Shape::capitalised && !x.sentenceInitial)
                  || (x.start > 0 && text.text()[x.start - 1] == u'@');
        if (hit)
            found.append({x.start, x.end});
    }
    return found;
}

} // namespace NameMasking
