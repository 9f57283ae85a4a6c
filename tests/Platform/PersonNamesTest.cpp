#include "Platform/PersonNames.h"
#include "Platform/PlainSpelling.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(PlainSpelling, DropsAccentsAndWritesLettersWithoutSeparableMarksPlain)
{
    const std::pair<const char *, const char *> nameCases[] = {
        {"Jürgen", "jurgen"}, {"Weiß", "weiss"},   {"Søren", "soren"}, {"Łukasz", "lukasz"}, {"Æsa", "aesa"},
        {"Œuvre", "oeuvre"},  {"Đorđe", "dorde"}, {"Þór", "thor"},   {"José", "jose"},     {"plain", "plain"},
    };
    for (const auto &[written, plain] : nameCases)
        EXPECT_EQ(plainSpelling(QString::fromUtf8(written)), QString::fromUtf8(plain)) << written;
}

struct NameCase {
    const char *accented; // as the name lists write it
    bool given;
    bool surname;
};

// Names of the lexicon written with accents or with letters such as "ß", "ø" and "ł", each of which
// was unknown in its plain spelling: the plain spelling must give the same answers.
const NameCase nameCases[] = {
    {"jörg", true, false},      {"ségolène", true, false}, {"małgorzata", true, false}, {"žofie", true, false},
    {"joão", true, false},      {"łukasz", true, false},   {"paweł", true, false},      {"mikołaj", true, false},
    {"jørgen", true, false},    {"anđela", true, false},
    {"błaszczyk", false, true}, {"długosz", false, true},  {"michalová", false, true},  {"přikryl", false, true},
    {"kołodziejczyk", false, true}, {"młynarczyk", false, true},
};

TEST(PersonNames, AnAccentedNameIsKnownByItsPlainSpellingAsByItsOwn)
{
    for (const NameCase &c : nameCases) {
        const QString accented = QString::fromUtf8(c.accented);
        const QString plain = plainSpelling(accented);
        EXPECT_EQ(PersonNames::known(accented), true) << c.accented;
        EXPECT_EQ(PersonNames::known(plain), true) << plain.toStdString();
        EXPECT_EQ(PersonNames::given(plain), PersonNames::given(accented)) << plain.toStdString();
        EXPECT_EQ(PersonNames::surname(plain), PersonNames::surname(accented)) << plain.toStdString();
        if (c.given) {
            EXPECT_TRUE(PersonNames::given(plain)) << plain.toStdString();
        }
        if (c.surname) {
            EXPECT_TRUE(PersonNames::surname(plain)) << plain.toStdString();
        }
    }
}

} // namespace
