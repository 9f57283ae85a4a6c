/*
 * Checks the word tables against fixed words, then the per-paragraph language guess against short
 * texts in eight languages. The first tests ask WordLists directly, one of them from eight threads
 * at once. The last builds a MaskingText from each text and asks it for the language at the start
 * of every paragraph.
 */
#include "Platform/Masking/MaskingText.h"
#include "Platform/WordLists.h"

#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using WordLists::Language;

// The word is given in lower case and in UTF-8, and small is the answer smallWord() owes for that
// one language. False covers a foreign word, a name, a noun with its own table and the empty
// string.
struct WordCase {
    Language language;
    const char *word;
    bool small;
};

// Words of each dictionary, the first and last of a table, words of another language, names the
// dictionaries write with a capital, and elided forms.
const WordCase wordCases[] = {
    {Language::english, "a", true},
    {Language::english, "thanks", true},
    {Language::english, "she'll", true},
    {Language::english, "i\u2019ve", true},
    {Language::english, "zygote", true},
    {Language::english, "empfänger", false},
    {Language::german, "und", true},
    {Language::german, "geschlossen", true},
    {Language::german, "empfänger", false}, // a noun: its own table
    {Language::french, "réunion", true},
    {Language::french, "l'équipe", true},
    {Language::french, "l'xqzw", false},
    {Language::french, "pierre", true},
    {Language::spanish, "miércoles", true},
    {Language::spanish, "urdangarín", false},
    {Language::italian, "dell'anno", true},
    {Language::italian, "contratto", true},
    {Language::dutch, "vergadering", true},
    {Language::polish, "zebranie", true},
    {Language::polish, "grzędowicz", false},
    {Language::portuguese, "orçamento", true},
    {Language::portuguese, "", false},
};

TEST(WordListsTest, DictionariesHoldTheirSmallLetterWords)
{
    // An elided form counts only if what follows the apostrophe is a word: "l'équipe" is found,
    // "l'xqzw" is not.
    for (const WordCase &c : wordCases)
        EXPECT_EQ(WordLists::smallWord(c.language, QString::fromUtf8(c.word)), c.small) << c.word;
    // The noun refused as a small word above is found here, and "und", a small word, is refused as
    // a noun: the two German tables stay apart.
    EXPECT_TRUE(WordLists::germanNoun(QString::fromUtf8("empfänger")));
    EXPECT_TRUE(WordLists::word(Language::german, QString::fromUtf8("rechnung")));
    EXPECT_FALSE(WordLists::germanNoun(QStringLiteral("und")));
}

// These lookups take no language, so one call has to know the words of all of them: "märz" and
// "janvier" go through the same function.
TEST(WordListsTest, ClosedClassesInEachLanguage)
{
    for (const char *w : {"mondays", "märz", "janvier", "miércoles", "woensdag", "giovedì", "października", "sábado"})
        EXPECT_TRUE(WordLists::calendarWord(QString::fromUtf8(w))) << w;
    for (const char *w : {"betreff", "empfänger", "objet", "asunto", "onderwerp", "oggetto", "temat", "assunto", "tél"})
        EXPECT_TRUE(WordLists::fieldLabel(QString::fromUtf8(w))) << w;
    for (const char *w : {"bonjour", "liebe", "estimados", "goedemorgen", "buongiorno", "szanowni", "olá"})
        EXPECT_TRUE(WordLists::greeting(QString::fromUtf8(w))) << w;
    for (const char *w : {"sagte", "dijo", "zei", "disse", "powiedziała"})
        EXPECT_TRUE(WordLists::sayingVerb(QString::fromUtf8(w))) << w;
    EXPECT_FALSE(WordLists::calendarWord(QStringLiteral("quorble")));
}

TEST(WordListsTest, TablesReadOnceFromManyThreads)
{
    std::vector<std::thread> threads;
    // Zero means that no answer was written; a thread leaves 1 for found and 2 for not found. Each
    // thread writes only its own element, so no lock is needed. That holds for int but not for
    // std::vector<bool>, whose elements share bytes.
    std::vector<int> found(8);
    // The numbers 0 to 7 are cast to Language, so the enumeration must keep eight values counted
    // from zero.
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] { found[k] = WordLists::smallWord(Language(k), QStringLiteral("a")) ? 1 : 2; });
    // Joining comes before reading the results, since it is what makes the threads' writes visible
    // here.
    for (std::thread &t : threads)
        t.join();
    for (int f : found)
        EXPECT_NE(f, 0);
}

struct LanguageCase {
    const char *text;
    // An initializer_list doesn't own its elements. It works as a member because the table is a
    // constant at namespace scope and the arrays behind the lists live as long as it does.
    std::initializer_list<Language> paragraphs; // the language of each paragraph's first word
};

// The language of each paragraph by its stop words; one too short to tell has the text's.
const LanguageCase languageCases[] = {
    {"The meeting is on Tuesday and the hall will be open from noon.", {Language::english}},
    {"Wir haben die Unterlagen geprüft und senden Ihnen die Rechnung zu.", {Language::german}},
    {"Nous avons bien reçu votre lettre et nous vous remercions.", {Language::french}},
    {"Les informamos de que la reunión será el miércoles en el portal.", {Language::spanish}},
    {"Vi informiamo che l'assemblea si terrà nella sala comune.", {Language::italian}},
    {"De voorzitter opent de vergadering en heet iedereen welkom, het verslag wordt goedgekeurd.", {Language::dutch}},
    {"Uprzejmie informujemy, że zebranie odbędzie się we wtorek w świetlicy.", {Language::polish}},
    {"Informamos que a reunião do condomínio será na sala, com as obras no telhado.", {Language::portuguese}},
    {"Betreff: Rechnung\n\nWir haben die Rechnung geprüft und sind mit dem Betrag nicht einverstanden.",
     {Language::german, Language::german}},
    {"Thanks for the notes, they are below.\n\nNous avons bien reçu votre lettre et nous vous remercions de "
     "votre patience.\n\nWe will reply to them on Friday.",
     {Language::english, Language::french, Language::english}},
    {"Quelbrook Ashvane", {Language::english}},
    // Too few stop words: the dictionaries tell.
    {"Merci pour ta lettre, bisous.", {Language::french}},
    {"Obrigado pela tua mensagem.", {Language::portuguese}},
};

TEST(WordListsTest, EachParagraphGetsItsLanguage)
{
    for (const LanguageCase &c : languageCases) {
        const NameMasking::MaskingText text(QString::fromUtf8(c.text));
        QList<Language> got;
        // A paragraph starts at the first unit, or where the line number jumps by more than one.
        // In "Betreff: Rechnung" followed by a blank line, the next unit is two lines further on
        // and starts a new paragraph; after a single line break it would not.
        for (qsizetype k = 0; k < text.units().size(); ++k)
            if (k == 0 || text.units()[k].line > text.units()[k - 1].line + 1)
                got.append(text.language(k));
        // Whole lists are compared, so a paragraph too many or too few fails as well as a wrong
        // language.
        EXPECT_EQ(got, QList<Language>(c.paragraphs)) << c.text;
    }
}

} // namespace
