#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/Organisations.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace NameMasking;

// The run of the text that starts at the first occurrence of `word`.
std::optional<NameRun> runAt(const MaskingText &reading, const NameWords &words, const char *word)
{
    const qsizetype at = reading.text().indexOf(QString::fromUtf8(word));
    for (const NameRun &run : nameRuns(reading, words))
        if (reading.units()[run.from].start == at)
            return run;
    return std::nullopt;
}

// Whether the run of words that starts at the case's word names an organisation or a thing
// called after someone.
TEST(MaskingOrganisationsTest, FirmsInstitutionsAndThingsNamedAfterSomeone)
{
    const LanguageTagger &tagger = *LanguageTagger::shared();
    const NameWords words(tagger);
    const struct {
        const char *text;
        const char *run; // the first word of the run
        bool organisation;
    } cases[] = {
        {"The invoice from Pengelly Roofing Ltd came.", "Pengelly", true},
        {"Paid by Hartley & Co on Monday.", "Hartley", true},
        {"Refund from Siemens AG.", "Siemens", true},
        {"Letters from Kernow Trust.", "Kernow", true},
        {"Held at Tregothnan Society.", "Tregothnan", true},
        {"Bank of Scotland wrote.", "Bank", true},
        {"She has Crohn's disease.", "Crohn", true},
        {"He has Asperger's syndrome.", "Asperger", true},
        {"He studies at Selwyn's College.", "Selwyn", true},
        {"Bought it at Sainsbury's and went home.", "Sainsbury", true},
        // People: a possessive, "by" or a head noun after given names alone do not make a firm.
        {"We stayed at Tamsin's for the night.", "Tamsin", false},
        {"Tamsin's bike is outside.", "Tamsin", false},
        {"Lucy College witnessed it.", "Lucy", false},
        {"Mary Anne Bank signed.", "Mary", false},
        {"Signed by Gideon Rowse.", "Gideon", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const MaskingText reading(text);
        const std::optional<NameRun> run = runAt(reading, words, c.run);
        ASSERT_TRUE(run) << c.text;
        EXPECT_EQ(organisation(reading, words, *run), c.organisation) << c.text;
    }
}

// How much a run's words say organisation: a legal form and a law's or a disease's noun decide;
// a word of the lists of firms' and institutions' words is only a hint.
TEST(MaskingOrganisationsTest, CuesAreGradedFromAHintToDecisive)
{
    const LanguageTagger &tagger = *LanguageTagger::shared();
    const NameWords words(tagger);
    const struct {
        const char *text;
        const char *run;
        OrganisationCue cue;
    } cases[] = {
        {"Paid Quillane & Sons.", "Quillane", OrganisationCue::decisive},
        {"Paid Quillane & Sons.", "Sons", OrganisationCue::decisive},
        {"Paid Tuelly & Co yesterday.", "Co", OrganisationCue::decisive},
        {"Refund from Brannoc Logistics GmbH.", "Brannoc", OrganisationCue::decisive},
        {"He has Pellingham's syndrome.", "Pellingham", OrganisationCue::decisive},
        {"She proved Vasquel's theorem.", "Vasquel", OrganisationCue::decisive},
        {"Dr Marisol Abbey Gallery rang.", "Marisol", OrganisationCue::listed},
        {"Letters from Kernow Trust.", "Kernow", OrganisationCue::listed},
        {"Corentin Tuelly rang.", "Corentin", OrganisationCue::none},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const MaskingText reading(text);
        const std::optional<NameRun> run = runAt(reading, words, c.run);
        ASSERT_TRUE(run) << c.text;
        EXPECT_EQ(organisationCue(reading, words, *run), c.cue) << c.text;
    }
}

} // namespace
