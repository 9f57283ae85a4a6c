#pragma once

#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

// The dictionaries of the languages a pond reads: the words of Debian's word lists for English,
// German, French, Spanish, Italian, Dutch, Polish and Portuguese, built into the program
// (Platform/WordLists/make-word-lists.mjs), with the closed classes the masker reads documents by
// in each language: stop words, months and days, greetings, field labels, verbs of saying. A
// language's table is read on its first look-up; every function is safe from any thread.
namespace WordLists {

enum class Language : std::uint8_t { english, german, french, spanish, italian, dutch, polish, portuguese };
constexpr int languageCount = 8;

// Whether the language's dictionary writes the lower-cased word in small letters. A typographic
// apostrophe reads as "'"; in French and Italian an elided article or pronoun before one is
// dropped ("l'école" is "école", "dell'anno" is "anno"); a plural of Spanish, Portuguese, French or
// Italian whose singular the list holds is a word too ("vecinos", "condomini").
bool smallWord(Language language, QStringView lowerWord);
// Whether the German dictionary writes it with a capital: its nouns, with some proper names.
bool germanNoun(QStringView lowerWord);
// Either of the above for the language.
bool word(Language language, QStringView lowerWord);

// The language's most frequent function words ("der", "und"; "le", "et"), which no name is.
bool stopWord(Language language, const QString &lowerWord);
// The language whose stop words the words hold most often, clearly ahead of any other; nothing
// when none is (too few stop words, or a tie).
std::optional<Language> vote(const QStringList &lowerWords);
// For words too few to hold stop words enough: the language whose dictionary holds most of them
// (the first 200), clearly ahead of any other; nothing when none is.
std::optional<Language> dictionaryVote(const QStringList &lowerWords);
// The language of the words: by their stop words, or for a short text by their dictionaries.
std::optional<Language> language(const QStringList &lowerWords);

// A month's or a weekday's name, a plural weekday, or their short forms, in any of the eight
// languages ("mondays", "märz", "janvier", "miércoles", "woensdag", "giovedì", "styczeń", "sábado");
// some are given names as well ("mai", "julio").
bool calendarWord(const QString &lowerWord);
// A greeting or an addressee's lead that stands before a name ("bonjour", "liebe", "estimada").
bool greeting(const QString &lowerWord);
// A closing line of a letter or a message, lower-cased, without its comma ("liebe grüße",
// "bisous", "met vriendelijke groet").
bool closingLine(const QString &lowerLine);
// A field's label in a letter, a form or a mail header ("betreff", "empfänger", "objet", "tél").
bool fieldLabel(const QString &lowerWord);
// A verb of saying after its subject ("sagte", "dijo", "zei", "disse", "powiedział").
bool sayingVerb(const QString &lowerWord);

} // namespace WordLists
