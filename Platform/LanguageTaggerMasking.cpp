// The names a masker hides. The name rules serve a knowledge graph: a run they cannot place is left
// out, so headings, program names and code words stay out of the graph. A masker needs the other
// error: where a run of capitalised words may be a person's, it is one. This pass adds such runs to
// the personal names of nameTokens; organisations and places that nameTokens found stay as they
// are, but for a given name before a word that is also a surname ("Lucy College").

#include "Platform/LanguageTagger.h"

#include "Platform/FirstNames.h"
#include "Platform/LanguageTaggerLexicon.h"
#include "Platform/LanguageTaggerWords.h"

#include <QSet>

#include <algorithm>

namespace {

using namespace TaggerWords;

// Titles and kinship words before a person's name: "Ms Adeyemi", "Cousin Bartholomew Ashdown".
const QSet<QString> &nameLeads()
{
    static const QSet<QString> set = wordSet({
        "mr", "mrs", "ms", "miss", "mx", "dr", "prof", "professor", "sir", "dame", "lady", "lord", "rev", "revd",
        "reverend", "cllr", "councillor", "cousin", "aunt", "auntie", "aunty", "uncle", "grandma", "grandpa", "granny",
        "grandad", "granddad", "nan", "nana", "gran", "grandmother", "grandfather", "nephew", "niece",
    });
    return set;
}

// Greetings before a name: "Dear Anjali", "Hi Emeka".
const QSet<QString> &greetings()
{
    static const QSet<QString> set = wordSet({"dear", "dearest", "hi", "hello", "hey"});
    return set;
}

// Given names that are also English words or programs' names, and common given names of other
// cultures, which the tagger's list of given names leaves out so as not to read "Will", "Grace" or
// "Mark" as names in running text.
const QSet<QString> &moreGivenNames()
{
    static const QSet<QString> set = wordSet({
        "will", "grace", "mark", "hope", "faith", "pearl", "ken", "ruby", "lily", "amber", "jade", "dawn", "joy",
        "iris", "ivy", "pat", "sue", "rob", "guy", "earl", "ray", "jay", "drew", "gene", "sandy", "penny", "patience",
        "prudence", "crystal", "cliff", "dale", "miles", "hazel", "olive", "poppy", "robin", "summer", "autumn",
        "willow", "mercy", "honor", "honour", "chance", "angel", "mac",
        "anjali", "arjun", "ravi", "sanjay", "deepak", "ananya", "sunita", "rajesh", "vikram", "lakshmi", "emeka",
        "chidi", "ngozi", "chinedu", "adebayo", "kwame", "kofi", "ama", "amara", "oluwaseun", "tunde", "yuki", "hiroshi",
        "kenji", "haruto", "aiko", "sakura", "takeshi", "wei", "mei", "jing", "xin", "hyun", "jiwoo", "minjun", "fatma",
        "mehmet", "emre", "ayse", "zeynep", "siddharth", "aditya", "wanjiru", "mwangi", "thabo", "sipho", "leila",
        "reza", "dariusz", "katarzyna", "agnieszka", "piotr", "bartholomew", "ioana", "andrei", "bogdan", "oleksandr",
    });
    return set;
}

// The last lines before a name alone on its line that make it a signature or an addressee.
const QSet<QString> &leadLines()
{
    static const QSet<QString> set = wordSet({
        "kind regards", "kindest regards", "best regards", "warm regards", "warmest regards", "regards",
        "with kind regards", "with best regards", "best wishes", "with best wishes", "warm wishes", "all the best",
        "many thanks", "thanks", "thank you", "thanks again", "yours sincerely", "yours faithfully", "yours truly",
        "yours ever", "yours", "sincerely", "cheers", "best", "love", "with love", "lots of love", "take care",
        "signed", "to", "from", "attn", "attention", "for the attention of", "addressee", "sender", "recipient",
    });
    return set;
}

// Words before a field's colon whose value is a person: "From: Emeka", "Tenant: Anjali".
const QSet<QString> &personFields()
{
    static const QSet<QString> set = wordSet({
        "from", "to", "cc", "bcc", "attn", "attention", "name", "signed", "signature", "contact", "tenant", "landlord",
        "client", "patient", "sender", "recipient", "author", "owner", "applicant", "witness", "guest", "caller",
        "customer", "employee", "manager", "member", "student", "teacher", "doctor", "gp", "carer", "partner",
        "spouse", "husband", "wife", "son", "daughter", "mother", "father", "contact person", "full name",
        "next of kin", "emergency contact", "account holder", "payee",
    });
    return set;
}

// Words beside a lone capitalised word that make it a person: "met Amanda", "Ruby said".
const QSet<QString> &cuesBefore()
{
    static const QSet<QString> set = wordSet({
        "met", "meet", "meeting", "saw", "see", "seeing", "told", "tell", "asked", "ask", "thanked", "thank",
        "married", "marry", "visited", "visit", "called", "phoned", "rang", "emailed", "texted", "messaged", "love",
        "dear", "hi", "hello", "hey", "thanks", "cc",
    });
    return set;
}

const QSet<QString> &cuesAfter()
{
    static const QSet<QString> set = wordSet({
        "said", "says", "told", "tells", "asked", "asks", "paid", "pays", "wrote", "writes", "called", "phoned",
        "rang", "texted", "emailed", "thinks", "thought", "agreed", "agrees", "replied", "replies", "met", "visited",
        "lent", "owes", "owed", "signed", "arrived", "left", "who", "whose", "herself", "himself",
    });
    return set;
}

// Last words of organisations' names that are also surnames: after given names alone, the run is
// a person ("Lucy College", "Mary Anne Bank").
const QSet<QString> &surnameLikeOrganisationWords()
{
    static const QSet<QString> set = wordSet({"bank", "church", "college", "press", "trust", "union", "hall", "house"});
    return set;
}

// Name particles in small letters inside a person's name ("Ludwig van Beethoven").
const QSet<QString> &particles()
{
    static const QSet<QString> set =
        wordSet({"van", "von", "de", "der", "den", "da", "di", "du", "del", "della", "la", "le", "bin", "binti", "ibn", "al",
                 "el", "abu", "ben", "ter", "ten"});
    return set;
}

// Two letters or more, none in small letters: "IBM", "LATIN".
bool capitalsOnly(const QString &word)
{
    return word.toUpper() == word && std::count_if(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }) >= 2;
}

// The last line above `lineStart` that holds more than white space, lower-cased, without its
// closing punctuation.
QString previousLine(const QString &text, qsizetype lineStart)
{
    qsizetype end = lineStart;
    while (end > 0) {
        qsizetype start = end - 1;
        while (start > 0 && !containsLineBreak(QStringView(text).sliced(start - 1, 1)))
            --start;
        QString line = text.sliced(start, end - start).trimmed().toLower();
        while (!line.isEmpty() && (line.back().isPunct() || line.back().isSpace()))
            line.chop(1);
        if (!line.isEmpty())
            return line.simplified();
        end = start;
    }
    return {};
}

} // namespace

QList<NameTagger::Token> LanguageTagger::maskedNameTokens(const QString &text) const
{
    using namespace TaggerLexicon;
    const QList<NameTagger::Token> named = nameTokens(text);
    QList<NameTagger::Token> people;
    for (const NameTagger::Token &token : named)
        if (token.tag == NameType::personalName)
            people.append(token);

    const QList<Word> all = words(text);
    // The words and numbers; a word, a hyphen and a word without spaces are one word
    // ("Smith-Jones", "Marc-André").
    QList<Word> units;
    qsizetype hyphenEnd = -1; // where a hyphen just after the last word ends
    for (const Word &w : all) {
        if (w.kind == PieceKind::symbol) {
            const bool glued = isHyphen(w.text) && !units.isEmpty() && units.last().kind == PieceKind::word
                               && units.last().end == w.start;
            hyphenEnd = glued ? w.end : -1;
            continue;
        }
        if (w.kind == PieceKind::word && w.start == hyphenEnd) {
            Word &last = units.last();
            last.end = w.end;
            last.text = text.sliced(last.start, last.end - last.start);
            last.lower = last.text.toLower();
        } else {
            units.append(w);
        }
        hyphenEnd = -1;
    }

    auto given = [&](const QString &lower) {
        return (FirstNames::contains(lower) || moreGivenNames().contains(lower)) && !monthOrWeekday(lower);
    };
    // A hyphenated word is ordinary when each of its parts is ("Per-Module", "Positional-Only"), not
    // when one part is a name ("Oduya-Brown").
    auto ordinary = [&](const QString &lower) {
        if (isDictionaryWord(lower) || isFunctionWord(lower))
            return true;
        const QStringList parts = lower.split(u'-', Qt::SkipEmptyParts);
        return parts.size() > 1 && std::all_of(parts.begin(), parts.end(), [&](const QString &part) {
                   return isDictionaryWord(part) || isFunctionWord(part);
               });
    };
    auto knownPerson = [&](const QString &lower) {
        const Entry *e = m_lexicon->find(lower);
        return e && e->proper == Proper::person;
    };
    // Not a word of the lexicon, an adjective ("Brazilian", "British") or a program's name, nor a
    // hyphenated word with one ("Debian-Installer").
    auto unknown = [&](const QString &lower) {
        if (ordinary(lower) || m_lexicon->inIndex(lower, adjPos))
            return false;
        const QStringList parts = lower.split(u'-', Qt::SkipEmptyParts);
        return std::none_of(parts.begin(), parts.end(), [](const QString &part) { return programName(part); });
    };
    enum class Gap { space, stop, other };
    auto gapBefore = [&](qsizetype k) {
        const QStringView between = QStringView(text).sliced(units[k - 1].end, units[k].start - units[k - 1].end);
        // A line break, a tab or a run of spaces parts the cells of a table or the lines of a block.
        if (between.isEmpty() || containsLineBreak(between) || between.contains(u'\t') || between.contains(u"  "))
            return Gap::other;
        const QStringView trimmed = between.trimmed();
        if (trimmed.isEmpty())
            return Gap::space;
        return trimmed == u"." && between.startsWith(u'.') ? Gap::stop : Gap::other;
    };
    // A surname may start with a particle in small letters joined by a hyphen: "al-Rashid", "el-Amin".
    auto particleJoined = [&](const Word &u) {
        const qsizetype hyphen = u.text.indexOf(u'-');
        return hyphen > 0 && hyphen + 1 < u.text.size() && particles().contains(u.lower.first(hyphen))
               && startsUpper(QStringView(u.text).sliced(hyphen + 1));
    };
    auto capitalised = [&](qsizetype k) {
        const Word &u = units[k];
        return u.kind == PieceKind::word && (startsUpper(u.text) || particleJoined(u)) && !capitalsOnly(u.text)
               && !codeLike(text, u.start, u.end);
    };
    // A word that may stand in a name: capitalised, not a month or a function word (but for a given
    // name such as "Will" before another capitalised word), or an initial with its full stop.
    auto nameWord = [&](qsizetype k) {
        if (!capitalised(k) || monthOrWeekday(units[k].lower))
            return false;
        if (units[k].text.size() == 1)
            return k + 1 < units.size() && gapBefore(k + 1) == Gap::stop;
        if (closedWords().contains(units[k].lower))
            return given(units[k].lower) && k + 1 < units.size() && gapBefore(k + 1) == Gap::space && capitalised(k + 1);
        return true;
    };
    // The tag nameTokens gave to any token overlapping [start, end); its tokens are in text order
    // and do not overlap.
    auto taggedAs = [&](qsizetype start, qsizetype end, NameType type) {
        auto t = std::partition_point(named.begin(), named.end(),
                                      [&](const NameTagger::Token &token) { return token.start + token.length <= start; });
        for (; t != named.end() && t->start < end; ++t)
            if (t->tag == type)
                return true;
        return false;
    };
    // The positions of the line breaks, to find a run's line without walking it each time.
    QList<qsizetype> breaks;
    for (qsizetype k = 0; k < text.size(); ++k)
        if (containsLineBreak(QStringView(text).sliced(k, 1)))
            breaks.append(k);
    auto lineStartOf = [&](qsizetype at) {
        auto b = std::upper_bound(breaks.begin(), breaks.end(), at - 1);
        return b == breaks.begin() ? qsizetype(0) : *(b - 1) + 1;
    };
    auto lineEndOf = [&](qsizetype at) {
        auto b = std::lower_bound(breaks.begin(), breaks.end(), at);
        return b == breaks.end() ? text.size() : *b;
    };
    QSet<QPair<qsizetype, qsizetype>> found;
    for (const NameTagger::Token &token : people)
        found.insert({token.start, token.length});

    qsizetype i = 0;
    while (i < units.size()) {
        if (!nameWord(i)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < units.size()) {
            const Gap gap = gapBefore(end);
            const bool stopAllowed = gap == Gap::stop
                                     && (units[end - 1].text.size() == 1 || nameLeads().contains(units[end - 1].lower));
            if ((gap == Gap::space || stopAllowed) && nameWord(end)) {
                ++end;
                continue;
            }
            if (gap == Gap::space && particles().contains(units[end].text) && end + 1 < units.size()
                && gapBefore(end + 1) == Gap::space && nameWord(end + 1)) {
                end += 2;
                continue;
            }
            break;
        }
        const qsizetype runStart = i, runEnd = end;
        i = end;

        // Titles, kinship words and greetings inside the run, or just before it in small letters.
        qsizetype from = runStart;
        bool titled = false, greeted = false;
        while (from + 1 < runEnd) {
            if (nameLeads().contains(units[from].lower))
                titled = true;
            else if (greetings().contains(units[from].lower))
                greeted = true;
            else
                break;
            ++from;
        }
        // At a sentence's start a capital says nothing: "Bring Frank", "Ask Barry Warsaw".
        while (from + 1 < runEnd && units[from].sentenceInitial && ordinary(units[from].lower)
               && !given(units[from].lower))
            ++from;
        // In small letters a title that is also a word is the word: "I miss Paris".
        if (from == runStart && runStart > 0 && gapBefore(runStart) != Gap::other) {
            const Word &before = units[runStart - 1];
            static const QSet<QString> wordTitles =
                wordSet({"miss", "sir", "dame", "lady", "lord", "professor", "reverend", "councillor"});
            titled = nameLeads().contains(before.lower) && !(before.text == before.lower && wordTitles.contains(before.lower));
            greeted = greetings().contains(before.lower);
        }
        const qsizetype n = runEnd - from;
        const qsizetype start = units[from].start, stop = units[runEnd - 1].end;

        // Where the run stands: alone on its line, as a field's value, below a closing or an
        // addressee's line. Only the first runs of a line can be a field's value or alone on it,
        // and only its last run can end it, so each line is read a bounded number of times.
        const qsizetype lineStart = lineStartOf(units[runStart].start), lineEnd = lineEndOf(stop);
        qsizetype unitsBefore = 0;
        while (unitsBefore < 4 && runStart - unitsBefore > 0 && units[runStart - unitsBefore - 1].end > lineStart)
            ++unitsBefore;
        const bool lastOnLine = runEnd == units.size() || units[runEnd].start >= lineEnd;
        const QString beforeTrimmed =
            unitsBefore <= 3 ? text.sliced(lineStart, units[runStart].start - lineStart).trimmed() : QString();
        const bool bulletOnly = unitsBefore == 0 && std::all_of(beforeTrimmed.begin(), beforeTrimmed.end(), [](QChar c) {
                                    return c == u'-' || c == u'*' || c == u'>' || c == u'\u2022';
                                });
        const bool alone = bulletOnly && lastOnLine
                           && std::all_of(text.begin() + stop, text.begin() + lineEnd, [](QChar c) {
                                  return c.isSpace() || c == u',' || c == u'.' || c == u';';
                              });
        bool field = false, personField = false;
        if (unitsBefore <= 3 && beforeTrimmed.endsWith(u':')) {
            const QString label = beforeTrimmed.chopped(1).trimmed().toLower();
            field = true;
            personField = personFields().contains(label.simplified());
        }
        const bool belowLead = alone && leadLines().contains(previousLine(text, lineStart));
        // Where ordinary words may follow a name's first word ("Emeka Obi"): a field, a signature,
        // an addressee; a line of its own only after a given name, as headings fill lines too.
        const bool ordinaryAfterFirst = field || belowLead || greeted || (alone && given(units[from].lower));

        // What nameTokens made of it.
        if (taggedAs(start, stop, NameType::placeName) && !titled)
            continue;
        const bool givenOverOrganisation =
            n >= 2 && n <= 3 && surnameLikeOrganisationWords().contains(units[runEnd - 1].lower)
            && std::all_of(units.begin() + from, units.begin() + runEnd - 1, [&](const Word &u) { return given(u.lower); });
        if (taggedAs(start, stop, NameType::organizationName) && !givenOverOrganisation && !titled)
            continue;

        bool person = false;
        const QString &first = units[from].lower;
        if (titled || givenOverOrganisation) {
            person = n <= 4;
        } else if (n >= 2) {
            const bool firstFits = given(first) || unknown(first);
            bool restFits = true;
            for (qsizetype k = from + 1; k < runEnd && restFits; ++k) {
                const QString &w = units[k].lower;
                restFits = given(w) || unknown(w) || knownPerson(w) || (ordinaryAfterFirst && !programName(w))
                           || (particles().contains(units[k].text) || particleJoined(units[k]));
            }
            person = n <= 4 && firstFits && restFits;
        } else if (belowLead || personField || greeted) {
            person = given(first) || unknown(first);
        } else {
            const QString previous = runStart > 0 && gapBefore(runStart) == Gap::space ? units[runStart - 1].lower : QString();
            const QString next = runEnd < units.size() && gapBefore(runEnd) == Gap::space ? units[runEnd].lower : QString();
            const bool cued = cuesBefore().contains(previous) || cuesAfter().contains(next);
            if (given(first) && !programName(first))
                person = !units[from].sentenceInitial || cued;
            else
                person = (given(first) || unknown(first)) && cued;
        }
        if (person && !found.contains({start, stop - start})) {
            found.insert({start, stop - start});
            people.append({start, stop - start, NameType::personalName});
        }
    }
    std::stable_sort(people.begin(), people.end(), [](const NameTagger::Token &a, const NameTagger::Token &b) {
        return a.start < b.start;
    });
    return people;
}
