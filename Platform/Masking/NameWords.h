#pragma once

// What the name-masking stages know of a single word: whether the name lexicon holds it as a
// given name or a surname, whether WordNet or the dictionary of a language the text is written in
// holds it as an ordinary word, a place's or a person's name, whether it names a program, a
// product, a month or a day; and the closed classes of words around names (titles, kinship words,
// greetings, particles, people's fields), in each language the masker reads. Any thread.

#include "Platform/WordLists.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <initializer_list>

class LanguageTagger;

namespace NameMasking {

class MaskingText;

// The words of a list written in UTF-8 ("señora", "ní").
QSet<QString> utf8Set(std::initializer_list<const char *> words);

class NameWords {
public:
    // `languages`: those the text's paragraphs are written in (MaskingText::languages); English
    // is read in every text. An instance keeps the words it has looked up, so it serves one
    // thread at a time.
    explicit NameWords(const LanguageTagger &tagger, const QList<WordLists::Language> &languages = {})
        : m_tagger(tagger)
        , m_languages(languages)
    {
    }

    const LanguageTagger &tagger() const { return m_tagger; }

    // A given name of the name lexicon that is no month or weekday ("will", "hope", "tamsin").
    bool given(const QString &lower) const;
    // A surname of the lexicon, or a name it places nowhere.
    bool surname(const QString &lower) const;
    // A given name, a surname, or a person's name in WordNet.
    bool lexiconName(const QString &lower) const;
    // An ordinary word: a dictionary or function word of English or of the text's languages (a
    // German noun only when it is no name of the lexicon), or a hyphenated word of such parts.
    bool ordinary(const QString &lower) const;
    // A word of the language of the unit's paragraph, as its dictionary writes it: in small
    // letters, or a German noun that is no name of the lexicon ("Empfänger", not "Brandt").
    bool languageWord(const MaskingText &text, qsizetype unit) const;
    // A closed compound of a German or Dutch text's words, no name of the lexicon:
    // "jahreshauptversammlung", "vereinsnachrichten", "fietsenstalling".
    bool compound(const QString &lower) const;
    // An ordinary word that is no name of the lexicon ("report", "energy").
    bool plainWord(const QString &lower) const { return ordinary(lower) && !lexiconName(lower); }
    bool function(const QString &lower) const;
    // A pronoun's or a function word's contraction: "i'm", "she'll", "they've", "don't".
    bool contraction(const QString &lower) const;
    // A word in common use: WordNet's tagged texts use it thirty times or more ("name", "hope",
    // "river"), more than any word that is also a given name is used as a word ("clay", "ivy").
    bool commonWord(const QString &lower) const;
    // WordNet knows it as an adjective ("british", "dental").
    bool adjective(const QString &lower) const;
    // WordNet knows it as a noun ("library", "water").
    bool noun(const QString &lower) const;
    // How often WordNet's tagged texts use it as a noun ("ward" 6, "crake" 0).
    int nounUses(const QString &lower) const;
    // WordNet files it first as a place ("leeds", "lisbon").
    bool wordNetPlace(const QString &lower) const;
    // A verb of saying or of dealing with others; inflected: in a form with its subject before it.
    bool personVerb(const QString &lower, bool inflected) const;

    static bool calendar(const QString &lower);
    // An operating system, a program, a service or a product people name in their documents.
    static bool product(const QString &lower);
    static bool title(const QString &lower);
    static bool kin(const QString &lower);
    static bool greeting(const QString &lower);
    static bool particle(const QString &word); // as written: "van", "ap", "bint", "de"
    // A closing line or an addressee's lead before a name alone on its line ("kind regards").
    static bool closingLine(const QString &lowerLine);
    // A field whose value is a person ("forename(s)", "next of kin", "witness").
    static bool peopleField(const QString &lowerLabel);
    // A street line of an address: a house number, a name and a street word ("14 Orchard Close").
    static bool streetLine(QStringView line);
    // An abbreviation that labels a field or a note ("tel", "ref", "cc", "nb").
    static bool fieldAbbreviation(const QString &lower);

private:
    // A word of a dictionary of the text's languages, not WordNet's.
    bool listed(const QString &lower) const;

    // What is known of a word so far: the stages ask of the same words many times, and each
    // answer takes several look-ups in the lexicon and the word lists.
    enum Fact : std::uint8_t {
        givenFact, surnameFact, lexiconNameFact, ordinaryFact, functionFact, listedFact, contractionFact, commonFact,
        verbBeforeFact, verbAfterFact, compoundFact,
    };
    struct Facts {
        std::uint16_t known = 0;
        std::uint16_t value = 0;
    };
    template <typename Work>
    bool remembered(const QString &lower, Fact fact, Work work) const;
    bool givenNow(const QString &lower) const;
    bool lexiconNameNow(const QString &lower) const;
    bool ordinaryNow(const QString &lower) const;
    bool listedNow(const QString &lower) const;
    bool compoundNow(const QString &lower) const;
    bool contractionNow(const QString &lower) const;
    bool commonWordNow(const QString &lower) const;
    bool personVerbNow(const QString &lower, bool inflected) const;

    const LanguageTagger &m_tagger;
    QList<WordLists::Language> m_languages;
    mutable QHash<QString, Facts> m_facts;
};

} // namespace NameMasking
