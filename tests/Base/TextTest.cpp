#include "Base/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, SplitWordsKeepsRunsOfLettersAndNumbers)
{
    struct Case {
        QString text;
        QStringList words;
    };
    const Case cases[] = {
        {QStringLiteral("l'été 2024—Q3"), {"l", QStringLiteral("été"), "2024", "Q3"}},
        {QStringLiteral("  --Hello,   world!! "), {"Hello", "world"}},
        {QStringLiteral(""), {}},
        {QStringLiteral("?!"), {}},
        // A decomposed accent stays with its letter; ideographs and other scripts are letters.
        {QStringLiteral("cafe\u0301 東京 ½x"), {QStringLiteral("cafe\u0301"), QStringLiteral("東京"), QStringLiteral("½x")}},
        {QStringLiteral("a\U0001F600b"), {"a", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text::splitWords(c.text), c.words) << c.text.toStdString();
}

TEST(Text, SplitWordsLimitsAndEmptyPieces)
{
    EXPECT_EQ(Text::splitWords(u",a,,b,", -1, false), QStringList({"", "a", "", "b", ""}));
    EXPECT_EQ(Text::splitWords(u"a b c d", 2), QStringList({"a", "b", "c d"}));
    EXPECT_EQ(Text::splitWords(u"a b", 0), QStringList({"a b"}));
}

TEST(Text, CountsCharactersAsTheUserSeesThem)
{
    struct Case {
        QString text;
        qsizetype characters;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301"), 1},         // letter and combining accent
        {QStringLiteral("\r\n"), 1},            // CR LF is one character
        {QStringLiteral("\U0001F1EC\U0001F1E7"), 1}, // a flag: two regional indicators
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // a joined family
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text::characterCount(c.text), c.characters) << c.text.toStdString();
    EXPECT_EQ(Text::characterBoundaries(u"ae\u0301b"), QList<qsizetype>({0, 1, 3, 4}));
}

// Text of characters that join nothing is counted without ICU's iterator: every character of
// the Basic Multilingual Plane, next to itself, to a letter and to CR and LF, gives what the
// iterator gives (a line feed and an emoji at the end, which join nothing before them, send the
// same text to it).
TEST(Text, TextOfSimpleCharactersCountsAsIcuCountsIt)
{
    const QString tail = QStringLiteral("\n\U0001F600");
    int differing = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString one = QChar(char16_t(c));
        const QString text = one + one + QStringLiteral("a") + one + QStringLiteral("\r\n") + one + QStringLiteral("\n\r") + one + QStringLiteral("a");
        QList<qsizetype> viaIcu = Text::characterBoundaries(text + tail);
        viaIcu.resize(viaIcu.size() - 2); // the emoji's start and end; the line feed's start is the text's end
        if (Text::characterBoundaries(text) != viaIcu || Text::characterCount(text) != Text::characterCount(text + tail) - 2) {
            ADD_FAILURE() << "U+" << std::hex << unsigned(c);
            if (++differing == 10)
                break;
        }
    }
}

TEST(Text, SentencesCarryTheirTrailingSpaces)
{
    const QString text = QStringLiteral("First one. Second one?  Third\nFourth");
    const QStringList parts = Text::sentences(text);
    EXPECT_EQ(parts, QStringList({"First one. ", "Second one?  ", "Third\n", "Fourth"}));
    EXPECT_EQ(parts.join(QString()), text);
}

TEST(Text, Trims)
{
    EXPECT_EQ(Text::trimmedWhitespaceAndNewlines(u"\n\t\u00A0 a b\r\n \u2029"), u"a b");
    EXPECT_EQ(Text::trimmedSpacesAndTabs(u" \t\na b\n\u3000"), u"\na b\n");
}

TEST(Text, RegexFindsEveryMatchInUtf16Offsets)
{
    const Text::Regex words(QStringLiteral("[a-z]+"), true);
    ASSERT_TRUE(words.isValid());
    EXPECT_EQ(words.matches(u"\U0001F600Ab cd"), QList<Text::Regex::Match>({{2, 4}, {5, 7}}));
    const Text::Regex exact(QStringLiteral("[a-z]+"));
    EXPECT_EQ(exact.matches(u"AB cd"), QList<Text::Regex::Match>({{3, 5}}));
    const Text::Regex broken(QStringLiteral("(unclosed"));
    EXPECT_FALSE(broken.isValid());
    EXPECT_TRUE(broken.matches(u"unclosed").isEmpty());
}

} // namespace

TEST(Text, AndListJoinsAsASentenceDoes)
{
    const struct {
        QStringList items;
        const char *text;
    } cases[] = {
        {{}, ""},
        {{"Redact"}, "Redact"},
        {{"Redact", "Share"}, "Redact and Share"},
        {{"Extract", "Redact", "Share"}, "Extract, Redact and Share"},
        {{"A", "B", "C", "D"}, "A, B, C and D"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::andList(c.items).toStdString(), c.text);
}

TEST(Text, CountedSaysOneThingAndManyThings)
{
    const struct {
        qint64 count;
        const char *text;
    } cases[] = {{0, "0 documents"}, {1, "1 document"}, {2, "2 documents"}, {-1, "-1 documents"}, {1000000, "1000000 documents"}};
    for (const auto &c : cases)
        EXPECT_EQ(Text::counted(c.count, u"document", u"documents").toStdString(), c.text);
}
