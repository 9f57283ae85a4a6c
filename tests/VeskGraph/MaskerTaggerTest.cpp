#include "Platform/LanguageTagger.h"
#include "VeskGraph/Masker.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct TaggedCase {
    QString text;
    QString masked;
};

// Each text masked as the case says; the masked texts are compared as plain strings so that a
// failure shows them.
void expectMasked(const PersonalDataMasker &masker, std::initializer_list<TaggedCase> cases)
{
    for (const TaggedCase &c : cases)
        EXPECT_EQ(masker.mask(c.text).toStdString(), c.masked.toStdString());
}

// The masker with the real language tagger: people's names go, organisations and places stay.
TEST(MaskerTaggerTest, MasksPeopleButNotOrganisationsOrPlaces)
{
    const QString text = QStringLiteral("Dr. Jane Smith of Acme Holdings Ltd met Bob Jones in Paris.");
    const PersonalDataMasker withNames(true, LanguageTagger::shared());
    EXPECT_EQ(withNames.mask(text), QStringLiteral("Dr. [Person] of Acme Holdings Ltd met [Person] in Paris."));
    const PersonalDataMasker withoutNames(false, LanguageTagger::shared());
    EXPECT_EQ(withoutNames.mask(text), text);
}

// A person whose name holds a make of car, a firm's word or a bank's is masked like any other; a
// name that reads as a whole as a company's stays.
TEST(MaskerTaggerTest, PeopleNamedLikeCompaniesAreMaskedAndCompaniesStay)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    expectMasked(masker, {
        {"Yesterday I met Yuki Suzuki at the station.", "Yesterday I met [Person] at the station."},
        {"Yesterday I met Yuki Tanaka at the station.", "Yesterday I met [Person] at the station."},
        {"The form was signed by Mercedes Ruiz and Maria Ruiz.", "The form was signed by [Person] and [Person]."},
        {"Please forward this to Kia Johnson today.", "Please forward this to [Person] today."},
        {"The founder, Soichiro Honda, was an engineer.", "The founder, [Person], was an engineer."},
        {"My landlord is Jonathan Bank and he lives upstairs.", "My landlord is [Person] and he lives upstairs."},
        // Companies and banks: left alone.
        {"I bought the car from Honda Motor Co. last year.", "I bought the car from Honda Motor Co. last year."},
        {"My mortgage is with Bank of Scotland now.", "My mortgage is with Bank of Scotland now."},
        {"The statement from Berliner Sparkasse came.", "The statement from Berliner Sparkasse came."},
    });
}

// A pond that masks names and details keeps no person and no number, however they are written:
// names in sentences, alone on their line, in signatures and address blocks, after titles and
// kinship words, given names that are words or programs' names, names of several cultures, names
// beside a person's words, in any field of people, in lists and rotas, in small letters and capitals; phone
// numbers in national formats under a locale that names no country, grouped account numbers, a tax
// reference after its abbreviation. Companies, places, headings and programs stay.
TEST(MaskerTaggerTest, MasksEveryPersonAndNumberAndKeepsTheRest)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    expectMasked(masker, {
        // Alone on a line: signatures, address blocks, fields.
        {"Kind regards,\nAnjali Deshmukh", "Kind regards,\n[Person]"},
        {"Yours sincerely,\nEmeka Obi\n", "Yours sincerely,\n[Person]\n"},
        {"Best wishes,\nAmanda", "Best wishes,\n[Person]"},
        {"To:\nAnjali Deshmukh\n22 Mill Road", "To:\n[Person]\n[Address]"},
        {"From: Emeka Obi\nSubject: Annual Report", "From: [Person]\nSubject: Annual Report"},
        // Given names that are programs' names or words.
        {"Amanda Jones paid the deposit.", "[Person] paid the deposit."},
        {"I met Amanda at the bank.", "I met [Person] at the bank."},
        {"Ken Suzuki drew the plans.", "[Person] drew the plans."},
        {"Will Harrington and Grace Okonkwo came.", "[Person] and [Person] came."},
        {"We asked Mark Pemberton, Hope Castellanos, Faith Mwangi and Pearl Achterberg.",
         "We asked [Person], [Person], [Person] and [Person]."},
        // Titles and kinship words; given names before a firm's word.
        {"Dear Ms Adeyemi,", "Dear Ms [Person],"},
        {"Cousin Bartholomew Ashdown stayed with Aunt Margot.", "Cousin [Person] stayed with Aunt [Person]."},
        {"Prof Lindqvist and Sir Alan Ferris spoke; Mx Rowe chaired.", "Prof [Person] and Sir [Person] spoke; Mx [Person] chaired."},
        {"Lucy College and Mary Anne Bank witnessed it.", "[Person] and [Person] witnessed it."},
        {"My landlord is Jonathan Bank.", "My landlord is [Person]."},
        {"Dr. Jane Smith met Yuki Tanaka and Oluwaseun Adebayo.", "Dr. [Person] met [Person] and [Person]."},
        {"Zhang Wei, José García-López and Mohammed bin Salman al-Rashid signed.", "[Person], [Person] and [Person] signed."},
        // Numbers.
        {"Phone 01756 799311 or mobile 07911 123456.", "Phone [Phone] or mobile [Phone]."},
        {"call me on 0161 496 0732", "call me on [Phone]"},
        {"Account: 3192 6819, sort code 20-00-00", "Account: [AccountNumber], sort code [SortCode]"},
        {"Account no 12-3456-78 and acct. 00112233", "Account no [AccountNumber] and acct. [AccountNumber]"},
        {"Unique Taxpayer Reference (UTR) 8263104759", "Unique Taxpayer Reference (UTR) [TaxID]"},
        {"NHS number 943 476 5919", "NHS number [NHSNumber]"},
        // Kept: companies, places, headings, programs.
        {"Acme Holdings Ltd moved from Leeds to Skipton.", "Acme Holdings Ltd moved from Leeds to Skipton."},
        {"Table of Contents\nAnnual Report\n", "Table of Contents\nAnnual Report\n"},
        {"Install Ruby and Python on the Mac.", "Install Ruby and Python on the Mac."},
        {"The backup runs with Amanda every night.", "The backup runs with Amanda every night."},
        {"My mortgage is with Bank of Scotland now.", "My mortgage is with Bank of Scotland now."},
        {"I miss Paris. Thanks to Grace for the lift.", "I miss Paris. Thanks to [Person] for the lift."},
        // Given names of the name lexicon that are also words, before a surname.
        {"Harmony Quispe and Journey Bellandi painted the fence.", "[Person] and [Person] painted the fence."},
        {"Sage Mikkelsen booked the hall.", "[Person] booked the hall."},
        // A single name beside a person's words: a preposition, a possessive, a verb of saying, a
        // cue at a sentence's start, "&" or "and" beside another name, a place's name as a person's.
        {"I had lunch with Hodan and bought flowers for Aminu.", "I had lunch with [Person] and bought flowers for [Person]."},
        {"Bayarmaa's scarf is in the car; Chathura rang twice and Eilidh emailed the photos.",
         "[Person]'s scarf is in the car; [Person] rang twice and [Person] emailed the photos."},
        {"Dilnoza said the tickets had gone up.", "[Person] said the tickets had gone up."},
        {"Rúni & Ilinca are coming on Sunday.", "[Person] & [Person] are coming on Sunday."},
        {"Love,\nGwenllian & Moussa", "Love,\n[Person] & [Person]"},
        {"Sydney said she would bring the cake.", "[Person] said she would bring the cake."},
        {"Thanks, Ikaika, for the ride. Flowers for Nkiru & Tadeusz.", "Thanks, [Person], for the ride. Flowers for [Person] & [Person]."},
        {"Ask Hery whether the boat is free. Thank Losana for the map.",
         "Ask [Person] whether the boat is free. Thank [Person] for the map."},
        // Fields of people, listed or not, and titles of other languages.
        {"Bcc: Kadri Tamm\nGuests: Zsófia Bognár, Ainhoa Etxeberria\nCarer: Sabina Gurung\nNext of kin: Eleftheria "
         "Papadaki\nSubject: Spring Fair",
         "Bcc: [Person]\nGuests: [Person], [Person]\nCarer: [Person]\nNext of kin: [Person]\nSubject: Spring Fair"},
        {"Señora Quispe, Signora Bellandi, Pani Zielińska and Fru Mikkelsen replied.",
         "Señora [Person], Signora [Person], Pani [Person] and Fru [Person] replied."},
        // Lines of lists and rotas.
        {"Team:\n- Nurul Aziz\n- Ligaya Dimaculangan\n1. Blerta Hoxha, treasurer\nRadostina – Tuesday",
         "Team:\n- [Person]\n- [Person]\n1. [Person], treasurer\n[Person] – Tuesday"},
        // Small letters and capitals.
        {"rang kavitha ramasamy about the rota, then told auntie nino.",
         "rang [Person] about the rota, then told auntie [Person]."},
        {"ATTN: ZUZANA KOVÁČOVÁ\nPATIENT: CHATHURA WIJESINGHE", "ATTN: [Person]\nPATIENT: [Person]"},
        // Kept: firms with legal forms of several countries, German nouns in German text, places,
        // headings, programs, a noun that is also a verb of saying before a name ("Project Phoenix").
        {"Lindenhof Bau GmbH, Banque Rivière SA and Ferrovie Nord S.p.A. sent invoices.",
         "Lindenhof Bau GmbH, Banque Rivière SA and Ferrovie Nord S.p.A. sent invoices."},
        {"Die Grundsteuer Bescheide kommen im März, die Wasserzähler Ablesung im April.",
         "Die Grundsteuer Bescheide kommen im März, die Wasserzähler Ablesung im April."},
        {"We flew from Adelaide to Perth in May.", "We flew from Adelaide to Perth in May."},
        {"Open the layout in Scribus, then export it with Calibre.", "Open the layout in Scribus, then export it with Calibre."},
        {"Quarterly Review\nAction Points\nNext Steps", "Quarterly Review\nAction Points\nNext Steps"},
        {"Project Phoenix kicked off; her direct line is busy.", "Project Phoenix kicked off; her direct line is busy."},
        {"Install the debconf-utils package: Debconf questions come up. The parcel from Marks & Spencer came.",
         "Install the debconf-utils package: Debconf questions come up. The parcel from Marks & Spencer came."},
        {"Dolce & Gabbana S.r.l. replied.", "Dolce & Gabbana S.r.l. replied."},
    });
    QLocale::setDefault(saved);
}

} // namespace
