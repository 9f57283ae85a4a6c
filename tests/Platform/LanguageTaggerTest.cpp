/*
 * Runs sample texts through one shared tagger and compares the outcome with the exact result
 * wanted, mostly in tables of cases. Two readings are tested: name tokens, where a name of several
 * words is one token that may carry a kind, and lexical tokens, where words, hyphens and stops
 * stand apart and carry a word class, a lemma and a code flag. The name tables go through one
 * helper that turns tagged tokens into strings. Tokens are turned back into words by start and
 * length, so the string that is sliced must be the one that was tagged. Two tests leave this
 * pattern: one builds its own tagger without a lexicon, and the last calls the shared one from
 * several threads.
 */
#include "Platform/LanguageTagger.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using NameType = NameTagger::NameType;
using WordClass = LanguageTagger::WordClass;

// Dereferences the shared instance on each call, so the tests that go through here depend on the
// same loaded lexicon and can only use the tagger's const methods.
const LanguageTagger &tagger() { return *LanguageTagger::shared(); }

// The tagged names of a text as "kind:text".
QStringList names(const QString &text)
{
    QStringList out;
    // Tokens are visited in the order the tagger returns them, and that order is part of what the
    // tables check.
    for (const NameTagger::Token &t : tagger().nameTokens(text)) {
        // Ordinary words come back as tokens too, with no tag. They have to be skipped before the
        // tag is dereferenced below.
        if (!t.tag)
            continue;
        // Whatever is neither a person nor a place is labelled an organisation, so a further kind
        // added to NameType would show up here under that label until it gets its own branch.
        const QString kind = *t.tag == NameType::personalName ? QStringLiteral("person")
                             : *t.tag == NameType::placeName  ? QStringLiteral("place")
                                                              : QStringLiteral("organisation");
        // The name is cut from the source unchanged, so a line break inside a name also appears in
        // the result, and an expected string has to contain it. For "Dr. Jane Smith met Bob
        // Jones." the tokens "Dr" and "met" are skipped, leaving "person:Jane Smith" and
        // "person:Bob Jones".
        out.append(kind + QLatin1Char(':') + text.mid(t.start, t.length));
    }
    return out;
}

// The tables below assume the lexicon. When this fails along with them, look at the installation
// before the tagging rules.
TEST(LanguageTaggerTest, ReadsTheInstalledLexicon) { EXPECT_TRUE(tagger().hasLexicon()); }

TEST(LanguageTaggerTest, FindsNames)
{
    // The whole list is compared, in order: a name too many, a name with a wrong edge or a wrong
    // kind fails the case just as a missing name does.
    struct Case {
        const char *text;
        QStringList expected;
    };
    // Several rows hold the same word in different surroundings, so a change to one rule can break
    // its counterpart. "Bradford" is a place after "in" but a person before "wrote", and "St."
    // opens "St. Louis" after "to" but closes "Main St" before a new sentence about Louis. Titles
    // such as "Dr." and "Mrs" stay outside the name.
    const Case cases[] = {
        {"Dr. Jane Smith met Bob Jones.", {"person:Jane Smith", "person:Bob Jones"}},
        {"The lease was signed by Mrs Patel on Friday.", {"person:Patel"}},
        {"Payment is due from Acme Holdings Ltd within 30 days.", {"organisation:Acme Holdings Ltd"}},
        {"She studied at the University of Leeds for three years.", {"organisation:University of Leeds"}},
        {"Acme Holdings Ltd signed the contract.", {"organisation:Acme Holdings Ltd"}},
        {"We spent a week in Paris and then drove on.", {"place:Paris"}},
        {"The office overlooks Lake Geneva.", {"place:Lake Geneva"}},
        {"Deliveries go to 221 Baker Street every Monday.", {"place:Baker Street"}},
        {"They opened a branch in Smallbridge last spring.", {"place:Smallbridge"}},
        // Known first as people, spelt as places, after "in": the places.
        {"The survey was in Worcester and the funeral in Bradford.", {"place:Worcester", "place:Bradford"}},
        {"Bradford wrote the letter.", {"person:Bradford"}},
        // An abbreviated head word with its full stop opens the place's name; a street's does not.
        {"Flights to St. Louis and a week at Mt. Hood.", {"place:St. Louis", "place:Mt. Hood"}},
        {"We moved to St Albans, off Main St. Louis wrote.", {"place:St Albans", "place:Main St", "person:Louis"}},
        {"Contracts were signed.", {}},
        {"Signed by the Tenant and the Board.", {}},
        {"In March the rent rose.", {}},
        {"Paris is expensive.", {"place:Paris"}},
        {"Jane Smith of Acme Holdings called.", {"person:Jane Smith", "organisation:Acme Holdings"}},
        {"Marks & Spencer opened on Oxford Street.", {"organisation:Marks & Spencer", "place:Oxford Street"}},
        {"The Ministry of Defence wrote to the Department for Education.",
         {"organisation:Ministry of Defence", "organisation:Department for Education"}},
        {"Ludwig van Beethoven left Bonn for New York.",
         {"person:Ludwig van Beethoven", "place:Bonn", "place:New York"}},
        {"Smith signed. Thomas objected.", {"person:Thomas"}},
        {"We spoke in English to the Bank.", {}},
        {"", {}},
    };
    // The literals are decoded from UTF-8 before tagging, so token offsets count QString's UTF-16
    // units and not the bytes of the literal.
    for (const Case &c : cases)
        EXPECT_EQ(names(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Guards against false finds: rows with an empty list demand that nothing at all is tagged, while
// the others make sure that strictness does not lose real names in similar text.
TEST(LanguageTaggerTest, FindsOnlyNamesAReaderWouldAccept)
{
    // The rule is only a label for the failure message. It never reaches the tagger.
    struct Case {
        const char *rule;
        const char *text;
        QStringList expected;
    };
    // Near pairs mark the limits of a rule. The full stop in "J. Smith" belongs to an initial and
    // the name goes on, but the one in "option B. Python" ends a sentence and nothing is tagged.
    // After "in", the capitals PEM and XML are no places, yet USA after "sent to the" is one. A
    // line break cuts a name, so only "Thomas" remains of a name split over two lines.
    const Case cases[] = {
        {"a heading's first word", "Set Types\nSets hold unique items.", {}},
        {"table cells", "Key\tValue\tDefault\nSet  |  Option  |  Python", {}},
        {"list items", "\u2022 Sphinx builds the pages.\n- Options are read once.\n* Key files are kept.", {}},
        {"a cell after a bar", "| Module | Sphinx | Key |", {}},
        {"capitals only", "See LATIN SMALL LETTER A and MAX, then DA and ANN replied.", {}},
        {"single letters", "Options X and Y differ, as do B and C.", {}},
        {"code identifiers", "Call getItem() or os.path and then Item2 or __Init__ with mkDir.", {}},
        {"common nouns that WordNet knows", "The scripts use Python, and Sphinx and Key handle the rest.", {}},
        {"capitalised ordinary words", "It covers Interprocess Communication and Internal Python Object Serialization.", {}},
        {"an ordinary word before a name's word", "We met Internal Python and Contractual Obligations Python.", {}},
        {"a line break ends a name", "The patch came from Thomas\n      Wouters and was merged.", {"person:Thomas"}},
        {"hyphens and particles", "Thanks to Peter Schneider-Kamp and Guido van Rossum.",
         {"person:Peter Schneider-Kamp", "person:Guido van Rossum"}},
        {"inner capitals", "It was edited by Mary McDonald.", {"person:Mary McDonald"}},
        {"initials and a surname", "Thanks to Peter Schneider-Kamp and A.M. Kuchling.",
         {"person:Peter Schneider-Kamp", "person:A.M. Kuchling"}},
        {"an initial", "It was edited by J. Smith and Mary McDonald.", {"person:J. Smith", "person:Mary McDonald"}},
        {"initials at a sentence's start", "A. M. Kuchling wrote it. J. Smith did not.",
         {"person:A. M. Kuchling", "person:J. Smith"}},
        {"a letter that ends a sentence", "Use option B. Python reads it.", {}},
        {"languages and peoples", "Texts in English, French, Japanese and Russian.", {}},
        {"a person among code", "The os.path module was written by David Carlisle in 1999.", {"person:David Carlisle"}},
        {"a person in a list item", "- Contributed by: Raymond Hettinger.", {"person:Raymond Hettinger"}},
        {"formats and abbreviations after in", "Keys are stored in PEM, written in XML and sent to the USA.",
         {"place:USA"}},
        {"organisation in capitals", "The report went to NATO Headquarters and Acme Holdings Ltd.", {"organisation:Acme Holdings Ltd"}},
    };
    // The streamed part is evaluated only when the comparison fails, so the second tagging of the
    // text, done to print what was found, costs nothing in a passing run.
    for (const Case &c : cases)
        EXPECT_EQ(names(QString::fromUtf8(c.text)), c.expected)
            << c.rule << ": " << c.text << " gave " << names(QString::fromUtf8(c.text)).join(u" / ").toStdString();
}

// Faults seen on real documents (a Debian handbook, LaTeX's manuals, personal notes), a row each.
TEST(LanguageTaggerTest, ReadsNamesOfRealDocumentsAsAReaderWould)
{
    // The first field describes the misreading and the last the correct reading, so a row's label
    // is the opposite of what it expects.
    struct Case {
        const char *fault;
        const char *text;
        QStringList expected;
    };
    // Four capitalised words in a row must split into two people, two words each, with no comma or
    // "and" to show where. The head word rows need the whole name, its last word included: "Leeds
    // General Infirmary" must not shrink to the place "Leeds".
    const Case cases[] = {
        {"a line break joined two words", "The fonts are by Martin\nSchröder and the book by Jane\nSmith.",
         {"person:Jane"}}, // "Martin" alone is a bird as well
        {"a surname read as a plural", "Raphaël wrote it with Roland Mas, his co-author.",
         {"person:Raphaël", "person:Roland Mas"}},
        {"an organisation's head word: water", "The bill from Yorkshire Water came today.", {"organisation:Yorkshire Water"}},
        {"an organisation's head word: surgery", "Book a visit at Riverside Surgery next week.",
         {"organisation:Riverside Surgery"}},
        {"an organisation's head word: infirmary", "She was seen at Leeds General Infirmary on Monday.",
         {"organisation:Leeds General Infirmary"}},
        {"an organisation's head word: corp", "Falcot Corp is a manufacturer of audio equipment.",
         {"organisation:Falcot Corp"}},
        {"a standard, a class and a system after in", "Text is kept in Unicode, errors end in OSError, all in Debian.", {}},
        {"ordinary words in capitals", "Press OK and type your ID in ID format.", {}},
        {"a system and its release", "It runs Debian Bullseye, and Debian packages are signed.", {}},
        {"a phrase of another language", "Ein Beispiel zeigt die Seite.", {}},
        {"a table header", "PV VG Fmt Attr PSize PFree\nAttr VSize VFree", {}},
        {"two people side by side", "Written by Frank Mittelbach Rainer Schöpf in June.",
         {"person:Frank Mittelbach", "person:Rainer Schöpf"}},
        {"two people side by side, the first with two given names", "Written by Alan Jeffrey Frank Mittelbach.",
         {"person:Alan Jeffrey", "person:Frank Mittelbach"}},
        {"control words and tags", "Use \\expandafter\\Foo and </Param> with @Tempa.", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(QString::fromUtf8(c.text)), c.expected)
            << c.fault << ": " << c.text << " gave " << names(QString::fromUtf8(c.text)).join(u" / ").toStdString();
}

// Organisations of personal papers, known by the words around them rather than by a list of names,
// and look-alikes that must stay what they are.
TEST(LanguageTaggerTest, FindsOrganisationsByTheWordsAroundThem)
{
    // As in the tables above, the rule labels the case in a failure message and the list must
    // match in full.
    struct Case {
        const char *rule;
        const char *text;
        QStringList expected;
    };
    // Each cue is held in check by a look-alike. "A letter from HMRC" gives an organisation, but
    // "A letter from Python" gives nothing. "HMRC say" and "rang DVLA" count because the name is
    // in capitals, while "Okafor says" and "Rang Okafor" do not. Capitals alone are not enough
    // either: PDF, JSON and SSL stay untagged after "from", "to" and "with". An article before the
    // name stays out of it, so "the DVLA" gives "DVLA".
    const Case cases[] = {
        {"an account with an unknown word", "Opened a savings account with Barclays last week.",
         {"organisation:Barclays"}},
        {"a letter from a name in capitals", "Got a letter from HMRC about the tax return.", {"organisation:HMRC"}},
        {"written to, past a \"the\"", "I wrote to the DVLA in March.", {"organisation:DVLA"}},
        {"a donation to", "The donations to Oxfam were claimed.", {"organisation:Oxfam"}},
        {"an organisation's word after it", "Her Santander account was closed.", {"organisation:Santander"}},
        {"capitals that speak", "HMRC say I owe nothing, and I rang DVLA twice.",
         {"organisation:HMRC", "organisation:DVLA"}},
        {"a head word: logistics", "She works at Brightwater Logistics now.", {"organisation:Brightwater Logistics"}},
        {"a head word: elementary", "Sophie goes to Lincoln Elementary in the fall.",
         {"person:Sophie", "organisation:Lincoln Elementary"}},
        {"a possessive inside the name", "Parents' evening at St Mary's Primary School on Thursday.",
         {"organisation:St Mary's Primary School"}},
        {"a person stays a person", "I opened an account with Jane Smith at the bank.", {"person:Jane Smith"}},
        {"a surname after a verb is not an organisation", "Rang Okafor about the claim.", {}},
        {"formats, protocols and units", "It came from PDF, went to JSON with SSL and cost 40 GBP.", {}},
        {"a bare from and a possessive in a manual", "Times from NTP and GCC's output are logged.", {}},
        {"a standard's number", "Quote the notice from DIN 5008 in the reply.", {}},
        {"a hexadecimal number", "Values run from 0000 to FFFF.", {}},
        {"a system's accounts and statements", "Keep the LDAP account and the DDL statement.", {}},
        {"an ordinary word", "A letter from Python arrived with the bill from Sphinx.", {}},
        {"a word in small letters that speaks", "Okafor says the results are fine.", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(QString::fromUtf8(c.text)), c.expected)
            << c.rule << ": " << c.text << " gave " << names(QString::fromUtf8(c.text)).join(u" / ").toStdString();
}

// The kind of a name as a reader takes it: abbreviations the lexicon knows only as written there,
// short capitalised code words, and people whose surnames end organisations' names.
TEST(LanguageTaggerTest, ReadsTheKindOfANameAsAReaderWould)
{
    struct Case {
        const char *fault;
        const char *text;
        QStringList expected;
    };
    // Spelling and surroundings both decide. "RI" after a city and a comma is a place, but "KT,
    // VT" between brackets are type variables; "Nara", "DOS" and "Ss" must not match abbreviations
    // that differ only in case. Two capitalised words are a publisher in a book reference or after
    // "published by", and a person after "Yours sincerely". A hyphen at a line's end carries the
    // name over the break, unlike a bare line break, so that expected string holds the newline.
    const Case cases[] = {
        {"a word of \"Let's\" read as LET", "CULTURE The Let's Encrypt Initiative", {}},
        {"a city read as NARA", "We took the train back from Nara on Sunday.", {}},
        {"an operating system read as the DoS", "The system was used by DOS and Windows.", {}},
        {"a process state read as the SS", "system_r:ftpd_t:s0   2094 ?    Ss  0:00 /usr/sbin/vsftpd", {}},
        {"a font family read as the EC", "You can use the EC fonts with the default bold series.", {}},
        {"a font family read as a place", "Unpack the DC fonts first.", {}},
        {"type variables read as a state", "class Mapping(Generic[KT, VT]):", {}},
        {"a book's title read as a firm", "Donald Knuth wrote Computers & Typesetting in five volumes.",
         {"person:Donald Knuth"}},
        {"states and countries where codes are written", "Published in Providence, RI, and sold in the UK.",
         {"place:Providence", "place:RI", "place:UK"}},
        {"a firm of surnames stays a firm", "Marks & Spencer opened on Oxford Street.",
         {"organisation:Marks & Spencer", "place:Oxford Street"}},
        {"a person whose surname ends firms stays a person", "Stuart Hall met Tom Bank in Leeds.",
         {"person:Stuart Hall", "person:Tom Bank", "place:Leeds"}},
        {"a typeface after \"in\" read as a place", "The text is set in Latin Modern by default.", {}},
        {"a character set after \"in\" read as a place", "Type the accents in ISO Latin 1 or in Unicode.", {}},
        {"ordinary words capitalised as a term read as a firm",
         "Each Volume Group holds physical volumes, and a volume group can grow.", {}},
        {"a publisher in a reference read as a person",
         "The LaTeX Companion, Goossens, Mittelbach and Samarin, Addison Wesley, 1994.",
         {"organisation:Addison Wesley"}},
        {"a publisher after \"published by\" read as a person", "It was published by Addison Wesley in 1986.",
         {"organisation:Addison Wesley"}},
        {"a publisher's name broken over two lines read as two people",
         "The LaTeX Companion. Addison-\nWesley, Reading, Massachusetts, 1994.",
         {"organisation:Addison-\nWesley", "place:Massachusetts"}},
        {"a name joined by an en dash read as two", "The book is published by Addison\u2013Wesley.",
         {"organisation:Addison\u2013Wesley"}},
        {"a letter's signature stays a person's", "Yours sincerely, Helen Marsh, Leeds, 2024.",
         {"person:Helen Marsh", "place:Leeds"}},
        {"a double name in a reference read as nothing or as two people",
         "Read the TeXbook by Donald Knuth (Addison-Wesley, Reading, Massachusetts, 1984) first.",
         {"person:Donald Knuth", "organisation:Addison-Wesley", "place:Massachusetts"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(QString::fromUtf8(c.text)), c.expected)
            << c.fault << ": " << c.text << " gave " << names(QString::fromUtf8(c.text)).join(u" / ").toStdString();
}

// Looks at the flags and lemmas that the lexical reading gives to code words and to capitalised
// words, which depend on the word before them.
TEST(LanguageTaggerTest, CodeAndProperNamesInLexicalTokens)
{
    // The doubled backslash is a C++ escape, so the tagger sees a single one before the macro's
    // name.
    const QString text = QStringLiteral("The \\expandafter macro and getItem() thank Roland Mas for Release Notes.");
    QStringList code;
    // Both stay unset if their word never comes back as a token of its own, and the comparisons
    // below then fail instead of passing unnoticed.
    QString masLemma, notesLemma;
    for (const LanguageTagger::Token &t : tagger().lexicalTokens(text)) {
        const QString word = text.mid(t.start, t.length);
        if (t.code)
            code.append(word);
        // The comparison is case-sensitive and uses the text as written, while the lemma that is
        // stored comes back in small letters.
        if (word == u"Mas")
            masLemma = t.lemma;
        if (word == u"Notes")
            notesLemma = t.lemma;
    }
    // The code tokens are the bare identifiers: the backslash before the macro and the brackets
    // after the call are not part of them.
    EXPECT_EQ(code, (QStringList{"expandafter", "getItem"}));
    EXPECT_EQ(masLemma, "mas"); // a surname keeps its form
    EXPECT_EQ(notesLemma, "note"); // after an ordinary word, a capitalised noun has its base form
    // The capital of a sentence's first word must not hide a function word.
    EXPECT_TRUE(tagger().isFunctionWord(u"This"));
    EXPECT_FALSE(tagger().isFunctionWord(u"Socket"));
}

TEST(LanguageTaggerTest, NameTokensCoverEveryWordOnce)
{
    // The sample puts together what could lose or double a word: a title with its stop, a name of
    // two words, commas, a currency sign and a hyphenated name.
    const QString text = QStringLiteral("Dr. Jane Smith, of Leeds, paid £40 to Rolls-Royce.");
    QStringList words;
    for (const NameTagger::Token &t : tagger().nameTokens(text))
        words.append(text.mid(t.start, t.length));
    // Tagged and untagged tokens are listed together. "Jane Smith" and "Rolls-Royce" are one token
    // each, and the stops, commas and the pound sign belong to none, so "£40" gives "40".
    EXPECT_EQ(words, (QStringList{"Dr", "Jane Smith", "of", "Leeds", "paid", "40", "to", "Rolls-Royce"}));
}

TEST(LanguageTaggerTest, LexicalTokensKeepPunctuationAndHyphensApart)
{
    // The two spaces and the newline are there to show that white space gives no token, however
    // long the gap.
    const QString text = QStringLiteral("A well-known tenant's  café\nrent.");
    QStringList pieces;
    for (const LanguageTagger::Token &t : tagger().lexicalTokens(text))
        pieces.append(text.mid(t.start, t.length));
    // Unlike the name tokens, the lexical ones split at a hyphen, keep it as a token, and part the
    // possessive from its noun. The text therefore gives nine pieces, with the final stop as the
    // last.
    EXPECT_EQ(pieces, (QStringList{"A", "well", "-", "known", "tenant", "'s", "café", "rent", "."}));
}

TEST(LanguageTaggerTest, WordClassesAndLemmas)
{
    struct Case {
        const char *text;
        // Counts from zero over the lexical tokens: in "The review of the boxes." index 4 is
        // "boxes".
        int index; // of the token looked at
        WordClass wordClass;
        const char *lemma;
    };
    // The class depends on the sentence as well as the word: "review" after "will" is a verb and
    // comes out as other, as do adverbs and numbers. "Leeds" keeps its final s because it is a
    // name and no plural, though its lemma is in small letters. The invented "Zorblax" is still
    // classed as a noun.
    const Case cases[] = {
        {"The children played outside.", 1, WordClass::noun, "child"},
        {"Two women arrived.", 1, WordClass::noun, "woman"},
        {"The contracts were signed yesterday.", 1, WordClass::noun, "contract"},
        {"The contracts were signed yesterday.", 3, WordClass::other, ""},
        {"Several companies bid.", 1, WordClass::noun, "company"},
        {"The analyses differ.", 1, WordClass::noun, "analysis"},
        {"A quarterly maintenance schedule.", 2, WordClass::noun, "maintenance"},
        {"A beautiful garden.", 1, WordClass::adjective, ""},
        {"They quickly agreed.", 1, WordClass::other, ""},
        {"We will review the terms.", 2, WordClass::other, ""},
        {"The review of the boxes.", 4, WordClass::noun, "box"},
        {"Send it to Leeds now.", 3, WordClass::noun, "leeds"},
        {"They paid 300 pounds.", 2, WordClass::other, ""},
        {"Zorblax frobnicates.", 0, WordClass::noun, ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QList<LanguageTagger::Token> tokens = tagger().lexicalTokens(text);
        // Ends the test when there are too few tokens, because the index below would otherwise
        // reach past the end of the list.
        ASSERT_GT(tokens.size(), c.index) << c.text;
        const LanguageTagger::Token &t = tokens[c.index];
        EXPECT_EQ(t.wordClass, c.wordClass) << c.text << " / " << text.mid(t.start, t.length).toStdString();
        EXPECT_EQ(t.lemma, QString::fromUtf8(c.lemma)) << c.text;
    }
}

// Calls the lemma lookup directly on single words, with no sentence around them to decide the word
// class.
TEST(LanguageTaggerTest, NounLemmasFollowTheExceptionListsAndEndings)
{
    // Irregular plurals such as "mice" cannot be reached by trimming an ending, while "companies"
    // needs ies turned into y and "boxes" loses es. "species" and "business" end in s but must
    // come back whole. "Women" shows that a capital is accepted and the lemma is in small letters.
    const std::pair<const char *, const char *> cases[] = {
        {"children", "child"}, {"mice", "mouse"},   {"Women", "woman"},    {"contracts", "contract"},
        {"boxes", "box"},      {"churches", "church"}, {"companies", "company"}, {"glasses", "glass"},
        {"species", "species"}, {"business", "business"},
    };
    // The lookup returns an optional, and an empty one equals no string, so a word that is not
    // found fails its row.
    for (const auto &[word, lemma] : cases)
        EXPECT_EQ(tagger().nounLemma(QString::fromUtf8(word)), QString::fromUtf8(lemma)) << word;
    // A word that is no noun gives no value at all, which callers can tell apart from a lemma.
    EXPECT_EQ(tagger().nounLemma(u"quickly"), std::nullopt);
}

TEST(LanguageTaggerTest, WorksWithoutTheLexicon)
{
    // A separate instance with a path that should not exist, so the shared tagger keeps its
    // lexicon. Construction has to succeed all the same and report the lack through hasLexicon().
    const LanguageTagger bare(QStringLiteral("/nonexistent/wordnet"));
    EXPECT_FALSE(bare.hasLexicon());
    const QString text = QStringLiteral("Dr. Jane Smith joined Acme Holdings Ltd.");
    // The names() helper always asks the shared tagger, so the tagged tokens are gathered by hand
    // here. Only their text is kept, and the kinds are not checked.
    QStringList tagged;
    for (const NameTagger::Token &t : bare.nameTokens(text))
        if (t.tag)
            tagged.append(text.mid(t.start, t.length));
    // Without a lexicon the title before a person and the legal form at a firm's end must still be
    // enough to find both names with their full extent.
    EXPECT_EQ(tagged, (QStringList{"Jane Smith", "Acme Holdings Ltd"}));
    // Seven words and two full stops, the one after "Dr" being a token of its own.
    EXPECT_EQ(bare.lexicalTokens(text).size(), 9);
}

} // namespace

namespace {

TEST(LanguageTaggerTest, OneTaggerServesManyThreads)
{
    const QString text = QStringLiteral("Dr. Jane Smith of Acme Holdings Ltd met Bob Jones in Paris. The children played.");
    // The results of a first run on this thread are what the others are measured against. This
    // local hides the names() helper for the rest of the test.
    const QList<NameTagger::Token> names = tagger().nameTokens(text);
    const QList<LanguageTagger::Token> words = tagger().lexicalTokens(text);
    // Atomic because all the threads add to it. They only count, and the one check is made on the
    // main thread after they finish.
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    // Four threads with 50 rounds and two calls a round make 400 calls when everything matches.
    // The lambda captures the text and both expected lists by reference, so these must outlive the
    // threads, which the joins below ensure.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Whole token lists are compared. A round counts once at most, since a difference in
            // the names skips the lexical reading, so the counter cannot pass 200.
            for (int k = 0; k < 50; ++k)
                if (tagger().nameTokens(text) != names || tagger().lexicalTokens(text) != words)
                    ++mismatches;
        });
    // Joining comes before the counter is read, so that every round is included, and before the
    // vector goes away, because destroying a thread that is still joinable ends the program.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
