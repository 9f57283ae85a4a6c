#include "MaskingMarks.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/PersonPositions.h"

#include <gtest/gtest.h>

namespace {

using namespace NameMasking;

void expectPositionedPeople(std::initializer_list<std::pair<const char *, const char *>> cases)
{
    const NameWords words(*LanguageTagger::shared());
    for (const auto &[text, people] : cases) {
        const QString source = QString::fromUtf8(text);
        EXPECT_EQ(markedRanges(source, positionedPeople(MaskingText(source), words)).toStdString(), people);
    }
}

// Surname-first forms: capitals before initials, "Surname, Given" filling a line of a list; a
// surname that is also a word counts in a list that holds a name no dictionary holds. Headings
// before a letter, a place and its region, and a greeting stay.
TEST(MaskingPersonPositionsTest, SurnamesFirst)
{
    expectPositionedPeople({
        {"Register\nTRETHEWEY K\nMARSH V\nBRAITHWAITE A. J.", "Register\n<TRETHEWEY> K\n<MARSH> V\n<BRAITHWAITE> A. J."},
        {"Name,Team\nQUENNELL T,Red", "Name,Team\n<QUENNELL> T,Red"},
        {"Entrants:\nPenhallow, Jory\nMarsh, Violet\nTrethewey, Idony Kate", "Entrants:\n<Penhallow>, <Jory>\n<Marsh>, <Violet>\n<Trethewey>, <Idony> <Kate>"},
        {"SECTION A\nAPPENDIX B\nPlan B", "SECTION A\nAPPENDIX B\nPlan B"},
        {"London, Ontario\nFlour, Sugar\nThanks, Juniper", "London, Ontario\nFlour, Sugar\nThanks, Juniper"},
        {"Yesterday, Juniper came round.", "Yesterday, Juniper came round."},
        {"Cheers, Gwendoline\nRegards, Juniper", "Cheers, Gwendoline\nRegards, Juniper"},
    });
}

// Family names of East Asian order before a hyphenated given name, and after one; a family name
// that is also a word or an institution's ("Park", "Song") counts there too.
TEST(MaskingPersonPositionsTest, FamilyNameFirstWithAHyphenatedGivenName)
{
    expectPositionedPeople({
        {"Panel: Seok Ha-ram, Song Yun-seul and Yeom Tae-gyun.", "Panel: <Seok> <Ha-ram>, <Song> <Yun-seul> and <Yeom> <Tae-gyun>."},
        {"We met PARK Gyeol-hee at the station.", "We met <PARK> <Gyeol-hee> at the station."},
        {"Da-bin Gong sent it.", "<Da-bin> <Gong> sent it."},
        {"The Park Lane office and a Song For-ever.", "The Park Lane office and a Song For-ever."},
    });
}

// Handles made of names of the lexicon; a channel's word, a domain, a decorator and words run
// together stay.
TEST(MaskingPersonPositionsTest, HandlesMadeOfNames)
{
    expectPositionedPeople({
        {"ping @juniper.quennell and @juniperquennell", "ping @<juniper.quennell> and @<juniperquennell>"},
        {"thanks @juniper_quennell92", "thanks @<juniper_quennell92>"},
        {"not @here, @channel, @example.org, @property, @annotations or @rosebud",
         "not @here, @channel, @example.org, @property, @annotations or @rosebud"},
        {"write to juniper@example.org", "write to juniper@example.org"},
        {"/** @param name the name @return the value */", "/** @param name the name @return the value */"},
    });
}

// Given names written small where a person stands; the same words as words stay.
TEST(MaskingPersonPositionsTest, SmallGivenNamesWhereAPersonStands)
{
    expectPositionedPeople({
        {"see you at juniper's later", "see you at <juniper>'s later"},
        {"see you at gwendoline's", "see you at <gwendoline>'s"},
        {"went with juniper to the market", "went with <juniper> to the market"},
        {"text juniper when you land", "text <juniper> when you land"},
        {"ask juniper about it", "ask <juniper> about it"},
        {"the juniper grows by the hedge; pay the bill when it comes", "the juniper grows by the hedge; pay the bill when it comes"},
        {"she took it with grace and a smile; at sainsbury's", "she took it with grace and a smile; at sainsbury's"},
    });
}

} // namespace
