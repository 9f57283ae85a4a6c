#include "Platform/Masking/PersonPositions.h"

#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/RecordReaders.h"
#include "Platform/PlaceNames.h"

#include <algorithm>

namespace NameMasking {

namespace {

bool hasVowel(const QString &lower)
{
    return std::any_of(lower.begin(), lower.end(), [](QChar c) { return QStringLiteral("aeiouyàáâäåèéêëìíîïòóôöùúûü").contains(c); });
}

// Family names of Korea, China and Vietnam, which come first in a name written in their order.
const QSet<QString> &familyNamesFirst()
{
    static const QSet<QString> set = utf8Set({
        "kim", "lee", "yi", "park", "pak", "choi", "choe", "jung", "jeong", "chung", "kang", "cho", "jo", "yoon", "yun",
        "jang", "chang", "lim", "im", "han", "oh", "seo", "suh", "shin", "sin", "kwon", "hwang", "ahn", "an", "song",
        "yoo", "yu", "ryu", "hong", "jeon", "jun", "chun", "ko", "go", "moon", "mun", "yang", "son", "bae", "baek",
        "paik", "heo", "hur", "nam", "shim", "sim", "noh", "roh", "ha", "kwak", "sung", "seong", "cha", "joo", "ju",
        "woo", "koo", "gu", "min", "na", "jin", "ji", "um", "eom", "chae", "won", "bang", "gong", "hyun", "ham", "byun",
        "yeom", "yeo", "chu", "do", "so", "seok", "sun", "ma", "gil", "pyo", "wang", "ban", "ok", "yook", "maeng", "je",
        "mo", "tak", "li", "zhang", "liu", "chen", "huang", "zhao", "wu", "zhou", "xu", "zhu", "hu", "guo", "he", "lin",
        "gao", "luo", "zheng", "liang", "xie", "tang", "deng", "feng", "cao", "peng", "zeng", "xiao", "tian", "dong",
        "pan", "yuan", "cai", "jiang", "du", "ye", "cheng", "wei", "su", "lu", "ding", "ren", "shen", "yao", "zhong",
        "tan", "lam", "wong", "chan", "cheung", "leung", "ho", "ng", "chow", "tsang", "lau", "kwok", "yip", "fung",
        "nguyen", "tran", "le", "pham", "hoang", "huynh", "phan", "vu", "vo", "dang", "bui", "ngo", "duong", "ly",
        "trinh", "dinh", "mai", "truong", "lai", "luong", "quach", "thai", "thi",
    });
    return set;
}

// A romanised given name of two syllables joined by a hyphen: "Tae-gyun", "Gyeol-Hee", "Ha-ram".
bool syllabicGiven(const Unit &x)
{
    const qsizetype hyphen = x.text.indexOf(u'-');
    if (hyphen < 1 || x.text.count(u'-') != 1 || letterShape(x) != Shape::capitalised)
        return false;
    const QString first = x.lower.first(hyphen), second = x.lower.sliced(hyphen + 1);
    // A syllable of Korean or Chinese romanised: consonants, vowels, and a final "n", "ng", "m",
    // "l", "k", "p" or "t" ("gyeol", "seul", "xiao", "ming"); not "for" or "ever".
    auto syllable = [](const QString &part) {
        auto vowel = [](QChar c) { return QStringLiteral("aeiouy").contains(c); };
        if (part.isEmpty() || part.size() > 6 || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
            return false;
        qsizetype i = 0;
        while (i < part.size() && i < 3 && (!vowel(part[i]) || (part[i] == u'y' && i + 1 < part.size() && vowel(part[i + 1]))))
            ++i;
        const qsizetype vowels = i;
        while (i < part.size() && vowel(part[i]))
            ++i;
        if (i == vowels || i - vowels > 3)
            return false;
        const QStringView final = QStringView(part).sliced(i);
        return final.isEmpty() || final == u"n" || final == u"ng" || final == u"m" || final == u"l" || final == u"k"
               || final == u"p" || final == u"t";
    };
    return syllable(first) && syllable(second) && first.size() + second.size() <= 9;
}

bool cellEnd(QStringView gap)
{
    return gap.contains(u'\t') || gap.contains(u"  ") || gap.contains(u',') || gap.contains(u';') || gap.contains(u'|')
           || gap.contains(u'(') || gap.contains(u'\u2013') || gap.trimmed() == u"-";
}

class Positions {
public:
    Positions(const MaskingText &text, const NameWords &words)
        : t(text)
        , w(words)
        , u(text.units())
    {
    }

    QList<Range> read()
    {
        surnamesFirst();
        familyNamesFirstWithHyphenatedGiven();
        lexiconHandles();
        smallGivenNames();
        return found;
    }

private:
    const MaskingText &t;
    const NameWords &w;
    const QList<Unit> &u;
    QList<Range> found;

    void add(qsizetype k) { found.append({u[k].start, u[k].end}); }

    // Whether nothing but the line's end, a cell's border or a comma follows the unit.
    bool endsCell(qsizetype k) const
    {
        return k + 1 >= u.size() || u[k + 1].line != u[k].line || cellEnd(t.between(k + 1));
    }
    // Whether the unit opens its line, a cell or an item ("1. ", "- ").
    bool opensCell(qsizetype k) const
    {
        if (k == 0 || u[k - 1].line != u[k].line)
            return true;
        const QStringView gap = t.between(k);
        return cellEnd(gap) || (u[k - 1].shape == Shape::other && gap.trimmed() == u".") || gap.contains(u':');
    }

    // Words that head a part of a document before a letter: "SECTION A", "Plan B".
    static bool heading(const QString &lower)
    {
        static const QSet<QString> set = utf8Set({"section", "appendix", "annex", "phase", "type", "grade", "group",
                                                  "plan", "class", "block", "zone", "level", "part", "unit", "room",
                                                  "vitamin", "hepatitis", "category", "option", "team", "floor", "wing",
                                                  "gate", "terminal", "platform", "row", "seat", "form", "schedule",
                                                  "exhibit", "table", "figure", "tier", "stage", "step", "channel",
                                                  "side", "track", "box", "list", "note", "page", "plot", "flat"});
        return set.contains(lower);
    }

    bool initialAt(qsizetype k) const { return u[k].text.size() == 1 && u[k].text[0].isUpper(); }

    // A word that may be a surname before initials or before a comma and a given name.
    bool surnameWord(const Unit &x) const
    {
        return x.text.size() >= 2 && letterShape(x) != Shape::other && letterShape(x) != Shape::small && hasVowel(x.lower)
               && !w.function(x.lower) && !NameWords::calendar(x.lower) && !NameWords::product(x.lower)
               && !NameWords::fieldAbbreviation(x.lower) && !NameWords::title(x.lower) && !NameWords::greeting(x.lower);
    }

    // "QUENNELL T", "Braithwaite A. J." on their own or in a cell; "Marsh, Juniper" alone on a line
    // of a list. A surname that is a word as well ("MARSH V", "Baker, Juniper") counts in a list
    // that holds another such name whose words are no ordinary words.
    void surnamesFirst()
    {
        struct Candidate {
            QList<qsizetype> units;
            bool strong;
        };
        QList<Candidate> candidates;
        for (qsizetype k = 0; k + 1 < u.size(); ++k) {
            const Unit &x = u[k];
            // Only before an initial or a comma, where its shapes can start.
            if (u[k + 1].line != x.line || (!initialAt(k + 1) && t.between(k + 1).trimmed() != u",") || !surnameWord(x) || !opensCell(k))
                continue;
            // Initials after it: "T", "A. J.".
            qsizetype e = k + 1;
            while (e < u.size() && e - k <= 3 && u[e].line == x.line && initialAt(e) && t.gapBefore(e) != Gap::other)
                ++e;
            if (e > k + 1 && (letterShape(x) == Shape::capitals || t.gapBefore(k + 1) == Gap::space)) {
                const QStringView after = e < u.size() && u[e].line == x.line ? t.between(e) : QStringView();
                const bool closed = after.isEmpty() || u[e].line != x.line || cellEnd(after) || after.trimmed() == u".";
                if (closed && (!w.ordinary(x.lower) || (w.surname(x.lower) && !heading(x.lower)))) {
                    candidates.append({{k}, !w.ordinary(x.lower)});
                    k = e - 1;
                    continue;
                }
            }
            // "Surname, Given [Middle]" filling its line or its cell.
            // The first word is a surname of the lexicon or no word at all: "Cheers, Gwendoline" stays.
            if (t.between(k + 1).trimmed() == u"," && surnameWord(u[k + 1])
                && (w.given(u[k + 1].lower) || !w.ordinary(u[k + 1].lower))
                && (!w.ordinary(x.lower) || w.surname(x.lower)) && !NameWords::closingLine(x.lower)) {
                qsizetype e2 = k + 2;
                while (e2 < u.size() && e2 - k <= 3 && u[e2].line == x.line && t.gapBefore(e2) != Gap::other
                       && (surnameWord(u[e2]) || initialAt(e2)))
                    ++e2;
                const bool alone = e2 >= u.size() || u[e2].line != x.line || cellEnd(t.between(e2));
                // "Paris, France", "Reading, Berkshire": a place and its region.
                const bool place = PlaceNames::contains(u[k + 1].text);
                const bool named = !w.ordinary(x.lower) || !w.ordinary(u[k + 1].lower) || w.surname(x.lower);
                if (alone && !place && named) {
                    Candidate c{{}, !w.ordinary(x.lower) || !w.ordinary(u[k + 1].lower)};
                    for (qsizetype p = k; p < e2; ++p)
                        c.units.append(p);
                    candidates.append(c);
                    k = e2 - 1;
                }
            }
        }
        const bool list = candidates.size() >= 2
                          && std::any_of(candidates.begin(), candidates.end(), [](const Candidate &c) { return c.strong; });
        for (const Candidate &c : candidates)
            if (c.strong || list)
                for (qsizetype k : c.units)
                    if (maskedNameWord(u[k], w))
                        add(k);
    }

    // "Yeom Tae-gyun", "PARK Gyeol-hee", "Gyeol-hee Park".
    void familyNamesFirstWithHyphenatedGiven()
    {
        for (qsizetype k = 0; k + 1 < u.size(); ++k) {
            if (t.gapBefore(k + 1) != Gap::space)
                continue;
            const Unit &a = u[k], &b = u[k + 1];
            // Only beside a hyphenated word.
            if (!a.text.contains(u'-') && !b.text.contains(u'-'))
                continue;
            const bool familyFirst = syllabicGiven(b) && letterShape(a) != Shape::small && familyNamesFirst().contains(a.lower);
            const bool givenFirst = syllabicGiven(a) && letterShape(b) != Shape::small && familyNamesFirst().contains(b.lower);
            if (familyFirst || givenFirst) {
                add(k);
                add(k + 1);
                ++k;
            }
        }
    }

    // "@juniper.quennell", "@juniperquennell", "@gwendoline": handles made of names of the lexicon.
    void lexiconHandles()
    {
        if (!t.text().contains(u'@'))
            return;
        for (const Handle &h : handles(t.text()))
            if (lexiconHandle(h))
                found.append(h.range);
    }

    bool name(const QString &part) const
    {
        return part.size() >= 2 && !w.function(part) && !NameWords::product(part) && !NameWords::calendar(part)
               && (w.given(part) || w.surname(part));
    }

    bool lexiconHandle(const Handle &h) const
    {
        // The tags of program documentation and the decorators and rules of code.
        static const QSet<QString> tags = utf8Set({"param", "return", "returns", "throws", "throw", "see", "since",
                                                   "author", "deprecated", "link", "override", "brief", "details",
                                                   "note", "todo", "example", "type", "typedef", "property", "media",
                                                   "import", "keyframes", "supports", "include", "mixin", "extend",
                                                   "component", "injectable", "input", "output", "test", "pytest",
                                                   "dataclass", "staticmethod", "classmethod", "cached", "app"});
        if (h.parts.isEmpty() || h.letters.size() < 3 || tags.contains(h.parts.first()))
            return false;
        // A surname: one of the lexicon, or a word no dictionary holds.
        auto surname = [&](const QString &part) {
            return part.size() >= 2 && !w.function(part) && !NameWords::product(part)
                   && (name(part) || (part.size() >= 4 && !w.ordinary(part)));
        };
        // Parts of names with a given name among them, or of the lexicon's names and words no
        // dictionary holds ("bartosz.lenk"); particles between them ("mirjam-de-graaf"), after
        // which the surname may be a word.
        if (h.parts.size() >= 2) {
            bool named = false, afterParticle = false;
            for (const QString &part : h.parts) {
                if (part.size() == 1)
                    continue;
                if (NameWords::particle(part) && &part != &h.parts.first()) {
                    afterParticle = true;
                    continue;
                }
                if (!surname(part) && !(afterParticle && part.size() >= 3 && !w.function(part)))
                    return false;
                named = named || name(part);
            }
            return named;
        }
        const QString &one = h.parts.first();
        if (name(one) && w.given(one) && !w.ordinary(one))
            return true;
        // A given name run into a surname, the whole no word: "juniperquennell".
        if (w.ordinary(one))
            return false;
        for (qsizetype cut = 3; cut + 3 <= one.size(); ++cut) {
            const QString head = one.first(cut), tail = one.sliced(cut);
            if (name(head) && w.given(head) && surname(tail) && !w.ordinary(tail) && !(w.ordinary(head) && tail.size() < 4))
                return true;
        }
        return false;
    }

    // Given names of the lexicon written small where a person stands. A name that is no ordinary
    // word is a run of its own (NameRuns); this reads the ones that are words too, and words
    // nobody knows before a possessive after "at" ("at gwendoline's").
    void smallGivenNames()
    {
        for (qsizetype k = 1; k < u.size(); ++k) {
            const Unit &x = u[k];
            if (x.shape != Shape::small || x.text.size() < 3 || !smallPersonPosition(t, k, true) || w.function(x.lower) || NameWords::kin(x.lower)
                || NameWords::title(x.lower) || NameWords::product(x.lower) || NameWords::calendar(x.lower)
                || NameWords::particle(x.text))
                continue;
            const bool possessive = k + 1 < u.size() && u[k + 1].start == x.end && (u[k + 1].lower == u"'s" || u[k + 1].lower == u"\u2019s");
            if ((w.given(x.lower) || (possessive && !w.ordinary(x.lower)))
                && (u[k - 1].lower != u"with" || !w.commonWord(x.lower)))
                add(k);
        }
    }
};

// The words after a name that end its clause: "ask juniper about it", "with juniper to the market".
bool clauseGoesOn(const QString &lower)
{
    static const QSet<QString> set = utf8Set({"about", "to", "that", "if", "whether", "for", "when", "at", "on", "and",
                                              "tomorrow", "today", "tonight", "later", "back", "again", "yesterday",
                                              "re", "please", "too", "first", "now", "soon", "before", "after", "so",
                                              "or", "in", "from", "is", "was", "has", "had", "will", "would", "can",
                                              "could", "said", "says", "thinks", "but", "as"});
    return set.contains(lower);
}

} // namespace

bool dealingVerb(const QString &lower)
{
    static const QSet<QString> verbs = utf8Set({
        "ask", "asked", "tell", "told", "thank", "thanked", "call", "called", "ring", "rang", "phone", "phoned", "text",
        "texted", "message", "messaged", "ping", "pinged", "email", "emailed", "remind", "reminded", "invite",
        "invited", "meet", "met", "cc", "dm", "hug", "hugged", "visit", "visited",
    });
    return verbs.contains(lower);
}

bool smallPersonPosition(const MaskingText &text, qsizetype k, bool withToo)
{
    const QList<Unit> &u = text.units();
    if (k <= 0 || k >= u.size() || text.gapBefore(k) != Gap::space)
        return false;
    const QString &before = u[k - 1].lower;
    const bool possessive = k + 1 < u.size() && u[k + 1].start == u[k].end && (u[k + 1].lower == u"'s" || u[k + 1].lower == u"\u2019s");
    static const QSet<QString> places = utf8Set({"at", "to", "from", "round", "over", "near", "by"});
    if (possessive)
        return places.contains(before);
    if (!dealingVerb(before) && !(withToo && before == u"with"))
        return false;
    // The clause ends after the name: the text's end, a stop or a comma, or a word that goes on
    // past a person ("about", "to", "tomorrow").
    if (k + 1 >= u.size() || u[k + 1].line != u[k].line)
        return true;
    const QStringView gap = text.between(k + 1).trimmed();
    if (!gap.isEmpty())
        return gap.front() == u'.' || gap.front() == u',' || gap.front() == u'!' || gap.front() == u'?' || gap.front() == u';'
               || gap.front() == u':' || gap.front() == u')';
    // After "with" a clause goes on with a word as well: "with grace and a smile".
    static const QSet<QString> joiners = utf8Set({"and", "or", "but", "as", "is", "was", "has", "had"});
    return clauseGoesOn(u[k + 1].lower) && !(before == u"with" && joiners.contains(u[k + 1].lower));
}

QList<Handle> handles(const QString &text)
{
    static const QSet<QString> domains = utf8Set({"com", "net", "org", "edu", "gov", "io", "co", "uk", "de", "fr",
                                                  "es", "it", "nl", "pl", "pt", "eu", "info", "biz", "dev", "app",
                                                  "ai", "ie", "us", "ca", "au"});
    auto handleChar = [](QChar c) { return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-'; };
    QList<Handle> out;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        // The "@" of an e-mail address follows its local part.
        if (at > 0 && (text[at - 1].isLetterOrNumber() || QStringLiteral("._%+-").contains(text[at - 1])))
            continue;
        qsizetype end = at + 1;
        while (end < text.size() && end - at <= 40 && handleChar(text[end]))
            ++end;
        while (end > at + 1 && !text[end - 1].isLetterOrNumber())
            --end;
        if (end == at + 1 || (end < text.size() && text[end] == u'@'))
            continue;
        Handle h{{at + 1, end}, {}, {}};
        QString part;
        auto flush = [&] {
            while (!part.isEmpty() && part.back().isDigit())
                part.chop(1);
            if (!part.isEmpty() && std::none_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); }))
                h.parts.append(part);
            part.clear();
        };
        for (qsizetype i = at + 1; i < end; ++i) {
            const QChar c = text[i].toLower();
            if (c == u'.' || c == u'_' || c == u'-') {
                flush();
                continue;
            }
            part += c;
            if (c.isLetter())
                h.letters += c;
        }
        flush();
        if (h.parts.size() >= 2 && text.sliced(at + 1, end - at - 1).contains(u'.') && domains.contains(h.parts.last()))
            continue; // a domain: "@example.org"
        out.append(h);
    }
    return out;
}

QList<Range> positionedPeople(const MaskingText &text, const NameWords &words) { return Positions(text, words).read(); }

} // namespace NameMasking
