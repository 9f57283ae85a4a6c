/*
 * Answers what a word, a label or a line can be to the name-masking stages: a given name, a
 * surname, a word of the language, a title, a calendar word, a form's label. Questions that need
 * the tagger's lexicon or the text's languages read the object's state, and most of them go
 * through remembered, which keeps the answers in one table by word while a method ending in Now
 * does the work. The rest use no state of the object and look in closed sets, patterns and
 * WordLists. The answers overlap, since a word can be a name and an ordinary word at once, so
 * callers ask several and weigh them.
 */
#include "Platform/Masking/NameWords.h"

#include "Platform/FirstNames.h"
#include "Platform/LanguageTagger.h"
#include "Platform/LanguageTaggerLexicon.h"
#include "Platform/LanguageTaggerWords.h"
#include "Platform/Masking/MaskingText.h"
#include "Platform/PersonNames.h"

#include <QRegularExpression>

#include <algorithm>

namespace NameMasking {

// The literals are read as UTF-8, so entries with accents ("señora", "née") match the text's own
// letters. A word listed twice is held once, so a repeated entry does no harm.
QSet<QString> utf8Set(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *w : words)
        set.insert(QString::fromUtf8(w));
    return set;
}

// Expects small letters. It asks FirstNames and PersonNames directly, not given(), because given()
// itself calls calendar and the two would call each other without end. The plural test needs seven
// letters or more, the length of "mondays", and drops the last one: "mondays" is looked up as
// "monday".
bool NameWords::calendar(const QString &lower)
{
    static const QSet<QString> shortDays = utf8Set({"mon", "tue", "tues", "wed", "thu", "thur", "thurs", "fri", "sat", "sun"});
    // Feasts and holidays, which dates name as they name months.
    static const QSet<QString> feasts = utf8Set({"easter", "christmas", "xmas", "diwali", "eid", "hanukkah", "chanukah",
                                                 "ramadan", "passover", "halloween", "whitsun", "advent", "lent",
                                                 "pentecost", "michaelmas", "hogmanay", "thanksgiving", "epiphany",
                                                 "candlemas", "shrove", "yom", "kippur", "vaisakhi", "holi", "navratri",
                                                 "lammas", "martinmas", "midsummer", "solstice", "equinox"});
    // A hit here wins over the name lists: "epiphany" is a feast even if a list of first names
    // holds it, and given() then says no. Only the other languages' calendar words, tested last,
    // give way to given names.
    if (TaggerWords::monthOrWeekday(lower) || shortDays.contains(lower) || feasts.contains(lower))
        return true;
    // Weekdays in the plural: "Mondays", "on Fridays".
    if (lower.size() > 6 && lower.endsWith(u"days") && TaggerWords::monthOrWeekday(lower.chopped(1)))
        return true;
    // The months and days of the other languages that are given names too ("Julio", "Mai") are
    // names here; a stage reads them as dates in a paragraph of their language.
    return WordLists::calendarWord(lower) && !FirstNames::contains(lower) && !PersonNames::given(lower);
}

// Keeps yes and no answers per word as two bit masks: known says which facts were worked out,
// value what they came to. The table is keyed by the word alone, so a fact kept here must depend
// on nothing but the word and the object's own tagger and languages. Const methods write the table
// without a lock, so one object serves one thread at a time; maskedPeople makes its own for each
// text.
template <typename Work>
bool NameWords::remembered(const QString &lower, Fact fact, Work work) const
{
    // The fact's number is its bit's position. The masks have sixteen bits, so facts must be
    // numbered 0 to 15: a higher one would give an empty bit and be worked out anew at each call.
    const std::uint16_t bit = std::uint16_t(1u << fact);
    if (const auto it = m_facts.constFind(lower); it != m_facts.constEnd() && (it->known & bit))
        return it->value & bit;
    // The work may ask of other facts of the same word, and add to the table: look again after.
    const bool answer = work();
    Facts &facts = m_facts[lower];
    // Set for a no as well, so that a word which fails a costly test such as compound is not put
    // through it again.
    facts.known |= bit;
    if (answer)
        facts.value |= bit;
    return answer;
}

// A given name may be an ordinary word too ("hazel"), so a yes does not settle that the word is
// used as a name; callers ask ordinary or function beside it.
bool NameWords::given(const QString &lower) const
{
    return remembered(lower, givenFact, [&] { return givenNow(lower); });
}

// One list is enough, but a calendar word is refused. A month of another language that is also a
// given name ("julio") passes, because calendar has already let it go as a name.
bool NameWords::givenNow(const QString &lower) const
{
    return (FirstNames::contains(lower) || PersonNames::given(lower)) && !calendar(lower);
}

// The calendar rule is stricter here than for given names: calendar spares given names alone, so
// another language's month that is a surname and no given name does not count as a surname.
bool NameWords::surname(const QString &lower) const
{
    return remembered(lower, surnameFact, [&] { return PersonNames::surname(lower) && !calendar(lower); });
}

// The widest of the name questions: given names, surnames, and words the tagger's lexicon marks as
// a person.
bool NameWords::lexiconName(const QString &lower) const
{
    return remembered(lower, lexiconNameFact, [&] { return lexiconNameNow(lower); });
}

// The calendar check lies inside given and surname and does not cover the lexicon's own mark, so a
// calendar word marked as a person there is still a name of the lexicon. Both calls add to the
// table while this answer is being worked out.
bool NameWords::lexiconNameNow(const QString &lower) const
{
    if (given(lower) || surname(lower))
        return true;
    const auto *entry = m_tagger.lexicon().find(lower);
    return entry && entry->proper == TaggerLexicon::Proper::person;
}

// The stop words of all the object's languages count, wherever the word stands: with one Spanish
// paragraph in the text, a Spanish stop word is a function word in its English paragraphs too.
// languageWord is the question to ask about a single paragraph.
bool NameWords::function(const QString &lower) const
{
    return remembered(lower, functionFact, [&] {
        return m_tagger.isFunctionWord(lower)
               || std::any_of(m_languages.begin(), m_languages.end(),
                              [&](WordLists::Language l) { return WordLists::stopWord(l, lower); });
    });
}

bool NameWords::listed(const QString &lower) const
{
    return remembered(lower, listedFact, [&] { return listedNow(lower); });
}

// Goes from the cheap lookups to the costly one: the loop ends at the first list that holds the
// word, and compound is tried only when none does.
bool NameWords::listedNow(const QString &lower) const
{
    // English is asked first even if no paragraph is English, and the loop therefore skips it.
    bool found = WordLists::smallWord(WordLists::Language::english, lower);
    for (qsizetype k = 0; k < m_languages.size() && !found; ++k) {
        const WordLists::Language l = m_languages[k];
        // German writes nouns and names alike with a capital, and its noun list holds given names
        // too, so a noun found there counts only when the lexicon does not know it as a name.
        found = (l != WordLists::Language::english && WordLists::smallWord(l, lower))
                || (l == WordLists::Language::german && WordLists::germanNoun(lower) && !lexiconName(lower));
    }
    return found || compound(lower);
}

bool NameWords::compound(const QString &lower) const
{
    return remembered(lower, compoundFact, [&] { return compoundNow(lower); });
}

// German and Dutch write their compounds as one word, and no dictionary holds them all: a word is
// one where it parts into words of the language, each of three letters or more, joined directly or
// by a linking element ("Mitglied-er-versammlung", "Verein-s-heim", "fiets-en-stalling"),
// its first parts words or verbs' stems ("Wasch-maschine"). A surname of such parts is a name of
// the lexicon, which is looked up first ("Rosenthal", "Zimmermann").
bool NameWords::compoundNow(const QString &lower) const
{
    // The shortest first part. With the four-letter head German asks for, the shortest compound
    // has 3 + 4 = 7 letters, which is the length tested next.
    constexpr qsizetype shortest = 3;
    if (lower.size() < 2 * shortest + 1 || lexiconName(lower))
        return false;
    // The empty link stands for parts joined directly and matches everywhere; the others are tried
    // beside it, since "s" after a part may be a link or the next part's first letter.
    static const QStringView links[] = {u"", u"s", u"es", u"n", u"en", u"e", u"er"};
    for (WordLists::Language l : m_languages) {
        if (l != WordLists::Language::german && l != WordLists::Language::dutch)
            continue;
        const QStringView whole(lower);
        auto isWord = [&](QStringView part) { return WordLists::word(l, part); };
        // The head is a word of four letters or more and no given name ("Eck-bert"); a Dutch head
        // shorter than five is as often part of a surname ("Haver-kort"), and a diminutive one of
        // a given name's ("Marijtje").
        auto isHead = [&](QStringView part) {
            // Asks the remembered given, so the head's letters get an entry of their own in the
            // table while the compound's answer is still open.
            if (given(part.toString()))
                return false;
            return l == WordLists::Language::german ? part.size() >= 4 && isWord(part)
                                                     : part.size() >= 5 && !part.endsWith(u"je") && isWord(part);
        };
        // For the parts before the head: a verb's stem is found by putting its ending back,
        // "wasch" as "waschen".
        auto isStem = [&](QStringView part) {
            return isWord(part) || WordLists::smallWord(l, part.toString() + QStringLiteral("en"));
        };
        // reached[i]: the first i letters part into words and links, the last part ending there.
        QList<bool> reached(lower.size() + 1, false);
        // Worked example, "vereinsheim", 11 letters: from 0 the part "verein" ends at 6, which
        // marks 6 (no link) and 7 (link "s"). From 6 the rest is "sheim", no word; from 7 it is
        // "heim", a head of four letters, so the word is a compound.
        reached[0] = true;
        // One pass from left to right is enough: a mark is set at least three letters beyond the
        // current place, so each place is final when the loop comes to it.
        for (qsizetype from = 0; from < lower.size(); ++from) {
            if (!reached[from])
                continue;
            for (qsizetype to = from + shortest; to <= lower.size(); ++to) {
                const QStringView part = whole.sliced(from, to - from);
                if (to == lower.size()) {
                    // The last part must pass as a head, not just as a stem. A part that starts at
                    // 0 is the whole word, which does not make a compound by itself.
                    if (from > 0 && isHead(part))
                        return true;
                    continue;
                }
                if (!isStem(part))
                    continue;
                // A link is taken only if three letters or more are left after it, which also
                // keeps the index inside the list. Several links can match at one place, and each
                // marks its own continuation.
                for (QStringView link : links)
                    if (whole.sliced(to).startsWith(link) && to + link.size() + shortest <= lower.size())
                        reached[to + link.size()] = true;
            }
        }
    }
    return false;
}

// Judges the word by the language of its own paragraph, so the same word can be one in a German
// paragraph and none in an English one. That is why the answer is not kept in the table, which
// knows only the word. The unit must be a valid index of the text's units.
bool NameWords::languageWord(const MaskingText &text, qsizetype unit) const
{
    const QString &lower = text.units()[unit].lower;
    const WordLists::Language language = text.language(unit);
    if (WordLists::smallWord(language, lower) || WordLists::stopWord(language, lower))
        return true;
    // English ends here either way: its dictionary is the tagger's, while the other languages have
    // only their word lists and, below, German nouns and compounds.
    if (language == WordLists::Language::english)
        return m_tagger.isDictionaryWord(lower) || m_tagger.isFunctionWord(lower);
    if (language == WordLists::Language::german && WordLists::germanNoun(lower) && !lexiconName(lower))
        return true;
    // compound tries each German or Dutch language of the text, not just this paragraph's, so in a
    // text with both a word here may part by the other's words.
    return (language == WordLists::Language::german || language == WordLists::Language::dutch) && compound(lower);
}

bool NameWords::contraction(const QString &lower) const
{
    return remembered(lower, contractionFact, [&] { return contractionNow(lower); });
}

// A possessive of a name is not a contraction: "tamsin's" has the ending "s", but "tamsin" is no
// function word. "o'brien" fails because "brien" is no ending.
bool NameWords::contractionNow(const QString &lower) const
{
    if (!lower.contains(u'\'') && !lower.contains(u'\u2019'))
        return false;
    // The typographic apostrophe becomes the plain one, so one set of endings serves both.
    QString plain = lower;
    plain.replace(u'\u2019', u'\'');
    // Has to come before the split at the apostrophe: "don't" would part into "don" and "t", and
    // "t" is not among the endings.
    if (plain.endsWith(u"n't"))
        return true;
    const qsizetype apostrophe = plain.lastIndexOf(u'\'');
    // With nothing before the apostrophe, as in "'tis", there is no head to judge.
    if (apostrophe <= 0)
        return false;
    static const QSet<QString> endings = utf8Set({"m", "ve", "ll", "d", "re", "s"});
    const QString head = plain.left(apostrophe);
    // "i" is accepted without asking the lists. Any other head must be a function word and no
    // given name: "she'll" passes, while "will's" stays a possible name because "will" is both.
    return endings.contains(plain.mid(apostrophe + 1)) && (head == u"i" || (function(head) && !given(head)));
}

bool NameWords::commonWord(const QString &lower) const
{
    return remembered(lower, commonFact, [&] { return commonWordNow(lower); });
}

// Adds up the lexicon's counts for the word as noun, verb and adjective. nameOnly relies on this
// to take a word such as "Head" off the front of a name even where it is also a surname.
bool NameWords::commonWordNow(const QString &lower) const
{
    const auto &lexicon = m_tagger.lexicon();
    std::uint32_t uses = lexicon.count(lower, TaggerLexicon::nounPos) + lexicon.count(lower, TaggerLexicon::verbPos)
                         + lexicon.count(lower, TaggerLexicon::adjPos);
    // A plural also gets its singular's uses: 4 of its own and 28 of the singular make 32 and
    // pass. A word that is its own base is left out, or its noun uses would count twice.
    if (const std::optional<QString> noun = lexicon.base(lower, TaggerLexicon::nounPos); noun && *noun != lower)
        uses += lexicon.count(*noun, TaggerLexicon::nounPos);
    return uses >= 30;
}

bool NameWords::ordinary(const QString &lower) const
{
    return remembered(lower, ordinaryFact, [&] { return ordinaryNow(lower); });
}

// A hyphenated word is ordinary when each of its parts is, so "Oduya-Brown" is not if "oduya" is
// unknown. Empty parts are dropped and two must remain, so a lone word with a stray hyphen does
// not pass this way.
bool NameWords::ordinaryNow(const QString &lower) const
{
    auto known = [&](const QString &word) {
        return m_tagger.isDictionaryWord(word) || function(word) || listed(word);
    };
    if (known(lower))
        return true;
    if (!lower.contains(u'-'))
        return false;
    const QStringList parts = lower.split(u'-', Qt::SkipEmptyParts);
    return parts.size() > 1 && std::all_of(parts.begin(), parts.end(), known);
}

bool NameWords::adjective(const QString &lower) const
{
    return m_tagger.lexicon().inIndex(lower, TaggerLexicon::adjPos);
}

bool NameWords::noun(const QString &lower) const
{
    return m_tagger.lexicon().inIndex(lower, TaggerLexicon::nounPos);
}

// Counts this form alone, without the singular's uses that commonWord adds.
int NameWords::nounUses(const QString &lower) const
{
    return int(m_tagger.lexicon().count(lower, TaggerLexicon::nounPos));
}

// False also for a word the lexicon does not hold. The mark is compared as one value, so a word
// marked as a person is no place here.
bool NameWords::wordNetPlace(const QString &lower) const
{
    const auto *entry = m_tagger.lexicon().find(lower);
    return entry && entry->proper == TaggerLexicon::Proper::place;
}

// inflected tells on which side of the name the verb stands: true for after it ("tom said"), false
// for before it ("rang kavitha"). The two answers differ for the same word, so each has its own
// fact in the table.
bool NameWords::personVerb(const QString &lower, bool inflected) const
{
    return remembered(lower, inflected ? verbAfterFact : verbBeforeFact, [&] { return personVerbNow(lower, inflected); });
}

bool NameWords::personVerbNow(const QString &lower, bool inflected) const
{
    // The verbs people are met, told and rung with, whatever sense WordNet gives them first.
    static const QSet<QString> before = utf8Set({"met", "meet", "meeting", "saw", "see", "seeing", "told", "tell",
                                                 "asked", "ask", "thanked", "thank", "married", "marry", "visited",
                                                 "visit", "called", "call", "phoned", "phone", "rang", "ring", "emailed",
                                                 "email", "texted", "text", "messaged", "message", "hugged", "kissed", "paid", "pay", "owe", "owes", "cc"});
    static const QSet<QString> after = utf8Set({"said", "says", "told", "tells", "asked", "asks", "paid", "pays", "wrote",
                                                "writes", "called", "phoned", "rang", "texted", "emailed", "thinks",
                                                "thought", "agreed", "agrees", "replied", "replies", "met", "visited",
                                                "lent", "owes", "owed", "signed", "arrived", "left", "booked", "brought",
                                                "sent", "wants", "wanted", "needs", "needed", "likes", "liked"});
    // The verbs of saying in WordLists count only after a name.
    if (inflected ? after.contains(lower) || WordLists::sayingVerb(lower) : before.contains(lower))
        return true;
    const std::optional<QString> base = m_tagger.lexicon().base(lower, TaggerLexicon::verbPos);
    // After a name the bare form is refused ("tom visit"), since a verb that follows its subject
    // there is expected to be inflected. Before a name the bare form may go on to the lexicon's
    // mark, as an order or a request has it.
    if (!base || (inflected && *base == lower))
        return false;
    const auto *entry = m_tagger.lexicon().find(*base);
    return entry && entry->personVerb;
}

// Many entries are ordinary words as well ("word", "signal", "boots"), so a yes says what the word
// can be, not what it is in the sentence. smallName uses it to refuse such words as names in small
// letters.
bool NameWords::product(const QString &lower)
{
    // Programs and the services and products households name: a person is seldom called so.
    static const QSet<QString> set = utf8Set({
        "google", "gmail", "youtube", "microsoft", "outlook", "excel", "powerpoint", "onedrive", "teams", "skype",
        "apple", "iphone", "ipad", "icloud", "itunes", "facetime", "amazon", "alexa", "kindle", "netflix", "spotify",
        "disney", "hulu", "iplayer", "facebook", "instagram", "whatsapp", "messenger", "telegram", "signal", "twitter",
        "tiktok", "snapchat", "linkedin", "pinterest", "reddit", "zoom", "slack", "trello", "asana", "notion",
        "dropbox", "paypal", "venmo", "monzo", "revolut", "ebay", "etsy", "uber", "deliveroo", "airbnb", "booking",
        "tripadvisor", "wikipedia", "chrome", "safari", "edge", "opera", "libreoffice", "openoffice", "word", "android",
        "samsung", "huawei", "xiaomi", "nokia", "sony", "playstation", "xbox", "nintendo", "lego", "ikea", "argos",
        "tesco", "sainsbury", "sainsbury's", "asda", "aldi", "lidl", "waitrose", "morrisons", "ocado", "boots",
        "primark", "currys", "halfords", "wickes", "screwfix", "toolstation", "costa", "starbucks", "greggs",
        "mcdonald's", "nando's", "subway", "vodafone", "ee", "o2", "bt", "sky", "virgin", "talktalk", "plusnet",
        "wifi", "bluetooth", "excel", "canva", "figma", "github", "gitlab", "jira", "confluence", "wordpress",
        "shopify", "squarespace", "mailchimp", "eventbrite", "doodle", "calendly", "splitwise", "strava", "fitbit",
        "garmin", "peloton", "duolingo", "audible", "tidal", "deezer", "vinted", "gumtree", "rightmove", "zoopla",
        "trainline", "citymapper", "waze", "gocardless", "klarna", "wise", "starling", "nationwide", "barclays",
        "lloyds", "natwest", "hsbc", "santander", "halifax", "coutts", "tsb", "dyson",
        "bosch", "hotpoint", "zanussi", "beko", "smeg", "kenwood", "breville", "dualit", "vorwerk", "neff", "siemens", "sudo", "grep", "sed", "awk", "curl", "wget", "cmake",
        "pip", "npm", "yarn", "bash", "zsh", "ls", "cd", "chmod", "chown", "systemctl", "journalctl",
    });
    return TaggerWords::programName(lower) || set.contains(lower);
}

// Entries have no full stop, because the text's units leave it in the gap: "Dr. Ellery" is the
// unit "dr", a stop, then the name. A title not in small letters parts a run of capitalised words
// in nameRuns, so a new entry changes where names begin.
bool NameWords::title(const QString &lower)
{
    static const QSet<QString> set = utf8Set({
        "mr", "mrs", "ms", "miss", "mx", "dr", "prof", "professor", "sir", "dame", "lady", "lord", "rev", "revd",
        "reverend", "hon", "cllr", "councillor", "fr", "father", "sister", "brother", "pastor", "rabbi", "imam", "canon",
        "judge", "justice", "capt", "captain", "sgt", "sergeant", "officer", "pc", "dc", "insp", "inspector", "nurse",
        "señor", "señora", "señorita", "sr", "sra", "srta", "don", "doña", "dona", "senhor", "senhora", "sig", "signor",
        "signora", "signorina", "monsieur", "madame", "mademoiselle", "mme", "mlle", "herr", "frau", "hr", "mevrouw",
        "meneer", "mevr", "dhr", "herrn", "fru", "frøken", "fröken", "pan", "pani", "panna", "paní", "sheikh", "hajji",
        "mister", "dña", "dª", "hno", "hna", "sor", "fray", "padre", "frei", "irmã", "irmão", "dott", "dottore",
        "dottoressa", "avv", "geom", "mgr", "pfarrer", "pastorin", "abbé", "maître",
        // A maiden or a late husband's name follows these: "geb. Oberholz", "née Carrow", "ved. Brambati".
        "née", "nee", "geb", "geborene", "verh", "ved", "vedova", "ép", "épouse", "vve", "veuve", "viuda", "viúva",
        "domu",
    });
    return set.contains(lower);
}

// Some words are titles too ("sister", "father"). Kinship words lead a name as titles do, but only
// titles part a run from the inside. A hyphenated word is one unit, so "mother-in-law" needs its
// own entry.
bool NameWords::kin(const QString &lower)
{
    static const QSet<QString> set = utf8Set({
        "cousin", "aunt", "auntie", "aunty", "uncle", "grandma", "grandpa", "granny", "grandad", "granddad", "nan",
        "nana", "nanna", "gran", "grandmother", "grandfather", "nephew", "niece", "brother", "sister", "son",
        "daughter", "mum", "mom", "mother", "dad", "father", "wife", "husband", "partner", "fiancé", "fiancée",
        "fiance", "fiancee", "friend", "colleague", "boss", "neighbour", "neighbor", "flatmate", "housemate", "baby",
        "grandson", "granddaughter", "stepson", "stepdaughter", "stepmother", "stepfather", "godmother",
        "godfather", "godson", "goddaughter", "twin", "child", "kid", "girlfriend", "boyfriend", "spouse", "ex",
        "sibling", "in-law", "mother-in-law", "father-in-law", "sister-in-law", "brother-in-law", "great-aunt",
        "great-uncle", "great-grandma", "great-grandad", "little", "baby",
        // The same in the other languages the masker reads.
        "nonna", "nonno", "zia", "zio", "mamma", "papà", "babbo", "cugino", "cugina", "nipote", "mamie", "papy",
        "papi", "tatie", "tonton", "cousine", "tía", "tío", "abuela", "abuelo", "abuelita", "abuelito", "mamá",
        "papá", "tia", "tio", "avó", "avô", "vovó", "vovô", "oma", "opa", "omi", "opi", "tante", "onkel", "mutti",
        "vati", "neffe", "nichte", "oom", "neef", "babcia", "dziadek", "ciocia", "wujek", "mama", "tata", "siostra",
        "kuzyn", "kuzynka",
    });
    return set.contains(lower);
}

// "good" is not an entry: nameRuns steps over it when a greeting follows, as in "Good Morning
// Tamsin".
bool NameWords::greeting(const QString &lower)
{
    static const QSet<QString> set =
        utf8Set({"dear", "dearest", "hi", "hello", "hey", "hiya", "morning", "afternoon", "evening", "thanks"});
    return set.contains(lower) || WordLists::greeting(lower);
}

// Takes the word as written, not in small letters, and the entries are small: "ben" is a particle,
// while "Ben" is not and can be a given name.
bool NameWords::particle(const QString &word)
{
    static const QSet<QString> set = utf8Set({
        "van", "von", "de", "der", "den", "da", "das", "di", "do", "dos", "du", "del", "della", "degli", "la", "le",
        "lo", "bin", "binti", "bint", "ibn", "al", "el", "abu", "ben", "bat", "ter", "ten", "te", "ap", "ab", "verch",
        "ferch", "mac", "nic", "ní", "nì", "ó", "ua", "zu", "vom", "y", "e", "st",
    });
    return set.contains(word);
}

// Compares the whole line, so "kind regards to all" is not found in this set. The entries carry no
// closing comma or stop. Besides farewells they hold the labels and headings that stand alone
// above a name, such as "attn" and "private and confidential".
bool NameWords::closingLine(const QString &lowerLine)
{
    static const QSet<QString> set = utf8Set({
        "kind regards", "kindest regards", "best regards", "warm regards", "warmest regards", "regards",
        "with kind regards", "with best regards", "best wishes", "with best wishes", "warm wishes", "all the best",
        "many thanks", "thanks", "thank you", "thanks again", "yours sincerely", "yours faithfully", "yours truly",
        "yours ever", "yours", "sincerely", "cheers", "best", "love", "with love", "lots of love", "take care",
        "signed", "to", "from", "attn", "attention", "for the attention of", "addressee", "sender", "recipient",
        "with thanks", "with love from", "love from", "speak soon", "talk soon", "see you soon", "respectfully",
        "sincerely yours", "faithfully", "ta", "x", "xx", "xxx", "private and confidential",
        "strictly private and confidential", "confidential", "personal", "mit freundlichen grüßen", "viele grüße",
        "liebe grüße", "cordialement", "bien à vous", "bien cordialement", "saludos", "un saludo", "atentamente",
        "cordiali saluti", "distinti saluti", "met vriendelijke groet", "groeten", "med vänlig hälsning", "hälsningar",
        "med venlig hilsen", "hilsen", "vennlig hilsen", "pozdrawiam", "z poważaniem", "atenciosamente", "abraços",
        "signature", "signed by", "witnessed by", "prepared by", "written by", "author",
    });
    return set.contains(lowerLine) || WordLists::closingLine(lowerLine);
}

bool NameWords::peopleField(const QString &lowerLabel)
{
    // The roles a form or a header names a person by, closed as a class; with "name" in any form.
    static const QSet<QString> roles = utf8Set({
        "surname", "surnames", "forename", "forenames", "forename(s)", "given name(s)", "first name(s)", "contact",
        "contacts", "contact person", "emergency contact", "guardian", "guardians", "parent", "parents", "parent/carer",
        "parent/guardian", "carer", "carers", "next of kin", "nok", "child", "children", "pupil", "pupils", "student",
        "students", "member", "members", "donor", "donors", "attendee", "attendees", "guest", "guests", "tenant",
        "tenants", "landlord", "landlady", "owner", "owners", "patient", "client", "customer", "employee", "staff",
        "player", "players", "volunteer", "volunteers", "author", "authors", "sender", "recipient", "recipients", "from",
        "to", "cc", "bcc", "attn", "who", "person", "people", "mother", "father", "spouse", "partner", "husband",
        "wife", "referee", "referees", "witness", "witnesses", "signed", "signature", "signatory", "applicant",
        "applicants", "claimant", "deceased", "testator", "executor", "executors", "beneficiary", "beneficiaries",
        "chair", "chairperson", "secretary", "treasurer", "present", "apologies", "absent", "minutes", "minute taker",
        "host", "hosts", "organiser", "organizer", "teacher", "tutor", "coach", "captain", "driver", "passenger",
        "resident", "residents", "occupant", "occupants", "doctor", "gp", "consultant", "nurse", "midwife", "dentist",
        "babysitter", "nanny", "childminder", "sitter", "cleaner", "manager", "supervisor", "assignee", "assigned to",
        "owner(s)", "prepared by", "written by", "taken by", "reported by", "approved by", "checked by", "requested by",
        "submitted by", "authorised by", "authorized by", "signed by", "witnessed by", "lead", "speaker", "speakers",
        "interviewer", "interviewee", "candidate", "account holder", "cardholder", "policyholder", "policy holder",
        "insured", "payee", "payer", "buyer", "seller", "vendor", "purchaser", "agent", "employer contact", "mp",
        "councillor", "pastor", "vicar", "godparent", "godparents", "bride", "groom", "dad", "mum", "friend",
        "friends", "neighbour", "colleague", "action", "actions", "responsible", "by", "with",
    });
    // The pattern is tied to the label's end. "patient's full name" matches from "full",
    // "nickname" and "surname" match as one word, and "username" does not, as "user" needs a space
    // after it. A label whose last word is "name" on its own passes whatever stands before it.
    static const QRegularExpression named(QStringLiteral("(?:^|[\\s/(])(?:first |given |last |family |middle |full |"
                                                         "maiden |nick|display |preferred |sur|fore|user |contact |"
                                                         "child's |childs |parent's |patient's |person's |your |"
                                                         "student's |pupil's |member's |donor's )?names?(?:\\(s\\))?$"));
    return roles.contains(lowerLabel) || named.match(lowerLabel).hasMatch();
}

bool NameWords::streetLine(QStringView line)
{
    // "14b Penhallow Road" reads as the number "14b", one word and "road"; "Flat 3, 12 Nettle Hill
    // Lane" has the flat first and two words. The pattern is open at the end, so a town may
    // follow. The word boundary keeps "12 Tobias Parkinson" from matching by "park".
    static const QRegularExpression street(QStringLiteral(
        "^\\s*(?:flat \\d+[a-z]?,? )?\\d+[a-z]?,?\\s+(?:\\p{Lu}[\\p{L}'\\-]+\\s+){1,3}(?:road|street|close|lane|avenue|"
        "drive|way|crescent|gardens|place|court|terrace|grove|hill|row|square|walk|mews|rise|view|park|green|rd|st|"
        "ave|ln|dr)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The length is tested first, so long lines of prose are refused without running the pattern.
    return line.size() < 80 && street.match(line.toString()).hasMatch();
}

// Short labels that can look like a word in a name's position. "cc", "bcc" and "attn" are in
// peopleField as well: the label is no name itself, but it can introduce one.
bool NameWords::fieldAbbreviation(const QString &lower)
{
    static const QSet<QString> set{
        QStringLiteral("tel"), QStringLiteral("fax"), QStringLiteral("mob"),  QStringLiteral("ref"), QStringLiteral("attn"),
        QStringLiteral("cc"),  QStringLiteral("bcc"), QStringLiteral("nb"),   QStringLiteral("ps"),  QStringLiteral("pps"),
        QStringLiteral("eta"), QStringLiteral("dob"), QStringLiteral("url"),  QStringLiteral("faq"), QStringLiteral("fyi"),
        QStringLiteral("tbc"), QStringLiteral("tba"), QStringLiteral("rsvp"), QStringLiteral("re"),  QStringLiteral("fw"),
        QStringLiteral("fwd"), QStringLiteral("aka"), QStringLiteral("id"),   QStringLiteral("ni"),  QStringLiteral("nhs"),
        QStringLiteral("vat"), QStringLiteral("ie"),  QStringLiteral("eg"),   QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("q"),   QStringLiteral("a"),   QStringLiteral("mailto"), QStringLiteral("www"), QStringLiteral("todo"),
        QStringLiteral("wip"), QStringLiteral("ooo"), QStringLiteral("pto"),  QStringLiteral("utr"), QStringLiteral("iban")};
    return set.contains(lower) || WordLists::fieldLabel(lower);
}

} // namespace NameMasking
