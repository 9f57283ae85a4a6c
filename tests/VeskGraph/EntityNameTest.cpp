#include "VeskGraph/EntityName.h"

#include <gtest/gtest.h>

namespace {

TEST(EntityName, Normalize)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"Dr. Jane Smith", "Person", "jane smith"},
        {"jane   smith", "Person", "jane smith"},
        {"Dr", "Person", "dr"},
        {"The Dr Who", "Person", "who"},
        {"Acme Widgets Ltd.", "Organization", "acme widgets"},
        {"Acme Co. Ltd", "Organization", "acme"},
        {"The Company", "Organization", "company"},
        {"Jane Co", "Person", "jane co"},
        {"José Müller", "Person", "jose muller"},
        {"Unit 4B, Dock Road", "Place", "unit 4b dock road"},
        {"ＡＣＭＥ", "Organization", "acme"},
        {"?!—", "Topic", ""},
        {"5 March 2024", "Date", "2024-03-05"},
        {"5 March 2024", "date", "5 march 2024"},
        {"sometime soon", "Date", "sometime soon"},
        // A topic's words in the singular, so that twins in number are one thing; not a name's.
        {"Sockets", "Topic", "socket"},
        {"Package Indexes", "Concept", "package index"},
        {"libraries", "Theme", "library"},
        {"classes", "Subject", "class"},
        {"status analysis", "Topic", "status analysis"},
        {"Roland Mas", "Person", "roland mas"},
        {"Barclays", "Organization", "barclays"},
        {"Leeds", "Place", "leeds"},
    };
    for (const auto &[name, type, expected] : cases)
        EXPECT_EQ(EntityName::normalize(QString::fromUtf8(name), type), QString::fromUtf8(expected)) << name << " / " << type;
}

TEST(EntityName, IsoDay)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"signed on 2024-03-05 in London", QString("2024-03-05")},
        {"March 5, 2024", QString("2024-03-05")},
        {"on 5th of March 2024", QString("2024-03-05")},
        {"no date here", std::nullopt},
        {"January 1", std::nullopt},
        {"version 1.1.4322", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(EntityName::isoDay(text), expected) << text;
    EXPECT_EQ(EntityName::isoDay("January 1", 2024), QString("2024-01-01"));
    EXPECT_EQ(EntityName::normalize("January 1", "Date"), QString("january 1"));
}

TEST(EntityName, LikelySameAndJaroWinkler)
{
    const std::tuple<const char *, const char *, const char *, bool> cases[] = {
        {"acme", "acme widgets", "Organization", true},
        {"ab", "ab cd", "Organization", false},
        {"jon smith", "john smith", "Person", true},
        {"smith", "smyth", "Person", false},
        {"2024-03-05", "2024-03-06", "Date", false},
        {"10 usd", "10 usd total", "Amount", false},
        {"acme", "acme", "Organization", false},
        {"", "acme", "Organization", false},
        // Containment alone does not make two topics alike, nor a name that does not start the other.
        {"internal python", "python", "Topic", false},
        {"object", "internal python object serialization", "Topic", false},
        {"option", "language option", "Topic", false},
        {"widgets", "acme widgets", "Organization", false},
        {"acme widget", "acme widgets", "Organization", true},
        {"mount kenya", "mount kenyatta", "Place", false},
        {"options", "option", "Topic", true},
        // A lone first name is short only for names it starts; a surname for names it ends.
        {"wesley", "addison wesley", "Person", false},
        {"frank", "frank mittelbach", "Person", true},
        {"mittelbach", "frank mittelbach", "Person", true},
        // Topics are alike only as one word in another number or spelling, never by likeness of letters.
        {"previous behavior", "previous behaviour", "Topic", true},
        {"legacy api example", "legacy api examples", "Topic", true},
        {"library", "libraries", "Topic", true},
        {"packages indexes", "package index", "Topic", true},
        {"colour settings", "color setting", "Topic", true},
        {"our", "ours", "Topic", true},
        {"current", "currently", "Topic", false},
        {"python installation", "python installers", "Topic", false},
        {"setter", "settime", "Topic", false},
        // People: a surname or first name alone, a name with or without middle names or a suffix.
        {"smith", "john smith", "Person", true},
        {"lee", "lee marvin", "Person", true},
        {"lee marvin", "lee marvin jr", "Person", true},
        {"john smith", "john f smith", "Person", true},
        {"john", "peter john smith", "Person", false},
        {"robert", "roberts", "Person", false},
        {"dave edwards", "dave edward", "Person", false},
        {"marta okafor", "martha okafor", "Person", true},
        {"dave malcolm", "david malcolm", "Person", true},
        {"ann marie okafor", "anne marie okafor", "Person", true},
        {"marta", "martha", "Person", true},
        {"justin wang", "justin warkentin", "Person", false},
        {"chris lambert", "chris lambacher", "Person", false},
        // Different numbers name different things.
        {"python 2", "python 3", "Topic", false},
        {"section 4 1", "section 4 2", "Topic", false},
        {"unit 4", "unit 4 north", "Place", true},
    };
    for (const auto &[a, b, type, expected] : cases)
        EXPECT_EQ(EntityName::likelySame(a, b, type), expected) << a << " ~ " << b;

    EXPECT_NEAR(EntityName::jaroWinkler("martha", "marhta"), 0.9611, 0.0001);
    EXPECT_NEAR(EntityName::jaroWinkler("jon smith", "john smith"), 0.973, 0.001);
    EXPECT_NEAR(EntityName::jaroWinkler("smith", "smyth"), 0.893, 0.001);
    EXPECT_EQ(EntityName::jaroWinkler("", ""), 0.0);
    EXPECT_EQ(EntityName::jaroWinkler("", "a"), 0.0);
    // Canonically equivalent characters are equal.
    EXPECT_EQ(EntityName::jaroWinkler(QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301")), 1.0);
}

TEST(EntityName, LikenessKeysAndLookups)
{
    // A person's keys carry the length of the word that may differ; look-ups try one more and one less.
    EXPECT_EQ(EntityName::likenessKeys("jon q smith", "Person"),
              (QStringList{"n:jon q smith", "fl:jon|sm|5", "lf:smith|jo|3", "fm:jon|smith"}));
    EXPECT_EQ(EntityName::likenessLookups("jon q smith", "Person"),
              (QStringList{"n:jon q smith", "fl:jon|sm|5", "lf:smith|jo|3", "fm:jon|smith", "fl:jon|sm|4",
                           "lf:smith|jo|2", "fl:jon|sm|6", "lf:smith|jo|4", "n:jon", "n:smith", "n:jon q", "n:q smith"}));
    EXPECT_EQ(EntityName::likenessKeys("python", "Person"), (QStringList{"n:python", "s:pyth|6"}));
    EXPECT_EQ(EntityName::likenessKeys("acme widgets", "Organization"),
              (QStringList{"n:acme widgets", "fl:acme|wi|7", "lf:widgets|ac|4"}));
    EXPECT_EQ(EntityName::likenessLookups("ab", "Place"), (QStringList{"n:ab", "s:ab|2", "s:ab|1", "s:ab|3"}));
    // A topic has one key, the first two letters of each word with "our" spelt "or".
    EXPECT_EQ(EntityName::likenessLookups("our colours", "Topic"), (QStringList{"t:or|co|"}));
    EXPECT_TRUE(EntityName::likenessKeys("", "Topic").isEmpty());
    EXPECT_TRUE(EntityName::likenessKeys("2024-03-05", "Date").isEmpty());
}

} // namespace
