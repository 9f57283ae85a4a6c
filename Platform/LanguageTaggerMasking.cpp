// The names a masker hides. The name rules serve a knowledge graph: a run they cannot place is left
// out, so headings, program names and code words stay out of the graph. A masker needs the other
// error: where a run of capitalised words may be a person's, it is one. This pass adds such runs to
// the personal names of nameTokens; organisations and places that nameTokens found stay as they
// are, but for a given name before a word that is also a surname ("Lucy College").
//
// What makes a run a person's, besides nameTokens: a given name of the name lexicon (tens of
// thousands of names of many languages) before a capitalised word, even when the given name is also
// a word; a single name with a person's words beside it (a title in any of several languages, a
// kinship word, a preposition that takes people, a possessive, a verb of saying or of dealing with
// others as WordNet files them, a cue at a sentence's start, a name joined to a person's by "and"
// or "&"); a field's value unless the field is known to hold something else; the head of a list's
// or a rota's line; names in small letters that the lexicon reads as given name and surname or
// that follow a person's cue; names in capitals after a field. What stays: firms (a firm's word of
// several languages or a legal form after the name), the tagger's places, runs of nouns in German
// text, ordinary words, program names without a person's cue.

#include "Platform/LanguageTagger.h"

#include "Platform/FirstNames.h"
#include "Platform/LanguageTaggerLexicon.h"
#include "Platform/LanguageTaggerWords.h"
#include "Platform/PersonNames.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

using namespace TaggerWords;

// The words of a list written in UTF-8 ("señora", "société").
QSet<QString> utf8Set(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *w : words)
        set.insert(QString::fromUtf8(w));
    return set;
}

// Titles and kinship words before a person's name: "Ms Adeyemi", "Cousin Bartholomew Ashdown".
const QSet<QString> &nameLeads()
{
    static const QSet<QString> set = utf8Set({
        "mr", "mrs", "ms", "miss", "mx", "dr", "prof", "professor", "sir", "dame", "lady", "lord", "rev", "revd",
        "reverend", "cllr", "councillor", "cousin", "aunt", "auntie", "aunty", "uncle", "grandma", "grandpa", "granny",
        "grandad", "granddad", "nan", "nana", "gran", "grandmother", "grandfather", "nephew", "niece",
        // The same in other languages: Spanish, Portuguese, Italian, French, German, Dutch, the
        // Scandinavian languages, Polish, Czech.
        "señor", "señora", "señorita", "sr", "sra", "srta", "don", "doña", "dona", "senhor", "senhora", "sig", "signor",
        "signora", "signorina", "monsieur", "madame", "mademoiselle", "mme", "mlle", "herr", "frau", "hr", "fr",
        "mevrouw", "meneer", "mevr", "dhr", "fru", "frøken", "fröken", "pan", "pani", "panna", "paní",
    });
    return set;
}

// Kinship and other words for the people around someone, before a name: "my friend Nino",
// "her brother tendai".
const QSet<QString> &peopleWords()
{
    static const QSet<QString> set = utf8Set({
        "brother", "sister", "son", "daughter", "mum", "mom", "mother", "dad", "father", "wife", "husband", "partner",
        "fiancé", "fiancée", "friend", "colleague", "boss", "neighbour", "neighbor", "flatmate", "housemate", "baby",
        "grandson", "granddaughter", "stepson", "stepdaughter", "stepmother", "stepfather",
    });
    return set;
}

// Prepositions that take a person as readily as a thing: "lunch with Hodan", "flowers for Aminu".
// "to" and "from" take places more often than people: after them only a known given name counts.
const QSet<QString> &personPrepositions()
{
    static const QSet<QString> set = wordSet({"with", "for", "by", "cc", "to", "from"});
    return set;
}

// Greetings before a name: "Dear Anjali", "Hi Emeka".
const QSet<QString> &greetings()
{
    static const QSet<QString> set = wordSet({"dear", "dearest", "hi", "hello", "hey"});
    return set;
}

// The last lines before a name alone on its line that make it a signature or an addressee.
const QSet<QString> &leadLines()
{
    static const QSet<QString> set = utf8Set({
        "kind regards", "kindest regards", "best regards", "warm regards", "warmest regards", "regards",
        "with kind regards", "with best regards", "best wishes", "with best wishes", "warm wishes", "all the best",
        "many thanks", "thanks", "thank you", "thanks again", "yours sincerely", "yours faithfully", "yours truly",
        "yours ever", "yours", "sincerely", "cheers", "best", "love", "with love", "lots of love", "take care",
        "signed", "to", "from", "attn", "attention", "for the attention of", "addressee", "sender", "recipient", "with thanks", "with love from", "love from", "speak soon", "talk soon", "see you soon", "respectfully",
        "sincerely yours", "faithfully", "ta", "x", "xx", "xxx", "private and confidential", "strictly private and confidential",
        "confidential", "personal", "mit freundlichen grüßen", "viele grüße", "liebe grüße", "cordialement",
        "bien à vous", "bien cordialement", "saludos", "un saludo", "atentamente", "cordiali saluti", "distinti saluti",
        "met vriendelijke groet", "groeten", "med vänlig hälsning", "hälsningar", "med venlig hilsen", "hilsen",
        "vennlig hilsen", "pozdrawiam", "z poważaniem", "atenciosamente", "abraços",
    });
    return set;
}

// Fields whose value is not a person; any other short field before capitalised names is a field
// of people ("Guests:", "Carer:", "Next of kin:").
const QSet<QString> &otherFields()
{
    static const QSet<QString> set = utf8Set({
        "subject", "re", "ref", "reference", "your ref", "our ref", "date", "dated", "time", "when", "where", "sent",
        "received", "due", "deadline", "period", "address", "home address", "street", "city", "town", "county", "country",
        "state", "region", "postcode", "zip", "location", "place", "site", "room", "floor", "building",
        "phone", "tel", "telephone", "mobile", "fax", "email", "e-mail", "web", "website", "url", "account", "sort code",
        "iban", "amount", "total", "price", "cost", "fee", "balance", "policy", "product", "model", "version", "title",
        "topic", "agenda", "item", "items", "project", "company", "organisation", "organization", "employer",
        "department", "team", "role", "position", "job", "job title", "occupation", "status", "type", "category",
        "note", "notes", "comment", "comments", "description", "summary", "reason", "result", "results", "outcome",
        "course", "school", "university", "college", "hospital", "surgery", "practice", "bank", "branch", "diagnosis",
        "medication", "condition", "warning", "error", "tip", "hint", "example", "see",
        "source", "output", "input", "usage", "step", "package", "section", "priority", "depends", "file", "files",
        "attachment", "attachments", "contents", "tags", "keywords", "language", "format", "size",
        "route", "destination", "origin", "flight", "train", "event", "occasion", "theme", "menu",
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

// Words of firms' names in other languages than English: a run that holds one is a firm's name
// ("Lindenhof Bau", "Banque Rivière", "Ferrovie Nord").
const QSet<QString> &firmWords()
{
    static const QSet<QString> set = utf8Set({
        "bau", "banque", "banca", "bahn", "crédit", "credito", "crédito", "versicherung", "versicherungen", "werke", "gruppe", "verlag", "kanzlei", "apotheke", "sparkasse", "volksbank", "handel", "technik",
        "société", "compagnie", "groupe", "assurances", "mutuelle", "transports", "construcciones",
        "seguros", "farmacia", "ferrovie", "assicurazioni", "costruzioni", "gruppo", "verzekeringen",
        "bouw", "groep", "spółka", "przedsiębiorstwo", "hotel", "hotels", "restaurant",
    });
    return set;
}

// Legal forms after a firm's name, in many countries' spellings: "GmbH", "S.p.A.", "Sp. z o.o.".
const QRegularExpression &legalFormAfter()
{
    static const QRegularExpression re(QStringLiteral(
        "^[ \\t]*,?[ \\t]*(?:GmbH|AG|KG|OHG|UG|e\\.V\\.|SE|S\\.?A\\.?S?|SARL|S[Aa]RL|S\\.?p\\.?A\\.?|S\\.?r\\.?l\\.?|"
        "S\\.?L\\.?U?|S\\.?C\\.?|B\\.?V\\.?|N\\.?V\\.?|Oyj?|AB|A/S|ASA|ApS|Sp\\. ?z ?o\\.o\\.|Kft|Zrt|s\\.r\\.o\\.|"
        "a\\.s\\.|d\\.o\\.o\\.|Ltd|Limited|PLC|plc|LLP|LLC|Inc|Corp|Co|Pty|Pte|Bhd|K\\.?K\\.?|Lda|Ltda|S\\.?R\\.?O\\.?)"
        "(?![\\p{L}\\p{N}])"));
    return re;
}

// Function words of German, by which a German text is known: there a capitalised word is as
// likely a noun as a name.
const QSet<QString> &germanWords()
{
    static const QSet<QString> set = utf8Set({
        "der", "die", "das", "und", "ist", "nicht", "mit", "von", "zu", "den", "dem", "des", "ein", "eine", "einer", "einen",
        "im", "auf", "für", "wir", "ich", "sie", "bei", "nach", "oder", "auch", "wird", "sind", "werden", "haben", "hat",
        "wurde", "am", "zum", "zur", "bitte", "sehr", "ihre", "ihr", "unsere", "kommen", "ab", "bis",
    });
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

// A month's or a weekday's name, in full or shortened as dates and logs write them ("Thu").
bool calendarWord(const QString &lower)
{
    static const QSet<QString> shortDays = wordSet({"mon", "tue", "tues", "wed", "thu", "thur", "thurs", "fri", "sat", "sun"});
    return monthOrWeekday(lower) || shortDays.contains(lower);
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
    QList<NameTagger::Token> taggerPeople;
    for (NameTagger::Token token : named) {
        if (token.tag != NameType::personalName)
            continue;
        // A title the tagger took into the name stays: "Pani [Person]" as "Mrs [Person]".
        const QStringView name = QStringView(text).sliced(token.start, token.length);
        const qsizetype space = name.indexOf(u' ');
        if (space > 0 && nameLeads().contains(name.first(space).toString().toLower().remove(u'.'))) {
            qsizetype skip = space;
            while (skip < name.size() && name[skip].isSpace())
                ++skip;
            token.start += skip;
            token.length -= skip;
        }
        taggerPeople.append(token);
    }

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

    // A given name of the name lexicon, which may also be an ordinary word ("Will", "Hope", "Chase").
    auto given = [&](const QString &lower) {
        return (FirstNames::contains(lower) || PersonNames::given(lower)) && !calendarWord(lower);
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
    // A given name that is not also an ordinary word, which names a person wherever it stands.
    auto plainGiven = [&](const QString &lower) {
        return FirstNames::contains(lower) || (given(lower) && !ordinary(lower));
    };
    // A surname of the lexicon that is not also an ordinary word.
    auto plainSurname = [&](const QString &lower) {
        return PersonNames::surname(lower) && !ordinary(lower) && !calendarWord(lower);
    };
    // A verb of saying or of dealing with others ("say", "ring", "meet", "invite"); inflected, in a
    // form that has a subject before it ("said", "rang", "asks").
    auto personVerb = [&](const QString &lower, bool inflected) {
        const std::optional<QString> base = m_lexicon->base(lower, verbPos);
        if (!base || (inflected && *base == lower))
            return false;
        const Entry *e = m_lexicon->find(*base);
        return e && e->personVerb;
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
        if (!capitalised(k) || calendarWord(units[k].lower))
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
    // A German text: at least two German function words, and more of them than of English ones.
    const bool german = [&] {
        QSet<QString> seen;
        int english = 0;
        for (const Word &u : units)
            if (u.kind == PieceKind::word && u.text == u.lower) {
                if (germanWords().contains(u.lower) && u.lower != u"die")
                    seen.insert(u.lower);
                else if (u.lower == u"the" || u.lower == u"and" || u.lower == u"is" || u.lower == u"of")
                    ++english;
            }
        return seen.size() >= 2 && seen.size() > english;
    }();

    // The tagger's people, but for firms (a firm's word, a legal form after the name) and, in German
    // text, runs of capitalised words that do not start with a given name.
    for (const NameTagger::Token &token : taggerPeople) {
        const QString name = text.sliced(token.start, token.length).toLower();
        static const QRegularExpression spacesAndStops(QStringLiteral("[\\s.]+"));
        const QStringList parts = name.split(spacesAndStops, Qt::SkipEmptyParts);
        const qsizetype end = token.start + token.length;
        if (std::any_of(parts.begin(), parts.end(), [](const QString &part) { return firmWords().contains(part); })
            || legalFormAfter().match(text.sliced(end, std::min<qsizetype>(24, text.size() - end))).hasMatch())
            continue;
        if (german && parts.size() >= 2 && !given(parts.front()))
            continue;
        people.append(token);
    }
    QSet<QPair<qsizetype, qsizetype>> found;
    for (const NameTagger::Token &token : people)
        found.insert({token.start, token.length});

    // The words the text also writes in small letters, alone or in a hyphenated word or a command
    // ("debconf", "debconf-get-selections"): a thing's name, not a person's, where it is capitalised.
    QSet<QString> writtenSmall;
    for (const Word &u : units)
        if (u.kind == PieceKind::word && u.text == u.lower)
            for (const QString &part : u.lower.split(u'-', Qt::SkipEmptyParts))
                writtenSmall.insert(part);

    // Single capitalised words that may name a person, to be read once more beside their neighbours.
    struct Lone {
        qsizetype start, stop;
        bool person;
        bool givenName; // a given name of the lexicon that is not an ordinary word
    };
    QList<Lone> lone;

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
                                    return c == u'-' || c == u'*' || c == u'>' || c == u'\u2022' || c == u'\u2013'
                                           || c == u'\u00b7';
                                });
        // An item's number before it: "1.", "2)".
        const bool numbered = unitsBefore == 1 && beforeTrimmed.size() >= 2 && beforeTrimmed.size() <= 4
                              && (beforeTrimmed.back() == u'.' || beforeTrimmed.back() == u')')
                              && std::all_of(beforeTrimmed.begin(), beforeTrimmed.end() - 1, [](QChar c) { return c.isDigit(); });
        // What follows the run on its line, and whether the run heads a line of a list or of a rota:
        // it opens the line (after a bullet or an item's number at most) and ends it, or a dash, a
        // comma, a bracket or a number follows ("Radostina – Tuesday", "1. Blerta Hoxha, treasurer").
        const QStringView after = QStringView(text).sliced(stop, lineEnd - stop).trimmed();
        const bool separated = !after.isEmpty() && (QStringLiteral(",-(/;\u2013\u2014").contains(after.front()) || after.front().isDigit());
        const bool marked = (bulletOnly && !beforeTrimmed.isEmpty()) || numbered;
        const bool listItem = (bulletOnly || numbered) && (after.isEmpty() || separated || (after.front() == u'.' && after.size() == 1));
        const bool alone = bulletOnly && lastOnLine
                           && std::all_of(text.begin() + stop, text.begin() + lineEnd, [](QChar c) {
                                  return c.isSpace() || c == u',' || c == u'.' || c == u';';
                              });
        bool field = false, personField = false;
        if (unitsBefore <= 3 && beforeTrimmed.endsWith(u':')) {
            const QString label = beforeTrimmed.chopped(1).trimmed().toLower();
            field = true;
            // A short label of words: a field of people unless it is known to hold something else.
            const QString simple = label.simplified();
            // Its value holds names only: the run ends the line or a comma, a semicolon, an
            // address in angle brackets, a bracket or "and" follows it ("Guests: Zsófia Bognár, …"),
            // not a sentence ("Persistence : Superblock is persistent").
            static const QRegularExpression namesOnly(QStringLiteral("^(?:$|[,;<(&/]|(?:and|or|und|et|y)\\b)"));
            personField = !simple.isEmpty() && simple.count(u' ') <= 2 && !otherFields().contains(simple)
                          && std::all_of(simple.begin(), simple.end(), [](QChar c) {
                                 return c.isLetter() || c.isMark() || c == u' ' || c == u'-' || c == u'\'' || c == u'\u2019';
                             })
                          && namesOnly.match(after.toString()).hasMatch();
        }
        const bool belowLead = alone && leadLines().contains(previousLine(text, lineStart));
        // Where ordinary words may follow a name's first word ("Emeka Obi"): a field, a signature,
        // an addressee; a line of its own only after a given name, as headings fill lines too.
        const bool ordinaryAfterFirst = personField || belowLead || greeted || (alone && plainGiven(units[from].lower));

        // A firm: a firm's word in the run, or a legal form after it ("Lindenhof Bau GmbH").
        if (!titled && !greeted
            && (std::any_of(units.begin() + from, units.begin() + runEnd, [](const Word &u) { return firmWords().contains(u.lower); })
                || legalFormAfter().match(text.sliced(stop, std::min<qsizetype>(24, text.size() - stop))).hasMatch()))
            continue;

        // The cues beside a single word: the words before and after it, a possessive. A cue that
        // starts a sentence was left out of the run: "Ask Hery whether".
        const QString previous = from > runStart                                           ? units[from - 1].lower
                                 : runStart > 0 && gapBefore(runStart) == Gap::space ? units[runStart - 1].lower
                                                                                      : QString();
        const bool nextInWords = runEnd < units.size() && gapBefore(runEnd) == Gap::space
                                 && units[runEnd].kind == PieceKind::word && units[runEnd].text == units[runEnd].lower;
        const QString next = nextInWords ? units[runEnd].lower : QString();
        const bool possessive = runEnd < units.size() && units[runEnd].start == stop
                                && (units[runEnd].lower == u"'s" || units[runEnd].lower == u"\u2019s");
        // The words of a person's company: "met", "her brother", "Ask …", "… said", "… rang".
        // A word left out at a sentence's start is a cue only when it can be nothing but a verb
        // ("Ask", "Tell"), not when it may be a noun ("Project Phoenix").
        const bool verbBefore = !previous.isEmpty() && personVerb(previous, false)
                                && (from == runStart || !m_lexicon->inIndex(previous, nounPos));
        // A name spoken to after a comma: "Thanks, Ikaika, for …", "Thank you, Oyelaran!".
        const bool addressed = [&] {
            if (from != runStart || runStart == 0 || text.sliced(units[runStart - 1].end, start - units[runStart - 1].end).trimmed() != u",")
                return false;
            static const QSet<QString> spokenTo = wordSet({"thanks", "hi", "hello", "hey", "dear", "cheers", "sorry", "welcome",
                                                            "congratulations", "morning", "evening", "afternoon", "night", "bye"});
            const QString &word = units[runStart - 1].lower;
            return spokenTo.contains(word) || (word == u"you" && runStart >= 2 && units[runStart - 2].lower == u"thank");
        }();
        const bool cued = cuesBefore().contains(previous) || peopleWords().contains(previous) || verbBefore
                          || cuesAfter().contains(next) || addressed
                          || (!next.isEmpty() && personVerb(next, true));

        // What nameTokens made of it. A given name that is also a place's is a person's where a
        // person's words stand beside it ("Sydney said").
        const bool saysPerson = cuesAfter().contains(next) || (!next.isEmpty() && personVerb(next, true))
                                || peopleWords().contains(previous) || greetings().contains(previous)
                                || cuesBefore().contains(previous);
        // A single word that the tagger placed by its neighbours alone, not by the lexicon, is a
        // person's where a person's words stand beside it ("lunch with Hodan").
        const Entry *entry = m_lexicon->find(units[from].lower);
        const bool guessed = n == 1 && !(entry && (entry->proper == Proper::place || entry->proper == Proper::organisation))
                             && (given(units[from].lower) || unknown(units[from].lower));
        const bool towards = previous == u"to" || previous == u"from";
        const bool personContext =
            cued || (personPrepositions().contains(previous) && (!towards || given(units[from].lower)));
        if (taggedAs(start, stop, NameType::placeName) && !titled && !(n == 1 && given(units[from].lower) && saysPerson)
            && !(guessed && personContext))
            continue;
        const bool givenOverOrganisation =
            n >= 2 && n <= 3 && surnameLikeOrganisationWords().contains(units[runEnd - 1].lower)
            && std::all_of(units.begin() + from, units.begin() + runEnd - 1, [&](const Word &u) { return plainGiven(u.lower); });
        if (taggedAs(start, stop, NameType::organizationName) && !givenOverOrganisation && !titled
            && !(guessed && (personContext || possessive)))
            continue;
        // In German text a run of capitalised words is a run of nouns unless it starts with a given
        // name or stands where names do ("Die Grundsteuer Bescheide").
        if (german && n >= 2 && !given(units[from].lower) && !field && !belowLead && !greeted && !titled)
            continue;

        bool person = false;
        const QString &first = units[from].lower;
        if (titled || givenOverOrganisation) {
            person = n <= 4;
        } else if (n >= 2) {
            // A name of the lexicon that is also a word ("Will", "Temperance") leads a name only
            // before words that are not ordinary ("Will Harrington", not "Unique Taxpayer Reference").
            bool restFits = true, restNames = true;
            for (qsizetype k = from + 1; k < runEnd && restFits; ++k) {
                const QString &w = units[k].lower;
                const bool particle = particles().contains(units[k].text) || particleJoined(units[k]);
                const bool nameLike = plainGiven(w) || unknown(w) || knownPerson(w) || plainSurname(w) || particle;
                restNames = restNames && nameLike;
                restFits = nameLike || given(w) || (ordinaryAfterFirst && !programName(w));
            }
            const bool firstFits = plainGiven(first) || unknown(first)
                                   || (given(first) && restNames);
            person = n <= 4 && firstFits && restFits;
        } else if (belowLead || personField || greeted) {
            person = given(first) || unknown(first);
        } else if (!ordinary(first) && writtenSmall.contains(first)) {
            person = false;
        } else if (listItem
                   && (plainGiven(first) || plainSurname(first)
                       || (unknown(first) && first.size() >= 4 && (marked || separated)))) {
            person = !programName(first);
        } else {
            // A preposition that takes people or a possessive, which programs take as well.
            // "to" takes places more often than people, and so does "from" before "to" ("from
            // Leeds to York").
            const bool placeLike = previous == u"to" || (previous == u"from" && next == u"to");
            const bool weaklyCued = possessive || (personPrepositions().contains(previous) && (!placeLike || given(first)));
            if (plainGiven(first) && !programName(first))
                person = !units[from].sentenceInitial || cued || weaklyCued;
            else
                person = (given(first) || unknown(first)) && (cued || (weaklyCued && !programName(first)));
        }
        if (n == 1 && !programName(first) && (given(first) || unknown(first)))
            lone.append({start, stop, person || found.contains({start, stop - start}), plainGiven(first)});
        if (person && !found.contains({start, stop - start})) {
            found.insert({start, stop - start});
            people.append({start, stop - start, NameType::personalName});
        }
    }
    auto add = [&](qsizetype start, qsizetype stop) {
        if (!found.contains({start, stop - start})) {
            found.insert({start, stop - start});
            people.append({start, stop - start, NameType::personalName});
        }
    };

    // One of two names joined by "and" or "&" is a person when the other is: "Rúni & Ilinca".
    static const QSet<QString> joiners = wordSet({"and", "&", "und", "et", "y", "e", "en", "och", "og"});
    for (int pass = 0; pass < 2; ++pass)
        for (qsizetype k = 0; k + 1 < lone.size(); ++k) {
            Lone &a = lone[k], &b = lone[k + 1];
            if ((a.person && b.person) || b.start - a.stop > 6)
                continue;
            const QString between = text.sliced(a.stop, b.start - a.stop).trimmed().toLower();
            if (!joiners.contains(between))
                continue;
            // Neither a person yet: two names joined by "&" are people when one is a given name
            // ("Nkiru & Tadeusz"); a firm so joined has a firm's word or legal form after it.
            if (!a.person && !b.person) {
                if (between != u"&" || !(a.givenName || b.givenName)
                    || legalFormAfter().match(text.sliced(b.stop, std::min<qsizetype>(24, text.size() - b.stop))).hasMatch())
                    continue;
                a.person = b.person = true;
                add(a.start, a.stop);
                add(b.start, b.stop);
                continue;
            }
            Lone &other = a.person ? b : a;
            other.person = true;
            add(other.start, other.stop);
        }

    // Two single names joined by "&", which the tagger reads as a firm's: people when one of them
    // is a given name or already a person and neither is an ordinary word ("Gwenllian & Moussa",
    // not "Marks & Spencer").
    static const QRegularExpression joinedPair(
        QStringLiteral("^(\\p{Lu}[\\p{L}\\p{M}'\\-]+)[ \\t]*&[ \\t]*(\\p{Lu}[\\p{L}\\p{M}'\\-]+)$"));
    for (const NameTagger::Token &token : named) {
        if (token.tag != NameType::organizationName)
            continue;
        const QRegularExpressionMatch match = joinedPair.match(text.sliced(token.start, token.length));
        if (!match.hasMatch())
            continue;
        const QString a = match.captured(1).toLower(), b = match.captured(2).toLower();
        auto nameLike = [&](const QString &w) { return (given(w) || unknown(w)) && !ordinary(w) && !programName(w); };
        const qsizetype aStart = token.start + match.capturedStart(1), bStart = token.start + match.capturedStart(2);
        const bool onePerson = found.contains({aStart, match.capturedLength(1)}) || found.contains({bStart, match.capturedLength(2)});
        if (nameLike(a) && nameLike(b) && (given(a) || given(b) || onePerson)) {
            add(token.start + match.capturedStart(1), token.start + match.capturedEnd(1));
            add(token.start + match.capturedStart(2), token.start + match.capturedEnd(2));
        }
    }

    // Names in small letters, as notes are written: a given name and surname of the lexicon
    // ("kavitha ramasamy"), or a given name after a title, a kinship word or a person's verb
    // ("told auntie nino", "rang tendai").
    auto smallWord = [&](qsizetype k) {
        const Word &u = units[k];
        return u.kind == PieceKind::word && u.text == u.lower && u.text.size() >= 2 && !isFunctionWord(u.lower)
               && !programName(u.lower) && !codeLike(text, u.start, u.end)
               && std::all_of(u.text.begin(), u.text.end(), [](QChar c) { return c.isLetter() || c.isMark() || c == u'-'; });
    };
    for (qsizetype k = 0; k < units.size(); ++k) {
        if (!smallWord(k) || calendarWord(units[k].lower))
            continue;
        const QString &w = units[k].lower;
        const bool spaced = k > 0 && gapBefore(k) == Gap::space;
        const QString &previous = spaced ? units[k - 1].lower : QString();
        // A title, a kinship word or one of the usual verbs before it may lead an unknown word;
        // any other verb of saying only a given name.
        const bool closeCue = spaced && units[k - 1].text == previous
                              && (nameLeads().contains(previous) || peopleWords().contains(previous)
                                  || cuesBefore().contains(previous));
        const bool cued = closeCue || (spaced && units[k - 1].text == previous && personVerb(previous, false));
        const bool nextSurname = k + 1 < units.size() && gapBefore(k + 1) == Gap::space && smallWord(k + 1)
                                 && (plainSurname(units[k + 1].lower) || plainGiven(units[k + 1].lower)
                                     || (!m_lexicon->find(units[k + 1].lower) && !ordinary(units[k + 1].lower)
                                         && !PersonNames::known(units[k + 1].lower) && closeCue));
        // An ordinary word is a name only after a title or a kinship word ("aunt hazel").
        const bool kinBefore = closeCue && (nameLeads().contains(previous) || peopleWords().contains(previous));
        bool person = false;
        if (plainGiven(w))
            person = cued || nextSurname;
        else if (given(w) && ordinary(w))
            person = kinBefore;
        else if (!ordinary(w) && !m_lexicon->find(w) && !PersonNames::known(w))
            person = closeCue;
        if (!person)
            continue;
        const qsizetype last = nextSurname ? k + 1 : k;
        add(units[k].start, units[last].end);
        k = last;
    }

    // Names in capitals after a field of people: "PATIENT: CHATHURA WIJESINGHE", "ATTN: DR …".
    static const QRegularExpression capitalField(
        QStringLiteral("^[ \\t]*([\\p{L}][\\p{L} '\\-]{0,30}):[ \\t]*((?:[\\p{Lu}][\\p{Lu}\\p{M}'\\-]*\\.?[ \\t]+){0,4}[\\p{Lu}][\\p{Lu}\\p{M}'\\-]+)[ \\t]*$"),
        QRegularExpression::MultilineOption);
    for (auto m = capitalField.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch match = m.next();
        if (otherFields().contains(match.captured(1).simplified().toLower()))
            continue;
        qsizetype start = match.capturedStart(2);
        const qsizetype stop = match.capturedEnd(2);
        QStringList parts = match.captured(2).split(QRegularExpression(QStringLiteral("[ \\t]+")), Qt::SkipEmptyParts);
        // A leading title stays: "DR ZUZANA …".
        while (parts.size() > 1 && nameLeads().contains(parts.front().toLower().remove(u'.'))) {
            start = text.indexOf(parts[1], start + parts.front().size());
            parts.removeFirst();
        }
        const bool names = std::all_of(parts.begin(), parts.end(), [&](const QString &part) {
            const QString lower = part.toLower();
            return lower.size() >= 2 && !calendarWord(lower) && !programName(lower)
                   && (given(lower) || PersonNames::surname(lower) || unknown(lower));
        });
        // One word in capitals after a label in small letters is as often a firm's ("To: HMRC").
        const QString label = match.captured(1);
        const bool capitalLabel = label.toUpper() == label;
        if (names && (parts.size() >= 2 || capitalLabel) && start >= 0 && start < stop)
            add(start, stop);
    }

    std::stable_sort(people.begin(), people.end(), [](const NameTagger::Token &a, const NameTagger::Token &b) {
        return a.start < b.start;
    });
    return people;
}
