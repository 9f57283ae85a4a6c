#include "Platform/Masking/RunReadings.h"

#include "Platform/FirstNames.h"
#include "Platform/LanguageTagger.h"
#include "Platform/LanguageTaggerLexicon.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/Organisations.h"
#include "Platform/Masking/PersonPositions.h"
#include "Platform/PlaceNames.h"

#include <algorithm>
#include <optional>

namespace NameMasking {

namespace {

using NameType = NameTagger::NameType;

// What a run's reading weighs: each cue adds its weight to the person's side or to the safe side,
// and the stronger side wins. The name lexicon alone (a given name before names of the lexicon)
// outweighs any one hand list of firms', institutions' or products' words; a legal form, an
// eponym's noun or a context that reads as a place's outweighs a lone name.
namespace weight {
constexpr int title = 6;         // "Dr", "Canon", "Revd" before it
constexpr int leadWord = 3;      // a kinship word or a greeting before it
constexpr int position = 6;      // a team sheet's number, "Thanks to …,", "Targets for …:"
constexpr int personVerb = 4;    // "met …", "… said"
constexpr int givenName = 2;     // its first word a given name of the lexicon
constexpr int commonGiven = 1;   // … and a common one
constexpr int namesAfter = 3;    // names of the lexicon after that given name
constexpr int surname = 1;       // a surname of the lexicon anywhere in it
constexpr int taggerPerson = 1;  // the tagger's own reading
constexpr int listed = 3;        // a word of a hand list of firms, institutions or products
constexpr int placeWords = 3;    // a preposition of places before a run a list already calls safe
constexpr int taggerSafe = 2;    // the tagger reads it as a firm
constexpr int place = 5;         // the gazetteer or WordNet where its context reads as a place's
constexpr int workTitle = 4;     // between quotes alone: a novel's, a film's title
constexpr int emphasised = 7;    // between emphasis marks alone: *Persuasion*, _Middlemarch_
constexpr int writtenSmall = 4;  // the text writes its one word in small letters elsewhere
constexpr int headNoun = 3;      // a common noun of its language heads it: "Ketteridge Library", "Casa Cultural"
constexpr int sure = 6;          // a person's side this strong needs no more: a verb beside a given name
constexpr int decisive = 20;     // a legal form, an eponym's noun
} // namespace weight

struct Evidence {
    int person = 0;
    int safe = 0;
    Reading kind = Reading::word; // the strongest safe reading
    int strongest = 0;

    void forSafe(Reading reading, int w)
    {
        safe += w;
        if (w > strongest) {
            strongest = w;
            kind = reading;
        }
    }
    // A tie goes to the safe side: the person's side must say more than the lists.
    bool safeWins() const { return safe > 0 && safe >= person; }
};

class Reader {
public:
    Reader(const MaskingText &text, const NameWords &words, const QList<NameTagger::Token> &tagged)
        : t(text)
        , w(words)
        , u(text.units())
        , tagged(tagged)
        , teamLines(findTeamLines())
        , headerLines(findHeaderLines())
    {
    }

    Reading read(const NameRun &run) const
    {
        const qsizetype n = run.to - run.from;
        const QString &first = u[run.from].lower;
        if (givenNamesBeforeSurnameHead(t, w, run))
            return Reading::person;
        // A title or a kinship word alone ("Mr & Mrs Obi", "Mum").
        if (n == 1 && (NameWords::title(first) || NameWords::kin(first) || NameWords::greeting(first)))
            return Reading::word;
        // Post-nominals after a comma ("Hedda Quint EA, CPA").
        if (std::all_of(u.begin() + run.from, u.begin() + run.to, [](const Unit &x) { return postNominal(x.text); }))
            return Reading::acronym;
        if (headerLines[u[run.from].line])
            return Reading::header;
        const Evidence e = weigh(run);
        if (e.safeWins())
            return e.kind;
        if (run.led) {
            // A greeting that is a word of the sentence too leads a name, not a plain word the
            // lexicon also holds as a surname ("Welcome Back"); a title, a kinship word or an
            // address ("Dear Baker", "Hi Wood") leads either.
            static const QSet<QString> address{QStringLiteral("dear"), QStringLiteral("dearest"), QStringLiteral("hi"),
                                               QStringLiteral("hello"), QStringLiteral("hey"), QStringLiteral("hiya")};
            const QString &lead = run.from > 0 ? u[run.from - 1].lower : first;
            if (!ledByTitle(run) && NameWords::greeting(lead) && !address.contains(lead) && onlyWordSurnames(run))
                return Reading::word;
            return n == 1 && w.plainWord(first) && !NameWords::calendar(first) && !w.given(first) ? Reading::word
                                                                                                   : Reading::person;
        }
        if (n == 1 && NameWords::calendar(first))
            return Reading::calendar;
        // A feast or a day and words after it: "Christmas Eve", "Easter Monday", "Boxing Day".
        if (n >= 2 && NameWords::calendar(first)
            && std::all_of(u.begin() + run.from + 1, u.begin() + run.to,
                           [&](const Unit &x) { return w.ordinary(x.lower) || NameWords::calendar(x.lower); }))
            return Reading::calendar;
        // A month or a day of the paragraph's language that is a name elsewhere ("im Mai").
        if (n == 1 && WordLists::calendarWord(first) && t.language(run.from) != WordLists::Language::english
            && !personCue(run))
            return Reading::calendar;
        if (run.honoured || personPosition(run))
            return Reading::person;
        if (fieldLabel(run) || closingWord(run))
            return Reading::word;
        if (afterArticle(run) || beforeNumber(run))
            return Reading::thing;
        if (germanArticleFirst(run))
            return Reading::noun;
        if (belowStreet(run))
            return Reading::place;
        if (run.shape == Shape::capitals)
            return readCapitals(run);
        if (const std::optional<bool> pair = ampersandPair(run))
            return *pair ? Reading::person : Reading::organisation;
        if (run.shape == Shape::small)
            return readSmall(run);
        // In German a capitalised word is as likely a noun as a name: words the dictionary has
        // are nouns ("Deutsche Bahn"; not "Wendel Kraut", nor "Ottwin" below a closing line).
        if (t.language(run.from) == WordLists::Language::german && !w.given(first)
            && std::all_of(u.begin() + run.from, u.begin() + run.to,
                           [&](const Unit &x) { return w.languageWord(t, &x - u.data()); }))
            return Reading::noun;
        // A given name beside a verb of a person's is one, though the text writes it small too.
        if (n == 1 && e.person >= weight::sure && !w.commonWord(first))
            return Reading::person;
        return readCapitalised(run);
    }

private:
    const MaskingText &t;
    const NameWords &w;
    const QList<Unit> &u;
    const QList<NameTagger::Token> &tagged;
    const QList<int> teamLines; // per line: the number-and-name pairs of a team sheet on it, or 0
    const QList<bool> headerLines; // per line: the header row of a table

    // A word of a column's header: an ordinary word, an acronym, a field's abbreviation, or a
    // short word that is no name ("Qty").
    bool label(const Unit &x) const
    {
        if (x.shape == Shape::capitals || NameWords::fieldAbbreviation(x.lower))
            return true;
        if (w.ordinary(x.lower))
            return !(w.given(x.lower) && !w.commonWord(x.lower) && x.shape == Shape::capitalised && !t.writtenSmall(x.lower));
        return x.text.size() <= 4 && !w.lexiconName(x.lower);
    }

    // The first row of a table (cells parted by tabs or bars, or by two commas or semicolons and
    // more, as many on the row below) whose cells hold no digit and only words of labels:
    // "Item<TAB>Qty<TAB>Price", not a first row of names. Found once for the text.
    QList<bool> findHeaderLines() const
    {
        auto separators = [&](qsizetype line) {
            const QStringView text = t.lineText(line);
            for (QChar sep : {QChar(u'\t'), QChar(u'|'), QChar(u';'), QChar(u',')}) {
                const qsizetype n = text.count(sep);
                if (n >= ((sep == u'\t' || sep == u'|') ? 1 : 2))
                    return std::pair<QChar, qsizetype>{sep, n};
            }
            return std::pair<QChar, qsizetype>{QChar(), 0};
        };
        QList<bool> header(t.lineCount(), false);
        std::pair<QChar, qsizetype> previous{QChar(), 0}, here = t.lineCount() > 0 ? separators(0) : previous;
        for (qsizetype line = 0; line + 1 < t.lineCount(); ++line) {
            const std::pair<QChar, qsizetype> next = separators(line + 1);
            if (here.second > 0 && next == here && previous != here) {
                const QStringView text = t.lineText(line);
                bool labels = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
                for (qsizetype k = t.firstUnitOfLine(line); labels && k < t.endUnitOfLine(line); ++k)
                    labels = label(u[k]);
                header[line] = labels;
            }
            previous = here;
            here = next;
        }
        return header;
    }

    // What says person and what says safe about the run.
    Evidence weigh(const NameRun &run) const
    {
        Evidence e;
        const qsizetype n = run.to - run.from;
        const QString &first = u[run.from].lower;
        if (run.led)
            e.person += ledByTitle(run) ? weight::title : weight::leadWord;
        // Firms say and write as people do: a verb counts for a run with a name in it that is no word.
        const bool nameInIt = (w.given(first) && !w.commonWord(first)) || std::any_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) {
                                  return w.lexiconName(x.lower) && !w.ordinary(x.lower);
                              });
        // A verb of saying after it counts for a surname of the lexicon that is a word too ("Starling
        // said"), and so does a verb of dealing with someone before it with the clause going on
        // after it ("Ask Potter about it").
        const bool lexiconNameInIt = std::any_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) { return w.lexiconName(x.lower); });
        if ((nameInIt && personCue(run)) || (lexiconNameInIt && saidAfter(run)))
            e.person += weight::personVerb;
        if (n == 1 && lexiconNameInIt && smallPersonPosition(t, run.from, false))
            e.person += weight::position;
        if (run.honoured)
            e.person += weight::position;
        if (personPosition(run))
            e.person += weight::position;
        if (w.given(first) && !w.plainWord(first)) {
            e.person += weight::givenName + (FirstNames::contains(first) ? weight::commonGiven : 0);
            if (personByName(run))
                e.person += weight::namesAfter;
        }
        if (std::any_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) { return w.surname(x.lower); }))
            e.person += weight::surname;
        if (tagged_(run, NameType::personalName))
            e.person += weight::taggerPerson;

        const OrganisationCue firm = organisationCue(t, w, run);
        if (firm == OrganisationCue::decisive)
            e.forSafe(Reading::organisation, weight::decisive);
        else if (firm == OrganisationCue::listed && !(run.led && n == 1))
            e.forSafe(Reading::organisation, weight::listed);
        // A product's word opens its name ("Kindle Paperwhite"); after a name it is a surname.
        if (NameWords::product(first))
            e.forSafe(Reading::product, weight::listed);
        if (e.safe > 0 && placePreposition(run))
            e.forSafe(Reading::place, weight::placeWords);
        if (run.led)
            return e;
        if (const int title = workTitle(run))
            e.forSafe(Reading::thing, title);
        if (headedByNoun(run))
            e.forSafe(Reading::thing, weight::headNoun);
        if (n == 1 && run.shape != Shape::small && t.writtenSmall(first))
            e.forSafe(Reading::word, weight::writtenSmall);
        if (run.shape != Shape::capitals && place(run))
            e.forSafe(Reading::place, weight::place);
        if (tagged_(run, NameType::organizationName) && !byNeighbourOnly(run) && ampersandPair(run) != std::optional<bool>(true))
            e.forSafe(Reading::organisation, weight::taggerSafe);
        return e;
    }

    // A name of several words whose head is a common noun of its paragraph's language that no one
    // is called: the last word in English, German and Dutch ("Ketteridge Library", "Wendlebury
    // Shopping Centre"); in the Romance languages and Polish the first, before a particle or
    // another word of the language, or with one last ("Iglesia de San Rafael", "Casa Cultural
    // de Benfica"), and no person's name after it. German puts its nouns before names too ("Trainer Jürgen"), so its first word says
    // nothing.
    bool headedByNoun(const NameRun &run) const
    {
        if (run.to - run.from < 2)
            return false;
        auto plainNoun = [&](qsizetype k) {
            const Unit &x = u[k];
            if (x.shape != Shape::capitalised || x.text.size() < 3 || w.lexiconName(x.lower) || !w.languageWord(t, k))
                return false;
            switch (t.language(k)) {
            case WordLists::Language::english:
                // A noun WordNet's tagged texts use, or an institution's: a rarer one is as often a
                // surname nobody listed ("Crake").
                return w.noun(x.lower) && !w.adjective(x.lower)
                       && (w.nounUses(x.lower) > 0 || institutionHead(x.lower));
            case WordLists::Language::german:
                return WordLists::germanNoun(x.lower);
            default:
                return true;
            }
        };
        // A given name before names of the lexicon or words nobody knows ("Foto di Ottavina
        // Brandolini"); one that is a word of the language opens no name here ("Santa María").
        auto personInside = [&](qsizetype from, qsizetype to) {
            for (qsizetype k = from; k + 1 < to; ++k)
                if (w.given(u[k].lower) && !w.plainWord(u[k].lower) && !w.languageWord(t, k)
                    && (w.lexiconName(u[k + 1].lower) || !w.ordinary(u[k + 1].lower)))
                    return true;
            return false;
        };
        // A German or a Dutch surname is as often a noun of the language ("Greetje Bolwerk").
        auto givenBefore = [&] {
            return std::any_of(u.begin() + run.from, u.begin() + run.to - 1,
                               [&](const Unit &x) { return w.given(x.lower) && !w.plainWord(x.lower); });
        };
        switch (t.language(run.from)) {
        case WordLists::Language::english:
            return plainNoun(run.to - 1);
        case WordLists::Language::german:
        case WordLists::Language::dutch:
            return plainNoun(run.to - 1) && !givenBefore();
        default:
            return plainNoun(run.from) && (particle(u[run.from + 1]) || plainNoun(run.from + 1) || plainNoun(run.to - 1))
                   && !personInside(run.from + 1, run.to);
        }
    }

    // Plain words that the lexicon may also hold as surnames, and nothing else.
    bool onlyWordSurnames(const NameRun &run) const
    {
        return std::all_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) {
            return initial(x) || particle(x) || (w.ordinary(x.lower) && !w.given(x.lower));
        });
    }

    bool ledByTitle(const NameRun &run) const
    {
        for (qsizetype k = run.from - 1; k >= 0 && k >= run.from - 3; --k) {
            if (NameWords::title(u[k].lower))
                return true;
            if (!NameWords::title(u[k].lower) && !NameWords::kin(u[k].lower) && !NameWords::greeting(u[k].lower))
                return false;
        }
        return false;
    }

    bool placePreposition(const NameRun &run) const
    {
        static const QSet<QString> at{QStringLiteral("in"),   QStringLiteral("at"),      QStringLiteral("near"),
                                      QStringLiteral("into"), QStringLiteral("around"),  QStringLiteral("outside"),
                                      QStringLiteral("past"), QStringLiteral("through"), QStringLiteral("along")};
        return run.from > 0 && t.gapBefore(run.from) == Gap::space && at.contains(u[run.from - 1].lower);
    }

    // Where only a person stands: a team sheet's name after its shirt number ("2 Mason, 6 Hunter,
    // 10 Stone", or one pair a line), "Thanks to …," and "Targets for …:" at a line's head.
    bool personPosition(const NameRun &run) const
    {
        const qsizetype n = run.to - run.from;
        if (n > 3 || run.from == 0 || t.gapBefore(run.from) != Gap::space)
            return false;
        const Unit &before = u[run.from - 1];
        if (teamLines[u[run.from].line] > 0 && teamPair(run.from - 1))
            return true;
        if (run.from < 2 || t.gapBefore(run.from - 1) != Gap::space)
            return false;
        const QString &lead = u[run.from - 2].lower;
        const QStringView after = t.between(run.to < u.size() ? run.to : run.to - 1);
        const bool comma = run.to < u.size() && u[run.to].line == u[run.to - 1].line && after.trimmed().startsWith(u',');
        if (before.lower == u"to" && (lead == u"thanks" || lead == u"thank" || lead == u"grateful") && comma)
            return true;
        // "Targets for Aster:": a label's "for" and a name before its colon.
        const Unit &last = u[run.to - 1];
        const qsizetype end = last.end;
        const bool colon = end < t.text().size() && t.text()[end] == u':';
        return before.lower == u"for" && colon && run.from - 2 == t.firstUnitOfLine(before.line)
               && w.lexiconName(u[run.from].lower) && !NameWords::calendar(u[run.from].lower);
    }

    // A shirt number and a name of the lexicon after it, the name ending its line or before a comma.
    bool teamPair(qsizetype number) const
    {
        if (number + 1 >= u.size() || u[number].shape != Shape::other || u[number].line != u[number + 1].line
            || t.gapBefore(number + 1) != Gap::space || u[number].text.size() > 2)
            return false;
        if (!std::all_of(u[number].text.begin(), u[number].text.end(), [](QChar c) { return c.isDigit(); }))
            return false;
        const Unit &name = u[number + 1];
        if (name.shape != Shape::capitalised || !w.lexiconName(name.lower) || NameWords::calendar(name.lower))
            return false;
        const qsizetype next = number + 2;
        return next >= u.size() || u[next].line != name.line || t.between(next).trimmed().startsWith(u',')
               || t.between(next).trimmed().startsWith(u';');
    }

    // Lines of a team sheet: three pairs or more on a line, or on three lines or more in a row that
    // hold one pair each. Found once for the text.
    QList<int> findTeamLines() const
    {
        QList<int> pairs(t.lineCount(), 0);
        QList<bool> single(t.lineCount(), false);
        for (qsizetype k = 0; k + 1 < u.size(); ++k)
            if (teamPair(k))
                ++pairs[u[k].line];
        for (qsizetype line = 0; line < t.lineCount(); ++line)
            single[line] = pairs[line] == 1 && t.endUnitOfLine(line) - t.firstUnitOfLine(line) == 2;
        QList<int> team(t.lineCount(), 0);
        for (qsizetype line = 0; line < t.lineCount();) {
            qsizetype end = line;
            while (end < t.lineCount() && single[end])
                ++end;
            for (qsizetype k = line; k < end && end - line >= 3; ++k)
                team[k] = 1;
            if (pairs[line] >= 3)
                team[line] = pairs[line];
            line = end > line ? end : line + 1;
        }
        return team;
    }

    // The run alone between quotes or emphasis marks: "Emma", *Middlemarch*, _Persuasion_; the
    // weight of that as a title of a work, or 0. A name quoted before an address is a person's
    // (From: "Tamsin Pellow" <…>), and so is a nickname between names (Tom "Tiny" Harris).
    int workTitle(const NameRun &run) const
    {
        const QString &s = t.text();
        const qsizetype start = u[run.from].start, end = u[run.to - 1].end;
        if (start == 0 || end >= s.size())
            return 0;
        const QChar open = s[start - 1], close = s[end];
        if ((open == u'*' || open == u'_') && close == open)
            return weight::emphasised;
        const bool quoted = (open == close && (open == u'"' || open == u'\'')) || (open == u'\u201C' && close == u'\u201D')
                            || (open == u'\u2018' && close == u'\u2019');
        if (!quoted)
            return 0;
        const QStringView after = QStringView(s).sliced(end + 1).left(3).trimmed();
        const QStringView before = QStringView(s).sliced(0, start - 1).right(3).trimmed();
        if (after.startsWith(u'<') || after.startsWith(u'(') || before.endsWith(u':') || before.endsWith(u'='))
            return 0;
        const bool nameAround = run.from > 0 && run.to < u.size() && u[run.from - 1].shape == Shape::capitalised
                                && u[run.to].shape == Shape::capitalised && u[run.from - 1].line == u[run.to].line;
        return nameAround ? 0 : weight::workTitle;
    }

    // A single capitalised word before a noun in small letters that is no verb: a brand or a
    // thing's name used as an attribute ("Heinz beans", "Debian packages"); a person stands before
    // a verb ("Tamsin cooks") or a day said from today ("Tamsin tomorrow").
    bool beforeCommonNoun(const NameRun &run) const
    {
        if (run.to >= u.size() || t.gapBefore(run.to) != Gap::space)
            return false;
        const Unit &next = u[run.to];
        // A noun of a letter or two names a letter or a unit ("e", "km"); there it is another
        // language's "and" or a measure.
        if (next.shape != Shape::small || next.text.size() < 3 || w.function(next.lower) || w.personVerb(next.lower, true))
            return false;
        // The days said from today, which WordNet files as nouns, say when, not what ("Hodan today").
        static const QSet<QString> days{QStringLiteral("today"), QStringLiteral("tonight"), QStringLiteral("tomorrow"),
                                        QStringLiteral("yesterday")};
        if (days.contains(next.lower))
            return false;
        // Read as a noun more often than as a verb or an adjective in WordNet's tagged texts.
        const auto &lexicon = w.tagger().lexicon();
        const std::optional<QString> noun = w.tagger().nounLemma(next.lower);
        if (!noun)
            return false;
        const std::optional<QString> verb = lexicon.base(next.lower, TaggerLexicon::verbPos);
        const std::uint32_t asNoun = lexicon.count(*noun, TaggerLexicon::nounPos);
        const std::uint32_t asVerb = verb ? lexicon.count(*verb, TaggerLexicon::verbPos) : 0;
        const std::uint32_t asAdjective = lexicon.count(next.lower, TaggerLexicon::adjPos);
        return asNoun >= asVerb && asNoun >= asAdjective && (asVerb == 0 || asNoun > asVerb);
    }

    // A single word after "the", "a" or "an": a thing's name ("along the Calder"); so are words
    // after it that a noun heads or that no given name opens ("the Ketteridge Library").
    bool afterArticle(const NameRun &run) const
    {
        if (run.to - run.from > 3 || run.from == 0 || t.gapBefore(run.from) != Gap::space)
            return false;
        const QString &before = u[run.from - 1].lower;
        if (before != u"the" && before != u"a" && before != u"an")
            return false;
        if (run.to - run.from > 1)
            return headedByNoun(run) || !(w.given(u[run.from].lower) && !w.ordinary(u[run.from].lower));
        // "the Okonkwos": a family by its name in the plural.
        const QString &word = u[run.from].lower;
        const bool family = word.size() > 3 && word.endsWith(u's') && !w.ordinary(word) && !w.wordNetPlace(word)
                            && !w.ordinary(word.chopped(1));
        return !family;
    }

    // A single word before a number that it names: "Ward 14", "Platform 9", "Gate 32B"; a given
    // name is someone's with an age or a number of theirs after it ("Juniper 7").
    bool beforeNumber(const NameRun &run) const
    {
        if (run.to - run.from != 1 || run.to >= u.size() || t.gapBefore(run.to) != Gap::space)
            return false;
        const Unit &next = u[run.to];
        if (next.text.isEmpty() || !next.text.front().isDigit() || next.text.size() > 5)
            return false;
        const QString &lower = u[run.from].lower;
        if (!w.ordinary(lower))
            return false;
        if (!w.given(lower))
            return true;
        // A given name that is a noun too names a thing where its number goes on into the sentence
        // ("from Ward 14 to"), not where a list of ages goes on ("Rose 7, Grace 4", "Rose 7 and").
        if (w.nounUses(lower) < 3)
            return false;
        const qsizetype after = run.to + 1;
        if (after >= u.size() || u[after].line != next.line)
            return false;
        const QStringView gap = t.between(after).trimmed();
        return gap.isEmpty() && u[after].shape == Shape::small && u[after].lower != u"and";
    }

    // A German noun phrase: an article opens the run ("Die Wohnungs Verwaltung").
    bool germanArticleFirst(const NameRun &run) const
    {
        static const QSet<QString> articles{QStringLiteral("Der"), QStringLiteral("Die"), QStringLiteral("Das"),
                                            QStringLiteral("Den"), QStringLiteral("Dem"), QStringLiteral("Des"),
                                            QStringLiteral("Eine"), QStringLiteral("Einen"), QStringLiteral("Einem"),
                                            QStringLiteral("Einer")};
        return run.to - run.from >= 2 && articles.contains(u[run.from].text);
    }

    // A line of its own below a street line, or below the line below one: a town, a county.
    bool belowStreet(const NameRun &run) const
    {
        const qsizetype line = u[run.from].line;
        if (run.from != t.firstUnitOfLine(line) || run.to != t.endUnitOfLine(line))
            return false;
        for (qsizetype above = line - 1, seen = 0; above >= 0 && seen < 2; --above) {
            if (t.lineText(above).trimmed().isEmpty())
                return false;
            if (NameWords::streetLine(t.lineText(above)))
                return true;
            ++seen;
        }
        return false;
    }

    // A person's verb before the run ("met Amanda", "Ask Savannah") or after it in a form with
    // its subject before it ("Sydney said").
    bool personCue(const NameRun &run) const
    {
        if (run.from > 0 && t.gapBefore(run.from) == Gap::space
            && (u[run.from - 1].shape == Shape::small || u[run.from - 1].sentenceInitial)
            && w.personVerb(u[run.from - 1].lower, false))
            return true;
        return run.to < u.size() && t.gapBefore(run.to) == Gap::space && u[run.to].shape == Shape::small
               && w.personVerb(u[run.to].lower, true);
    }

    bool saidAfter(const NameRun &run) const
    {
        static const QSet<QString> saying = utf8Set({"said", "says", "told", "tells", "asked", "asks", "wrote", "writes",
                                                      "replied", "replies", "agreed", "agrees", "thinks", "thought",
                                                      "phoned", "rang", "texted", "emailed", "called", "explained"});
        return run.to < u.size() && t.gapBefore(run.to) == Gap::space && saying.contains(u[run.to].lower);
    }

    // A field's label at the head of its line: "Subject:", "Bcc:", "Carer:".
    bool fieldLabel(const NameRun &run) const
    {
        const Unit &last = u[run.to - 1];
        const qsizetype lineEnd = t.lineEnd(last.line);
        qsizetype colon = last.end;
        while (colon < lineEnd && (t.text()[colon] == u' ' || t.text()[colon] == u')'))
            ++colon;
        if (colon >= lineEnd || t.text()[colon] != u':')
            return false;
        const QString label = QStringView(t.text()).sliced(u[run.from].start, last.end - u[run.from].start).toString().toLower();
        if (NameWords::peopleField(label) || NameWords::fieldAbbreviation(label))
            return true;
        return run.from == t.firstUnitOfLine(last.line)
               && std::all_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) { return w.ordinary(x.lower); });
    }

    // A word of a closing line ("Love,", "Best wishes,"), or a name that is also a word opening
    // a sentence before a pronoun ("Hope you are well", "Will you").
    bool closingWord(const NameRun &run) const
    {
        const Unit &x = u[run.from];
        if (!x.sentenceInitial)
            return false;
        // Closing lines are short: a long line is read no further (and not once per run).
        const QStringView whole = t.lineText(x.line);
        QString line = whole.size() <= 60 ? whole.trimmed().toString().toLower() : QString();
        while (!line.isEmpty() && (line.back().isPunct() || line.back().isSpace()))
            line.chop(1);
        if (NameWords::closingLine(line.simplified()))
            return true;
        static const QSet<QString> pronouns{QStringLiteral("you"), QStringLiteral("your"), QStringLiteral("we"),
                                            QStringLiteral("i"),   QStringLiteral("me"),   QStringLiteral("us"),
                                            QStringLiteral("it"),  QStringLiteral("the"),  QStringLiteral("this")};
        return run.to - run.from == 1 && w.ordinary(x.lower) && run.to < u.size() && t.gapBefore(run.to) == Gap::space
               && pronouns.contains(u[run.to].lower);
    }

    // Two single names joined by "&": people unless either is an ordinary word in common use or a legal form
    // follows ("Rúni & Ilinca", not "Marks & Spencer" or "Dolce & Gabbana S.r.l."); nothing when
    // the run is not so joined.
    std::optional<bool> ampersandPair(const NameRun &run) const
    {
        if (run.to - run.from != 1)
            return std::nullopt;
        const qsizetype k = run.from;
        qsizetype other = -1;
        if (k + 1 < u.size() && t.between(k + 1).trimmed() == u"&" && u[k].line == u[k + 1].line)
            other = k + 1;
        else if (k > 0 && t.between(k).trimmed() == u"&" && u[k].line == u[k - 1].line)
            other = k - 1;
        if (other < 0 || u[other].shape != Shape::capitalised)
            return std::nullopt;
        const qsizetype second = std::max(k, other);
        const bool firm = organisation(t, w, NameRun{second, second + 1, Shape::capitalised});
        // A given name seldom used as a word counts as a name ("Jasper & Ifeoma"; not "Rose & Crown").
        auto name = [&](const QString &lower) { return !w.ordinary(lower) || (w.given(lower) && !w.commonWord(lower)); };
        return !firm && name(u[k].lower) && name(u[other].lower);
    }

    bool initial(const Unit &x) const { return x.text.size() == 1; }
    bool particle(const Unit &x) const { return x.shape == Shape::small && NameWords::particle(x.text); }

    // A word used as a word, not as a name: an ordinary word that is no name of the lexicon; or a
    // name that is also a word where the text writes it in small letters, or where it opens a
    // sentence and is no given name.
    bool usedAsWord(const Unit &x) const
    {
        if (!w.ordinary(x.lower))
            return t.writtenSmall(x.lower) && !w.lexiconName(x.lower);
        if (!w.lexiconName(x.lower))
            return true;
        if (t.writtenSmall(x.lower))
            return true;
        // At a sentence's start a capital says nothing: a word is a word there unless it is a
        // given name seldom used as a word ("Clay", not "Name" or "River").
        return x.sentenceInitial && (!w.given(x.lower) || w.commonWord(x.lower));
    }

    // The words of a person's name: names of the lexicon, words nobody knows, initials, particles.
    bool nameLike(const Unit &x) const
    {
        if (initial(x) || particle(x))
            return true;
        if (usedAsWord(x))
            return false;
        if (w.ordinary(x.lower))
            return w.lexiconName(x.lower);
        return !w.adjective(x.lower) || w.lexiconName(x.lower);
    }

    // A given name first and names after it: "Adelaide Smith", "Amanda Jones".
    bool personByName(const NameRun &run) const
    {
        if (run.to - run.from < 2 || !w.given(u[run.from].lower))
            return false;
        return std::all_of(u.begin() + run.from + 1, u.begin() + run.to, [&](const Unit &x) {
            return initial(x) || particle(x) || w.lexiconName(x.lower) || !w.ordinary(x.lower);
        });
    }

    // Words of the language before a given name and a surname, even one that is a word too:
    // "Head Groundsman Tobias Crake", "Schriftführerin Ilsabe Brenner" (not "Platform Victoria
    // Station"); the words stay in clear (nameOnly).
    bool roleBeforeName(const NameRun &run) const
    {
        if (institutionHead(u[run.to - 1].lower))
            return false;
        for (qsizetype k = run.from + 1; k + 1 < run.to; ++k) {
            const Unit &x = u[k - 1];
            if (x.text.size() < 2 || w.given(x.lower) || !w.languageWord(t, k - 1) || particle(x))
                return false;
            if (w.given(u[k].lower) && !w.plainWord(u[k].lower))
                return true;
        }
        return false;
    }

    // A lone word after "to", "from", "with", "for" or "by", which the tagger may place or file
    // as a firm by that word alone.
    bool byNeighbourOnly(const NameRun &run) const
    {
        static const QSet<QString> towards{QStringLiteral("to"), QStringLiteral("from"), QStringLiteral("with"),
                                           QStringLiteral("for"), QStringLiteral("by")};
        return run.to - run.from == 1 && run.from > 0 && towards.contains(u[run.from - 1].lower);
    }

    bool tagged_(const NameRun &run, NameType type) const
    {
        const qsizetype start = u[run.from].start, end = u[run.to - 1].end;
        auto it = std::partition_point(tagged.begin(), tagged.end(),
                                       [&](const NameTagger::Token &x) { return x.start + x.length <= start; });
        for (; it != tagged.end() && it->start < end; ++it)
            if (it->tag == type)
                return true;
        return false;
    }

    // A place of the gazetteer or of WordNet, or one the tagger placed; a given name that is a
    // place's as well is a person's where a person's verb follows it ("Sydney said").
    bool place(const NameRun &run) const
    {
        const qsizetype n = run.to - run.from;
        // The tagger places a lone word by "to" or "from" before it alone, which people take as
        // often ("a letter from Yusra"): that does not make it safe.
        const bool known = (n == 1 && w.wordNetPlace(u[run.from].lower))
                           || (tagged_(run, NameType::placeName) && !byNeighbourOnly(run)) || afterPlacePreposition(run)
                           || gazetteerPlace(run);
        if (!known || personByName(run) || (n == 1 && w.given(u[run.from].lower) && personCue(run)))
            return false;
        if (n == 1 && w.given(u[run.from].lower) && run.to < u.size() && t.gapBefore(run.to) == Gap::space
            && w.personVerb(u[run.to].lower, true))
            return false;
        return true;
    }

    // A place of the gazetteer, read as one where it stands. The gazetteer holds every town of a
    // thousand people, and many of them share their one word with people ("Hodan", "Hery") or with
    // plain words ("Reading", "Bath"): such a word is a place only where its context says so, by a
    // preposition of places before it or a region after it ("in Bex", "Bex, Switzerland"), or
    // where it is no name of the lexicon at all and neither a person's verb nor a preposition
    // that takes people stands beside it ("Skipton"); never with a possessive ("Bex's flat"). A
    // name of several words is a place as it stands ("Hebden Bridge").
    bool gazetteerPlace(const NameRun &run) const
    {
        const qsizetype start = u[run.from].start, end = u[run.to - 1].end;
        if (run.to - run.from == 1 && t.language(run.from) == WordLists::Language::polish && polishPlace(run.from))
            return true;
        if (!PlaceNames::contains(QStringView(t.text()).sliced(start, end - start)))
            return false;
        if (run.to - run.from > 1)
            return true;
        const QStringView after = QStringView(t.text()).sliced(end, std::min<qsizetype>(2, t.text().size() - end));
        if (after.size() == 2 && (after[0] == u'\'' || after[0] == u'\u2019') && (after[1] == u's' || after[1] == u'S'))
            return false;
        if (placeContext(run))
            return true;
        // "with", "for" and "by" take people far more often than towns ("lunch with Hodan").
        static const QSet<QString> people{QStringLiteral("with"), QStringLiteral("for"), QStringLiteral("by")};
        const bool afterPeopleWord = run.from > 0 && t.gapBefore(run.from) == Gap::space && people.contains(u[run.from - 1].lower);
        return !w.lexiconName(u[run.from].lower) && !personCue(run) && !afterPeopleWord;
    }

    // Polish declines its towns' names ("w Bydgoszczy", "do Radomia", "z Katowic"): a word whose
    // nominative the gazetteer holds is a place after a preposition of places, or where no one is
    // called so.
    bool polishPlace(qsizetype k) const
    {
        const QString &word = u[k].text;
        static const struct {
            const char16_t *ending;
            const char16_t *nominative;
        } endings[] = {{u"owie", u"ów"}, {u"owa", u"ów"}, {u"owem", u"ów"}, {u"iu", u"ń"}, {u"ia", u"ń"},
                       {u"cach", u"ce"}, {u"ic", u"ice"}, {u"ie", u"a"}, {u"y", u"a"}, {u"y", u""}, {u"ę", u"a"},
                       {u"u", u""}, {u"a", u""}, {u"ia", u""}, {u"em", u""}, {u"ie", u""}};
        bool found = false;
        for (const auto &e : endings) {
            const QStringView ending(e.ending);
            if (word.size() > ending.size() + 2 && word.endsWith(ending)) {
                const QString nominative = word.chopped(ending.size()) + QString::fromUtf16(e.nominative);
                if (PlaceNames::contains(nominative)) {
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            return false;
        static const QSet<QString> at = utf8Set({"w", "we", "z", "ze", "do", "pod", "koło", "przy", "na", "od", "spod",
                                                  "niedaleko", "obok", "przez"});
        const bool preposition = k > 0 && t.gapBefore(k) == Gap::space && at.contains(u[k - 1].lower);
        return preposition || !w.lexiconName(u[k].lower);
    }

    // A preposition of places before a single word, or a comma and a place after it.
    bool placeContext(const NameRun &run) const
    {
        static const QSet<QString> at{QStringLiteral("in"),      QStringLiteral("at"),      QStringLiteral("near"),
                                      QStringLiteral("via"),     QStringLiteral("into"),    QStringLiteral("towards"),
                                      QStringLiteral("around"),  QStringLiteral("outside"), QStringLiteral("across"),
                                      QStringLiteral("through"), QStringLiteral("past"),    QStringLiteral("beyond")};
        if (run.from > 0 && t.gapBefore(run.from) == Gap::space && u[run.from - 1].line == u[run.from].line
            && at.contains(u[run.from - 1].lower))
            return true;
        const qsizetype next = run.to;
        if (next >= u.size() || u[next].line != u[run.from].line || t.between(next).trimmed() != u",")
            return false;
        const qsizetype from = u[next].start;
        qsizetype to = next + 1;
        while (to < u.size() && u[to].line == u[next].line && u[to].shape == Shape::capitalised && t.gapBefore(to) == Gap::space)
            ++to;
        const qsizetype end = u[to - 1].end;
        // A list of people reads the same ("Hodan, Chester and Sydney"): the region must be no name.
        if (std::any_of(u.begin() + next, u.begin() + to, [&](const Unit &x) { return w.given(x.lower); }))
            return false;
        return PlaceNames::contains(QStringView(t.text()).sliced(from, end - from)) || w.wordNetPlace(u[next].lower);
    }

    // After a preposition of places a word that is no given name ("in Scribus", "past Top
    // Withens"); either end of "from … to …" ("from Leeds to Skipton").
    bool afterPlacePreposition(const NameRun &run) const
    {
        if (run.shape != Shape::capitalised || run.to - run.from > 3 || run.from == 0 || t.gapBefore(run.from) != Gap::space)
            return false;
        if (std::any_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) { return w.given(x.lower); }))
            return false;
        static const QSet<QString> at{QStringLiteral("in"),      QStringLiteral("at"),     QStringLiteral("near"),
                                      QStringLiteral("via"),     QStringLiteral("into"),   QStringLiteral("towards"),
                                      QStringLiteral("around"),  QStringLiteral("outside"), QStringLiteral("across"),
                                      QStringLiteral("through"), QStringLiteral("past"),   QStringLiteral("along"),
                                      QStringLiteral("beyond"),  QStringLiteral("above"),  QStringLiteral("below")};
        const QString &before = u[run.from - 1].lower;
        if (at.contains(before))
            return true;
        auto capitalisedAt = [&](qsizetype k) { return k >= 0 && k < u.size() && u[k].shape == Shape::capitalised; };
        if (before == u"from") {
            const qsizetype to = run.to;
            return to + 1 < u.size() && u[to].lower == u"to" && t.gapBefore(to) == Gap::space && capitalisedAt(to + 1);
        }
        if (before == u"to") {
            for (qsizetype k = run.from - 2; k >= 0 && k >= run.from - 5 && capitalisedAt(k); --k)
                if (k > 0 && u[k - 1].lower == u"from")
                    return true;
        }
        return false;
    }

    Reading readCapitalised(const NameRun &run) const
    {
        const qsizetype n = run.to - run.from;
        if (n == 1) {
            const Unit &x = u[run.from];
            if (initial(x))
                return Reading::word;
            if (beforeCommonNoun(run))
                return Reading::thing;
            // A word that the lexicon has only as a surname is a surname only beside a person's
            // word ("Kitchen", "Page" alone are words; "Marsh said" is someone).
            // A plain word that is a surname too before a verb that also follows things ("Card
            // paid", "Balance owed") is a person's only before a verb of saying ("Marsh said").
            const bool word = w.ordinary(x.lower) && !w.given(x.lower);
            if (personCue(run) && !t.writtenSmall(x.lower) && (w.lexiconName(x.lower) || !w.ordinary(x.lower))
                && (!word || saidAfter(run) || !x.sentenceInitial))
                return Reading::person;
            if (w.ordinary(x.lower) && !w.given(x.lower))
                return Reading::word;
            return nameLike(x) ? Reading::person : Reading::word;
        }
        // A run with a plain word in it is a thing's name or a heading ("Hebden Bridge", "Water
        // Rates"), unless a given name opens it before names ("Heath Fenwick").
        if (personByName(run) || roleBeforeName(run))
            return Reading::person;
        const bool allNames = std::all_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) { return nameLike(x); });
        const bool anyName = std::any_of(u.begin() + run.from, u.begin() + run.to, [&](const Unit &x) {
            return !initial(x) && !particle(x) && (w.lexiconName(x.lower) || !w.ordinary(x.lower));
        });
        // Plain words that the lexicon also holds as surnames, and nothing else, are words
        // ("Welcome Back"): a name of them needs a given name or a word that is only a name.
        if (allNames && anyName && !onlyWordSurnames(run))
            return Reading::person;
        // Capitalised words inside a sentence before a word that can only be a name: "Saffron
        // Ellery" (a thing's name ends in its head noun: "Hebden Bridge").
        const Unit &last = u[run.to - 1];
        const bool nameLast = last.shape == Shape::capitalised && last.text.size() >= 3 && !w.ordinary(last.lower)
                              && !w.adjective(last.lower) && !usedAsWord(last);
        const bool wordsBefore = std::all_of(u.begin() + run.from, u.begin() + run.to - 1, [&](const Unit &x) {
            return !x.sentenceInitial && !institutionHead(x.lower) && !w.adjective(x.lower);
        });
        return n <= 4 && nameLast && wordsBefore ? Reading::person : Reading::word;
    }

    // In capitals: names of the lexicon that are no plain words; a word nobody knows only beside
    // such a name ("ROSAMUND PELLEW"); alone, an acronym ("HMRC", "NATO").
    Reading readCapitals(const NameRun &run) const
    {
        // After a function word in capitals the run goes on a heading ("DER ZERBROCHNE KRUG").
        if (run.from > 0 && t.gapBefore(run.from) == Gap::space && u[run.from - 1].shape == Shape::capitals
            && u[run.from - 1].line == u[run.from].line && w.function(u[run.from - 1].lower)
            && u[run.from - 1].text.size() > 1)
            return headingOrWord(run);
        int names = 0, unknown = 0, surnameWords = 0;
        for (qsizetype k = run.from; k < run.to; ++k) {
            const Unit &x = u[k];
            if (x.text.size() == 1 || particle(x))
                continue;
            // A word of the dictionary that the lexicon holds only as a surname counts as a word
            // ("WEDDING GUEST LIST"); beside a given name it is a surname ("JOHN SMITH").
            if (w.lexiconName(x.lower) && !w.plainWord(x.lower) && !(w.ordinary(x.lower) && t.writtenSmall(x.lower))
                && !(w.ordinary(x.lower) && !w.given(x.lower)))
                ++names;
            else if (w.ordinary(x.lower) && w.surname(x.lower) && !w.given(x.lower))
                ++surnameWords;
            else if (!w.ordinary(x.lower) && x.text.size() >= 3
                     && std::any_of(x.lower.begin(), x.lower.end(), [](QChar c) { return QStringLiteral("aeiouy").contains(c); }))
                ++unknown;
            else
                return headingOrWord(run);
        }
        if (names + unknown >= 2 || (names + unknown >= 1 && names + unknown + surnameWords >= 2))
            return Reading::person;
        if (surnameWords >= 2)
            return headingOrWord(run);
        if (names == 1 && unknown == 0 && run.to - run.from == 1 && !w.ordinary(u[run.from].lower) && u[run.from].text.size() >= 3)
            return Reading::person;
        return Reading::acronym;
    }

    // Words in capitals with a word of the language among them: a heading, a firm's sign or a
    // title, unless a given name stands in it ("MR ANSEL TOVEY AND SON").
    Reading headingOrWord(const NameRun &run) const
    {
        if (run.to - run.from < 2 && !(run.from > 0 && u[run.from - 1].shape == Shape::capitals))
            return Reading::word;
        const bool given = std::any_of(u.begin() + run.from, u.begin() + run.to,
                                       [&](const Unit &x) { return w.given(x.lower) && !w.plainWord(x.lower); });
        return given ? Reading::word : Reading::heading;
    }

    // In small letters: a given name, or words the runs took only beside a person's verb, a
    // preposition that takes people, or another name; a surname alone only after a lead (read
    // before).
    Reading readSmall(const NameRun &run) const
    {
        for (qsizetype k = run.from; k < run.to; ++k)
            if (w.given(u[k].lower) || !w.lexiconName(u[k].lower))
                return Reading::person;
        return run.to - run.from >= 2 ? Reading::person : Reading::word;
    }
};

} // namespace

QList<Reading> readRuns(const MaskingText &text, const NameWords &words, const QList<NameRun> &runs,
                        const QList<NameTagger::Token> &tagged)
{
    const Reader reader(text, words, tagged);
    QList<Reading> readings;
    readings.reserve(runs.size());
    for (const NameRun &run : runs)
        readings.append(reader.read(run));
    // A single word joined by "or", "and" (in any of the languages) or a comma to a program's or a
    // place's name is read as that one is ("in Inkscape or Krita"), unless it is a given name or
    // led by a title.
    const QList<Unit> &u = text.units();
    auto joined = [&](qsizetype a, qsizetype b) {
        if (runs[a].to - runs[a].from != 1 || runs[b].to - runs[b].from != 1 || runs[b].from != runs[a].to + 1)
            return false;
        static const QSet<QString> conjunctions = utf8Set({"and", "or", "und", "oder", "et", "ou", "y", "o", "e",
                                                           "en", "of", "i", "lub"});
        return conjunctions.contains(u[runs[a].to].lower) && u[runs[a].to].shape == Shape::small;
    };
    auto spread = [&](qsizetype from, qsizetype to) {
        const Reading safe = readings[from];
        if ((safe != Reading::product && safe != Reading::place) || readings[to] != Reading::person || runs[to].led
            || words.given(u[runs[to].from].lower))
            return;
        readings[to] = safe;
    };
    for (qsizetype k = 0; k + 1 < runs.size(); ++k)
        if (joined(k, k + 1))
            spread(k, k + 1);
    for (qsizetype k = runs.size() - 1; k > 0; --k)
        if (joined(k - 1, k))
            spread(k, k - 1);
    // A given name read as a word or a place beside a person in a list is a person too ("Ysolde
    // and Juniper", "Rui e Sofia").
    auto listed = [&](qsizetype a, qsizetype b) {
        const QString between = text.between(runs[b].from).trimmed().toString();
        return joined(a, b) || (runs[b].from == runs[a].to && (between == u"," || between == u"&"));
    };
    auto befriend = [&](qsizetype person, qsizetype other) {
        if (readings[person] == Reading::person && (readings[other] == Reading::word || readings[other] == Reading::place)
            && runs[other].to - runs[other].from == 1
            && words.given(u[runs[other].from].lower) && !text.writtenSmall(u[runs[other].from].lower))
            readings[other] = Reading::person;
    };
    for (qsizetype k = 0; k + 1 < runs.size(); ++k)
        if (listed(k, k + 1)) {
            befriend(k, k + 1);
            befriend(k + 1, k);
        }
    // A single word between two people of a list is one too, whatever else it names ("Caspian,
    // Tobenna and Marisela"), unless it is a plain word or written small elsewhere.
    for (qsizetype k = 1; k + 1 < runs.size(); ++k) {
        const QString &lower = u[runs[k].from].lower;
        if (readings[k] != Reading::person && readings[k - 1] == Reading::person && readings[k + 1] == Reading::person
            && runs[k].to - runs[k].from == 1 && listed(k - 1, k) && listed(k, k + 1) && !words.plainWord(lower)
            && !text.writtenSmall(lower) && readings[k] != Reading::calendar && readings[k] != Reading::organisation)
            readings[k] = Reading::person;
    }
    return readings;
}

} // namespace NameMasking
