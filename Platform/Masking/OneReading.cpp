#include "Platform/Masking/OneReading.h"

#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/PersonPositions.h"
#include "Platform/Masking/RecordReaders.h"

#include <QSet>

#include <algorithm>

namespace NameMasking {

namespace {

// Whether a handle is made of masked names: one of its parts, or its letters run together from
// two of them or from one and an initial ("tavishquarrie", "tquarrie", "tavishq").
bool handleOfNames(const Handle &h, const QSet<QString> &names, const QSet<QString> &wordNames)
{
    auto masked = [&](const QString &part) { return part.size() >= 2 && (names.contains(part) || wordNames.contains(part)); };
    if (std::any_of(h.parts.begin(), h.parts.end(), [&](const QString &part) { return part.size() >= 3 && masked(part); }))
        return true;
    const QString &l = h.letters;
    for (qsizetype cut = 1; cut < l.size(); ++cut) {
        const QString head = l.first(cut), tail = l.sliced(cut);
        const bool headName = masked(head) && head.size() >= 3, tailName = masked(tail) && tail.size() >= 3;
        if ((headName && (tailName || tail.size() == 1)) || (tailName && head.size() == 1))
            return true;
    }
    return false;
}

} // namespace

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
    // A small word where a person stands, or before a verb of saying ("juniper agreed").
    auto personPlace = [&](qsizetype k) {
        return smallPersonPosition(text, k, true)
               || (k + 1 < u.size() && text.gapBefore(k + 1) == Gap::space && words.personVerb(u[k + 1].lower, true));
    };
    // The names that are words the text uses as words: small, where no person stands.
    QSet<QString> usedAsWords;
    for (qsizetype k = 0; k < u.size(); ++k)
        if (u[k].shape == Shape::small && wordNames.contains(u[k].lower) && !personPlace(k))
            usedAsWords.insert(u[k].lower);
    for (qsizetype k = 0; k < u.size(); ++k) {
        if (masked.contains(k))
            continue;
        const Unit &x = u[k];
        bool hit = names.contains(x.lower);
        if (!hit && x.lower.contains(u'-')) {
            const QStringList parts = x.lower.split(u'-', Qt::SkipEmptyParts);
            hit = std::any_of(parts.begin(), parts.end(), [&](const QString &p) { return names.contains(p); });
        }
        // A name that is also a word: where it stands as a name only; at a sentence's start where
        // the text never writes it small, or small where a person stands ("ask juniper about it").
        if (!hit && wordNames.contains(x.lower)) {
            const Shape shape = letterShape(x);
            hit = shape == Shape::capitals || (shape == Shape::capitalised && !x.sentenceInitial)
                  || (shape == Shape::capitalised && !words.function(x.lower) && !usedAsWords.contains(x.lower))
                  || (x.start > 0 && text.text()[x.start - 1] == u'@')
                  || (x.shape == Shape::small && !words.function(x.lower) && personPlace(k));
        }
        if (hit)
            found.append({x.start, x.end});
    }
    // A handle made of a masked name is masked whole: "@juniper.quennell", "@juniperq".
    if (!text.text().contains(u'@'))
        return found;
    QList<Range> whole;
    for (const Handle &h : handles(text.text()))
        if (handleOfNames(h, names, wordNames))
            whole.append(h.range);
    if (whole.isEmpty())
        return found;
    // The words inside a handle masked whole go with it; both lists are in text order.
    QList<Range> out;
    qsizetype h = 0;
    for (const Range &r : found) {
        while (h < whole.size() && whole[h].end <= r.start)
            out.append(whole[h++]);
        if (h < whole.size() && whole[h].start <= r.start && r.end <= whole[h].end)
            continue;
        out.append(r);
    }
    while (h < whole.size())
        out.append(whole[h++]);
    return out;
}

} // namespace NameMasking
