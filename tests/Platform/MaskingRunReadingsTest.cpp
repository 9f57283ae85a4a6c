#include "MaskingMarks.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/RunReadings.h"

#include <gtest/gtest.h>

namespace {

using namespace NameMasking;

// The text with the runs read as people marked "<…>".
std::string peopleMarked(const LanguageTagger &tagger, const NameWords &words, const char *utf8)
{
    const QString text = QString::fromUtf8(utf8);
    const MaskingText reading(text);
    const QList<NameRun> runs = nameRuns(reading, words);
    const QList<Reading> readings = readRuns(reading, words, runs, tagger.nameTokens(text));
    QList<Range> people;
    for (qsizetype k = 0; k < runs.size(); ++k)
        if (readings[k] == Reading::person)
            people.append({reading.units()[runs[k].from].start, reading.units()[runs[k].to - 1].end});
    return markedRanges(text, people).toStdString();
}

struct MarkedCase {
    const char *text;
    const char *people;
};

void expectPeopleMarked(std::initializer_list<MarkedCase> cases)
{
    const LanguageTagger &tagger = *LanguageTagger::shared();
    const NameWords words(tagger);
    for (const MarkedCase &c : cases)
        EXPECT_EQ(peopleMarked(tagger, words, c.text), c.people) << c.text;
}

// The runs read as people, marked: a word in a name's position is a person unless something says
// it is safe.
TEST(MaskingRunReadingsTest, APersonUnlessKnownSafe)
{
    expectPeopleMarked({
        // Nothing but the position: lone names, subjects, names that are words.
        {"Ysolde and Caradoc to bring the chairs.", "<Ysolde> and <Caradoc> to bring the chairs."},
        {"Thaddeus brought the urn.", "<Thaddeus> brought the urn."},
        {"Ivy and Heath are coming with Clay.", "<Ivy> and <Heath> are coming with <Clay>."},
        {"Basil Wren signed and Violet Marsh witnessed.", "<Basil Wren> signed and <Violet Marsh> witnessed."},
        {"Thanks to Saffron Ellery.", "Thanks to <Saffron Ellery>."},
        {"We had tea with Aunt April and Uncle August.", "We had tea with Aunt <April> and Uncle <August>."},
        {"SIGNED: ROSAMUND PELLEW", "SIGNED: <ROSAMUND PELLEW>"},
        {"picked up the keys from dervla", "picked up the keys from <dervla>"},
        // Safe: words used as words, places, firms, products, dates, acronyms, headings.
        {"Peregrine falcons nest here. The peregrine is fast.", "Peregrine falcons nest here. The peregrine is fast."},
        {"Council Tax, Water Rates and Car Insurance", "Council Tax, Water Rates and Car Insurance"},
        {"She moved from Leeds to Skipton in March.", "She moved from Leeds to Skipton in March."},
        {"Letters from Kernow Trust and Pengelly Roofing Ltd.", "Letters from Kernow Trust and Pengelly Roofing Ltd."},
        {"We watch Netflix and pay through PayPal.", "We watch Netflix and pay through PayPal."},
        {"HMRC wrote about the NHS on Tuesday.", "HMRC wrote about the NHS on Tuesday."},
        {"Install the debconf-utils package: Debconf questions come up.", "Install the debconf-utils package: Debconf questions come up."},
        {"Quarterly Review\nAction Points\nNext Steps", "Quarterly Review\nAction Points\nNext Steps"},
        {"Love,\nTamsin", "Love,\n<Tamsin>"},
        {"Name,Email\nRiver walk at Easter.", "Name,Email\nRiver walk at Easter."},
        {"Our neighbours, the Okonkwos, moved in along the Calder.", "Our neighbours, the <Okonkwos>, moved in along the Calder."},
        {"Clay booked the hall.", "<Clay> booked the hall."},
        {"Bought Warburtons bread and Debian packages at the Red Lion.", "Bought Warburtons bread and Debian packages at the Red Lion."},
        {"Re: Quote for Kitchen. Marsh said yes.", "Re: Quote for Kitchen. <Marsh> said yes."},
        {"GP: Dr Haldane", "GP: Dr <Haldane>"},
        {"Parent: Mr & Mrs Obi. Can Gwendoline come? Will Harrington will.", "Parent: Mr & Mrs <Obi>. Can <Gwendoline> come? <Will Harrington> will."},
        {"esp. Magnus & little Linnea", "esp. <Magnus> & little <Linnea>"},
        {"hey can u ask jess? tom said maybe", "hey can u ask <jess>? <tom> said maybe"},
        // A person's word beside a program's or a place's name makes it a person's.
        {"I met Amanda at the bank. Sydney said yes.", "I met <Amanda> at the bank. <Sydney> said yes."},
        {"Lucy College witnessed it.", "<Lucy College> witnessed it."},
        {"Rúni & Ilinca came; Marks & Spencer did not.", "<Rúni> & <Ilinca> came; Marks & Spencer did not."},
    });
}

// The gazetteer holds every town of a thousand people, and many share their one word with people
// or with plain words: a town is safe where its context reads as a place's, or where its word is no
// name; a person's verb or a preposition that takes people beside it makes it a person's.
TEST(MaskingRunReadingsTest, TownsOfTheGazetteerArePlacesWhereTheyReadAsPlaces)
{
    expectPeopleMarked({
        {"Nobody told Bex the time had changed.", "Nobody told <Bex> the time had changed."},
        {"I had lunch with Hodan today.", "I had lunch with <Hodan> today."},
        {"Ask Hery whether the boat is free.", "Ask <Hery> whether the boat is free."},
        {"We stayed in Bex for a week.", "We stayed in Bex for a week."},
        {"Bex's flat is on the top floor.", "<Bex>'s flat is on the top floor."},
        {"The train to Skipton was late.", "The train to Skipton was late."},
        {"Reading the minutes took an hour. Salt and pepper were on the list.",
         "Reading the minutes took an hour. Salt and pepper were on the list."},
        {"The walk ends at Hebden Bridge station.", "The walk ends at Hebden Bridge station."},
    });
}

// Each run's reading weighs what says person against what says safe: a hand list of firms',
// institutions' or products' words is one hint, which the name lexicon (a given name before names),
// a title or a verb of saying beside a name outweigh; a legal form, a possessive before a law's or
// a disease's noun, a place's context outweigh a lone name.
TEST(MaskingRunReadingsTest, EvidenceIsWeighedAndNoHandListOutweighsTheLexicon)
{
    expectPeopleMarked({
        // Surnames that are words of the lists of institutions, shops and products.
        {"Revd Anselm Lodge replied on Monday.", "Revd <Anselm Lodge> replied on Monday."},
        {"Dr Marisol Abbey said the scan was clear.", "Dr <Marisol Abbey> said the scan was clear."},
        {"Corentin Chapel wrote the minutes.", "<Corentin Chapel> wrote the minutes."},
        {"Ysolde Wise told us about Boots.", "<Ysolde Wise> told us about Boots."},
        {"Cllr Brannoc Grove asked for a vote.", "Cllr <Brannoc Grove> asked for a vote."},
        // The lists still say safe where no name stands against them.
        {"The Parish Council said no to Kernow Trust.", "The Parish Council said no to Kernow Trust."},
        {"Paid through Nationwide and bought it at Boots.", "Paid through Nationwide and bought it at Boots."},
        {"Invoice from Quillane & Sons and Tuelly & Co.", "Invoice from Quillane & Sons and Tuelly & Co."},
        {"Mrs Pascoe-Venn & Co sent the bill.", "Mrs Pascoe-Venn & Co sent the bill."},
        // Positions where only a person stands: a team sheet's numbers, thanks, a label's "for".
        {"Team: 3 Mason, 5 Potter, 6 Hunter, 10 Stone", "Team: 3 <Mason>, 5 <Potter>, 6 <Hunter>, 10 <Stone>"},
        {"2 Baker\n7 Cook\n11 Fletcher", "2 <Baker>\n7 <Cook>\n11 <Fletcher>"},
        {"1 Introduction\n2 Methods\n3 Results", "1 Introduction\n2 Methods\n3 Results"},
        {"Thanks to Juniper, the raffle raised plenty.", "Thanks to <Juniper>, the raffle raised plenty."},
        {"Targets for Aster: swim twice a week.", "Targets for <Aster>: swim twice a week."},
        {"Plans for Christmas: stay in.", "Plans for Christmas: stay in."},
        {"Canon Baker led the service; Revd Cook preached.", "Canon <Baker> led the service; Revd <Cook> preached."},
        {"Opened by Brannoc Quarry MBE.", "Opened by <Brannoc Quarry> MBE."},
        // Titles of works between quotes or emphasis marks; a nickname between names is not one.
        {"We read *Persuasion* and \"Middlemarch\" this term.", "We read *Persuasion* and \"Middlemarch\" this term."},
        {"Ysolde \"Brannoc\" Quillane rang.", "<Ysolde> \"<Brannoc>\" <Quillane> rang."},
        // A given name the text also writes small is a person's beside a person's verb or in a
        // list of people.
        {"Juniper rang at noon. The juniper by the gate needs cutting.",
         "<Juniper> rang at noon. The juniper by the gate needs cutting."},
        {"Ysolde, Brannoc and Juniper came to tea.", "<Ysolde>, <Brannoc> and <Juniper> came to tea."},
        // A table's header row holds labels; a first row of names is no header.
        {"Item\tQty\tPrice\nPears\t4\t2.10", "Item\tQty\tPrice\nPears\t4\t2.10"},
        {"Quillane\tTuelly\nVasquel\tPenhallow", "<Quillane>\t<Tuelly>\n<Vasquel>\t<Penhallow>"},
        // Plain words before a verb that also follows things.
        {"Card paid. Balance owed. Tuelly said yes.", "Card paid. Balance owed. <Tuelly> said yes."},
        {"Mondays and Fridays suit us.", "Mondays and Fridays suit us."},
    });
}

} // namespace
