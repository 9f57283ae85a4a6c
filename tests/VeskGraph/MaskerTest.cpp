#include "VeskGraph/Masker.h"

#include "Platform/LanguageTagger.h"
#include "Platform/NameTagger.h"

#include <QLocale>

#include <gtest/gtest.h>

void PrintTo(const PersonalDataMasker::Span &span, std::ostream *os)
{
    *os << span.label.toStdString() << "@" << span.start << "-" << span.end;
}

namespace {

// Tags every occurrence of the given phrases, as a name tagger with joined names would.
class FakeNameTagger : public NameTagger {
public:
    explicit FakeNameTagger(QList<QPair<QString, NameType>> phrases) : m_phrases(std::move(phrases)) {}

    QList<Token> nameTokens(const QString &text) const override
    {
        QList<Token> tokens;
        for (const auto &[phrase, type] : m_phrases)
            for (qsizetype at = text.indexOf(phrase); at >= 0; at = text.indexOf(phrase, at + 1))
                tokens.append({at, phrase.size(), type});
        std::sort(tokens.begin(), tokens.end(), [](const Token &a, const Token &b) { return a.start < b.start; });
        return tokens;
    }

private:
    QList<QPair<QString, NameType>> m_phrases;
};

class Masker : public ::testing::Test {
protected:
    // National phone numbers are read for the United Kingdom in these tests.
    void SetUp() override
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

struct Case {
    QString text;
    QString masked;
};

void expectMasked(const PersonalDataMasker &masker, const QList<Case> &cases)
{
    for (const Case &c : cases) {
        const QString once = masker.mask(c.text);
        EXPECT_EQ(once, c.masked) << c.text.toStdString();
        EXPECT_EQ(masker.mask(once), once) << "masking again changed " << once.toStdString();
    }
}

TEST_F(Masker, ReplacesDetailsByTheirLabels)
{
    expectMasked(PersonalDataMasker(false), {
        {"", ""},
        {"Nothing personal in here, just 42 apples.", "Nothing personal in here, just 42 apples."},
        {"Write to JANE.DOE@EXAMPLE.CO.UK today", "Write to [Email] today"},
        {"IBAN GB82 WEST 1234 5698 7654 32 ok", "IBAN [IBAN] ok"},
        // Card numbers pass the Luhn check, with or without spaces and dashes.
        {"Card 4111 1111 1111 1111.", "Card [Card]."},
        {"Card 4111-1111-1111-1111.", "Card [Card]."},
        {"Card 4111111111111111.", "Card [Card]."},
        {"Card 4111 1111 1111 1112.", "Card 4111 1111 1111 1112."},
        {"NI QQ 12 34 56 C here", "NI [NationalInsurance] here"},
        {"SSN 123-45-6789 here", "SSN [SSN] here"},
        {"Sort code 12-34-56 here", "Sort code [SortCode] here"},
        // Postcodes count only in capitals.
        {"Post to SW1A 1AA now", "Post to [Postcode] now"},
        {"Post to sw1a 1aa now", "Post to sw1a 1aa now"},
        {"Post to Sw1A 1AA now", "Post to Sw1A 1AA now"},
        // Phone numbers from 9 digits on; shorter ones the detector finds stay.
        {"Ring +44 20 7946 0958 or 020 7946 0958", "Ring [Phone] or [Phone]"},
        {"Ring 555-0199 now", "Ring 555-0199 now"},
        // An address that holds a postcode is one span: it starts first.
        {"Visit 10 Downing Street, London SW1A 2AA soon", "Visit [Address] soon"},
    });
}

// ID numbers are caught by the details choice (names off). All numbers are made up, in the shapes
// the documents carry.
TEST_F(Masker, CatchesIdNumbersOfTheCommonFormats)
{
    expectMasked(PersonalDataMasker(false), {
        // UK driving licences, as printed and in groups; a woman's month starts with 5 or 6.
        {"driving licence OLSEN806226H99XY", "driving licence [DrivingLicence]"},
        {"Licence no. MORGA753116SM9IJ, valid", "Licence no. [DrivingLicence], valid"},
        {"licence OLSEN 856226 H9 9XY.", "licence [DrivingLicence]."},
        {"licence 99ABC806226H99XY", "licence 99ABC806226H99XY"}, // digits where the name goes
        // National insurance numbers, grouped or not.
        {"NI number AB123456C.", "NI number [NationalInsurance]."},
        {"National Insurance: JT 45 67 89 D", "National Insurance: [NationalInsurance]"},
        // Passport numbers after the word, in several languages; not without it.
        {"passport 533401372 expires 2031", "passport [Passport] expires 2031"},
        {"Passport No. 925076473.", "Passport No. [Passport]."},
        {"Passport number: GB1234567", "Passport number: [Passport]"},
        {"Reisepass Nr. C01X00T47 gültig", "Reisepass Nr. [Passport] gültig"},
        {"passeport n° 12AB34567", "passeport n° [Passport]"},
        {"Order CX5340137 shipped", "Order CX5340137 shipped"},
        {"passport photos, 2 of them", "passport photos, 2 of them"},
        // Vehicle registrations: UK, France, the Netherlands, Germany, Spain after its word.
        {"registration YA19 KXD", "registration [VehicleRegistration]"},
        {"The car (LB07SEO) is blue", "The car ([VehicleRegistration]) is blue"},
        {"Plaque AB-123-CD, Paris", "Plaque [VehicleRegistration], Paris"},
        {"immatriculation FG 456 HJ", "immatriculation [VehicleRegistration]"},
        {"kenteken 12-BHL-3 en 52-ZT-LB", "kenteken [VehicleRegistration] en [VehicleRegistration]"},
        {"Kennzeichen B-MW 1234 und HH-AB 123E", "Kennzeichen [VehicleRegistration] und [VehicleRegistration]"},
        {"Kennzeichen M AB 123 ist weg", "Kennzeichen [VehicleRegistration] ist weg"},
        {"matrícula 1234 BCD", "matrícula [VehicleRegistration]"},
        // Look-alikes that are not IDs: lower case, a date, codes and years.
        {"ya19 kxd in lower case", "ya19 kxd in lower case"},
        {"Due 05-JAN-24, see COVID-19 and UTF-8", "Due 05-JAN-24, see COVID-19 and UTF-8"},
        {"Registration opens in May 2024", "Registration opens in May 2024"},
        {"Print it on A4 PDF paper, ISO 9001", "Print it on A4 PDF paper, ISO 9001"},
    });
}

// A person's name is masked unless the whole name reads as a company's or a product's: a legal form
// or a kind of firm at its end, a firm before "of", a make written first. A make, a bank or a firm
// word elsewhere in a person's name does not save it.
TEST_F(Masker, PeopleAreMaskedUnlessTheWholeNameIsACompanyOrProduct)
{
    const QStringList people{"Yuki Suzuki",  "Mercedes Ruiz", "Kia Johnson",  "Soichiro Honda",
                             "Jonathan Bank", "Yuki Tanaka",  "Maria Ruiz",   "Octavia Hill",
                             "Nikola Tesla",  "Jane Smith"};
    const QStringList companies{"Honda Motor Co", "Bank of Scotland", "Skoda Octavia", "Berliner Sparkasse",
                                "Toyota Yaris",   "Samsung Galaxy",   "Acme Holdings Ltd", "Yorkshire Building Society",
                                "Lloyds Bank",    "Siemens AG"};
    QList<QPair<QString, NameTagger::NameType>> tagged;
    for (const QString &name : people + companies)
        tagged.append({name, NameTagger::NameType::personalName});
    const PersonalDataMasker masker(true, std::make_shared<FakeNameTagger>(tagged));
    QList<Case> cases;
    for (const QString &name : people)
        cases.append({QStringLiteral("Met ") + name + QStringLiteral(" today."), QStringLiteral("Met [Person] today.")});
    for (const QString &name : companies) {
        const QString text = QStringLiteral("Met ") + name + QStringLiteral(" today.");
        cases.append({text, text});
    }
    expectMasked(masker, cases);
}

// Account, health, citizen and tax numbers after the word that names them get their own label (an
// NHS number is no telephone number); standards and product codes that look like plates stay.
TEST_F(Masker, NumbersAfterTheirWordAndCodesThatAreNoPlates)
{
    expectMasked(PersonalDataMasker(false), {
        {"Paid from account 31926819 yesterday", "Paid from account [AccountNumber] yesterday"},
        {"Account number: 31926819.", "Account number: [AccountNumber]."},
        {"the account is 31926819", "the account is [AccountNumber]"},
        {"Sort code: 404784, account 31926819", "Sort code: [SortCode], account [AccountNumber]"},
        {"sort code 40 47 84", "sort code [SortCode]"},
        {"NHS number 943 476 5919", "NHS number [NHSNumber]"},
        {"NHS No: 9434765919.", "NHS No: [NHSNumber]."},
        {"national insurance number qq 12 34 56 c", "national insurance number [NationalInsurance]"},
        {"BSN 123456782 en burgerservicenummer: 1234.56.782", "BSN [BSN] en burgerservicenummer: [BSN]"},
        {"Steuer-ID 12 345 678 901", "Steuer-ID [TaxID]"},
        {"Steuernummer 123/456/78901", "Steuernummer [TaxID]"},
        {"UTR: 1234567890", "UTR: [TaxID]"},
        {"Kennzeichen B-MW 1234", "Kennzeichen [VehicleRegistration]"},
        {"HH-AB 123E parkt", "[VehicleRegistration] parkt"},
        // Left alone: standards, systems, short numbers, other words before a number.
        {"Welded to DIN-EN 1090 on HP-UX 11", "Welded to DIN-EN 1090 on HP-UX 11"},
        {"See DIN-EN 1090-2, EN-ISO 9001 and MS-DOS 6", "See DIN-EN 1090-2, EN-ISO 9001 and MS-DOS 6"},
        {"account for 2024 and 12 accounts", "account for 2024 and 12 accounts"},
        {"The account balance 31926819 is odd", "The account balance 31926819 is odd"},
        {"Steuer-ID 2024 kommt", "Steuer-ID 2024 kommt"},
    });
}

// Phone numbers as people in Britain, the United States, Germany, France, the Netherlands and India
// write them are hidden whatever country the locale names, or none; so are account numbers after
// any usual form of their word, numbers whose word is emphasised, and the street lines of an
// addressee block. Order, invoice, ISBN and reference numbers after their word, dates, amounts and
// versions stay.
TEST_F(Masker, NumbersAndStreetLinesUnderAnyLocale)
{
    const QList<Case> cases{
        // National numbers of six countries, with and without a word for a telephone.
        {"Gran: 01904 613 382", "Gran: [Phone]"},
        {"Mobile 07812 443 906", "Mobile [Phone]"},
        {"Denver office (720) 555-0116.", "Denver office [Phone]."},
        {"try 303-555-0182 after lunch", "try [Phone] after lunch"},
        {"K\u00f6ln 0221 4682 9931", "K\u00f6ln [Phone]"},
        {"Praxis 0711/2290 4417", "Praxis [Phone]"},
        {"Nantes 02 40 83 19 74", "Nantes [Phone]"},
        {"Den Haag 070 362 8841", "Den Haag [Phone]"},
        {"Chennai 044 2811 3470", "Chennai [Phone]"},
        {"Anil 94431 20785", "Anil [Phone]"},
        // Verbs and apps for calling are words for a telephone.
        {"WhatsApp 07469 203 551 tonight", "WhatsApp [Phone] tonight"},
        {"Text me: 07700 900 947", "Text me: [Phone]"},
        {"rang 0161 496 0518 twice", "rang [Phone] twice"},
        {"Signal +49 151 2384 7710", "Signal [Phone]"},
        // Account numbers after the usual forms of their word.
        {"paid to acct 50291836", "paid to acct [AccountNumber]"},
        {"A/C No. 70183452", "A/C No. [AccountNumber]"},
        {"acc. no. 11293847", "acc. no. [AccountNumber]"},
        {"savings account (60312847)", "savings account ([AccountNumber])"},
        // An emphasised word keeps its number's label.
        {"**Account:** 81920374", "**Account:** [AccountNumber]"},
        {"*NHS No*: 720 391 8846", "*NHS No*: [NHSNumber]"},
        {"**Tel.** 0117 496 0351", "**Tel.** [Phone]"},
        // Street lines under a name, starting with a flat or a house name, and a whole addressee
        // block; the name line and the town stay for the name rules.
        {"Ms Wanjiru Kamau\nFlat 9d, 41 Cooper Street\nBristol", "Ms Wanjiru Kamau\n[Address]\nBristol"},
        {"Mr Eilif Dahl\nHazel Cottage, Back Lane\nMalton", "Mr Eilif Dahl\n[Address]\nMalton"},
        {"Private and confidential\nDr Sunita Rao\nThe Coach House\n3 Elm Grove\nLudlow\nSY8 1AB",
         "Private and confidential\nDr Sunita Rao\n[Address]\n[Address]\nLudlow\n[Postcode]"},
        {"We stayed at Bramble Farm, Mill Road in May.", "We stayed at [Address] in May."},
        // Numbers after their own word are no telephone numbers; nor are dates, amounts, versions.
        {"Order 8820147365 arrives Tuesday", "Order 8820147365 arrives Tuesday"},
        {"Bestellnummer 4402 778 1953 ist unterwegs, Tel. 030 1234567.", "Bestellnummer 4402 778 1953 ist unterwegs, Tel. [Phone]."},
        {"Commande n\u00b0 4402 778 1953 exp\u00e9di\u00e9e.", "Commande n\u00b0 4402 778 1953 exp\u00e9di\u00e9e."},
        {"Numer zam\u00f3wienia 44 0277 81953, NIP 123-456-32-18.", "Numer zam\u00f3wienia 44 0277 81953, NIP 123-456-32-18."},
        {"Pedido n\u00ba 4402 778 1953; llame al 612 345 678.", "Pedido n\u00ba 4402 778 1953; llame al [Phone]."},
        {"Invoice no. 4410293857 attached", "Invoice no. 4410293857 attached"},
        {"ISBN 978-1-84749-221-0", "ISBN 978-1-84749-221-0"},
        {"Ref. 0207 1188 3390 on the letter", "Ref. 0207 1188 3390 on the letter"},
        // Digits that go on from a code are no number of their own.
        {"Voucher GIFT-0161-4960732 used", "Voucher GIFT-0161-4960732 used"},
        {"Label JJD0002 2491 8830 7716 printed", "Label JJD0002 2491 8830 7716 printed"},
        {"Version 12.0.3.2210 on 04/11/2025 at 09:30, \u00a31,249.00 of a 2,430,000 budget",
         "Version 12.0.3.2210 on 04/11/2025 at 09:30, \u00a31,249.00 of a 2,430,000 budget"},
    };
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        expectMasked(PersonalDataMasker(false), cases);
    }
}

// Lines that start with a number are street lines only in an address block: one with a street
// word, a postcode, or an addressee above (a title, "To:"). A numbered list stays as written at
// both levels: an agenda, a recipe, contents, a parts list, a team sheet.
TEST_F(Masker, NumberedListsStayAndStreetLinesOfEuropeAreAddresses)
{
    const QList<Case> cases{
        {"Agenda for Thursday\n1 Chair's Opening Remarks\n2 Minutes of March\n3 Roof Repairs Fund\n4 Date of Next Meeting",
         "Agenda for Thursday\n1 Chair's Opening Remarks\n2 Minutes of March\n3 Roof Repairs Fund\n4 Date of Next Meeting"},
        {"Ingredients\n3 Ripe Tomatoes\n2 Red Peppers\n1 Garlic Bulb\n500 g Minced Beef",
         "Ingredients\n3 Ripe Tomatoes\n2 Red Peppers\n1 Garlic Bulb\n500 g Minced Beef"},
        {"Contents\n1 Introduction\n2 Getting Started\n3 Installing the Software\n4 Troubleshooting",
         "Contents\n1 Introduction\n2 Getting Started\n3 Installing the Software\n4 Troubleshooting"},
        {"Parts in the box\n4 Hex Bolts\n8 Flat Washers\n2 Mounting Brackets\n1 Allen Key",
         "Parts in the box\n4 Hex Bolts\n8 Flat Washers\n2 Mounting Brackets\n1 Allen Key"},
        {"Under-11s v Riverside\n1 Oscar Lindqvist\n2 Mateo Ferreira\n3 Kwame Boateng\n4 Finn Rourke",
         "Under-11s v Riverside\n1 Oscar Lindqvist\n2 Mateo Ferreira\n3 Kwame Boateng\n4 Finn Rourke"},
        // A numbered street line without a street word, under an addressee or above a postcode.
        {"Mrs Hedda Lunde\n27 Brackenbury\nKeswick\nCA12 5TY", "Mrs Hedda Lunde\n[Address]\nKeswick\n[Postcode]"},
        {"Dr Ines Varga\n18 Copperfields\nHorsham", "Dr Ines Varga\n[Address]\nHorsham"},
        {"To:\nTobiah Quint\n6 Larchmont\nWhitby", "To:\nTobiah Quint\n[Address]\nWhitby"},
        {"Hedda Lunde\n27 Brackenbury\nKeswick", "Hedda Lunde\n[Address]\nKeswick"},
        {"Shopping\n2 Free Range Eggs\nSalt", "Shopping\n2 Free Range Eggs\nSalt"},
        // A town's name that is also a plain word says nothing of an address below a numbered line.
        {"Onion Soup\n4 Large Onions\nSalt", "Onion Soup\n4 Large Onions\nSalt"},
        {"Pancake Batter\n2 Large Eggs\nHoney", "Pancake Batter\n2 Large Eggs\nHoney"},
        {"Garden Jobs\n3 Rose Bushes\nBath", "Garden Jobs\n3 Rose Bushes\nBath"},
        // French, Spanish, Italian, Dutch and Polish street lines, with their postcodes and towns.
        {"Envoyez-le au 14 rue des Lilas, 69003 Lyon avant lundi.", "Envoyez-le au [Address] avant lundi."},
        {"Bureau : 8 bis avenue Jean Jaur\u00e8s", "Bureau : [Address]"},
        {"Vivo en Calle de Toledo 37, 28005 Madrid desde enero.", "Vivo en [Address] desde enero."},
        {"Nueva oficina: Avenida del Puerto 112", "Nueva oficina: [Address]"},
        {"Abito in Via Garibaldi 18, 10122 Torino.", "Abito in [Address]."},
        {"consegna in via Nazionale 7, 00184 Roma", "consegna in [Address]"},
        {"Ons adres: Prinsengracht 263, 1016 GV Amsterdam", "Ons adres: [Address]"},
        {"Pakket naar Molenstraat 9", "Pakket naar [Address]"},
        {"Mieszkam przy ul. Piotrkowska 104/6, 90-006 \u0141\u00f3d\u017a.", "Mieszkam przy [Address]."},
        {"Adres: ul. Ogrodowa 7 m. 12, 61-821 Pozna\u0144", "Adres: [Address]"},
        {"Moro na Rua da Prata 81, 2\u00ba Esq., 1100-415 Lisboa.", "Moro na [Address]."},
        {"Entrega: Avenida Brasil 1578, 13025-001 Campinas", "Entrega: [Address]"},
        {"A Rua da Prata fica perto da Pra\u00e7a do Com\u00e9rcio 3 vezes por semana.",
         "A Rua da Prata fica perto da Pra\u00e7a do Com\u00e9rcio 3 vezes por semana."},
        // "via" and a name before a number that goes on are no street, nor is English prose whose
        // words end as a street's do in German or start as one does in Italian.
        {"We went via Zoom 3 times", "We went via Zoom 3 times"},
        {"I flew in via Heathrow Terminal 5.", "I flew in via Heathrow Terminal 5."},
        {"Spring 2025 was the wettest on record.", "Spring 2025 was the wettest on record."},
        {"The Hearing 2 session starts at ten.", "The Hearing 2 session starts at ten."},
        {"Westring 14, 24103 Kiel", "[Address]"},
        // The Spanish identity numbers after their word, a US social security number written with
        // spaces after its word, and a card number that leaves the space after it.
        {"DNI: 48291736Q", "DNI: [DNI]"},
        {"NIE X4729183S en vigor", "NIE [NIE] en vigor"},
        {"SSN 287 65 4321 on file", "SSN [SSN] on file"},
        {"Social Security No. 412 88 1093", "Social Security No. [SSN]"},
        {"Visa 4929 1820 5531 6430 exp 09/27", "Visa [Card] exp 09/27"},
    };
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        expectMasked(PersonalDataMasker(false), cases);
        // With names the same numbers and addresses go, and no numbered line becomes an address.
        const PersonalDataMasker withNames(true, LanguageTagger::shared());
        for (const Case &c : cases) {
            const QString masked = withNames.mask(c.text);
            for (const QString &label : {QStringLiteral("[Address]"), QStringLiteral("[Postcode]"), QStringLiteral("[Card]"),
                                         QStringLiteral("[SSN]"), QStringLiteral("[DNI]"), QStringLiteral("[NIE]")})
                EXPECT_EQ(masked.count(label), c.masked.count(label)) << label.toStdString() << " in " << masked.toStdString();
            EXPECT_FALSE(masked.contains(u"[Phone]")) << masked.toStdString();
        }
    }
}

// The rows that follow their word are tried only within reach of it: on text dense in numbers and
// in the words and joinings before them, the spans are those of a search of every place.
TEST_F(Masker, PatternsTriedNearTheirWordsFindWhatASearchOfEveryPlaceFinds)
{
    static const char *const words[] = {"account", "Acct.", "a/c", "NHS", "nhs no", "BSN", "Steuer-ID", "UTR", "tin",
                                         "SSN", "social security", "DNI", "NIE", "passport", "Reisepass", "registration",
                                         "Kennzeichen", "matrícula", "sort code", "phone", "tel.", "mobile", "call",
                                         "WhatsApp", "ring", "during", "order", "Ref.", "version", "konto", "cuenta"};
    static const char *const joins[] = {" ", ": ", " no. ", " number ", " nr. ", " is ", " # ", " **", ":** ", " (", ") ",
                                        "\t", " n° ", " - ", "_", " numéro ", "  "};
    static const char *const others[] = {"\n", ", ", "; ", " and ", "-", "/", " ", "(", ")", "+44 ", "X", "GB",
                                         "AB", "ß", "Ä"};
    quint32 state = 77;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(n));
    };
    int found = 0;
    for (int round = 0; round < 150; ++round) {
        QString text;
        while (text.size() < 300 + 4 * round) {
            switch (next(4)) {
            case 0:
                text += QString::fromUtf8(words[next(int(std::size(words)))]);
                text += QString::fromUtf8(joins[next(int(std::size(joins)))]);
                if (next(2) == 0)
                    for (int d = 6 + next(6); d > 0; --d)
                        text += next(5) == 0 ? QChar(u' ') : QChar(u'0' + next(10));
                break;
            case 1: text += QString::fromUtf8(others[next(int(std::size(others)))]); break;
            default: {
                const int digits = 1 + next(next(3) == 0 ? 12 : 4);
                for (int d = 0; d < digits; ++d)
                    text += QChar(u'0' + next(10));
                if (next(4) == 0)
                    text += QChar(u'A' + next(26));
            }
            }
        }
        const QList<PersonalDataMasker::Span> near = PersonalDataMasker::patternSpans(text);
        found += int(near.size());
        ASSERT_EQ(near, PersonalDataMasker::patternSpans(text, true)) << text.toStdString();
    }
    EXPECT_GT(found, 100); // the text gives the rows plenty to find
}

// Each placeholder names the kind of detail it hides: an NHS number without its word is known by
// its check digit and is no telephone's (a telephone's word or a country code before it says
// otherwise); two dates or a run of figures are no card, however their digits add up.
TEST_F(Masker, EachPlaceholderNamesItsKind)
{
    expectMasked(PersonalDataMasker(false), {
        {"Patient 745 807 3020 seen on Monday", "Patient [NHSNumber] seen on Monday"},
        {"NHS: 457 368 1930", "NHS: [NHSNumber]"},
        {"Numbers on the form: 436 426 2129 and 797 220 0335.", "Numbers on the form: [NHSNumber] and [NHSNumber]."},
        {"NHS number 943 476 5919", "NHS number [NHSNumber]"},
        // A telephone's word, a country code or a failed check digit: a telephone number.
        {"Tel 745 807 3020", "Tel [Phone]"},
        {"Ring +44 745 807 3020", "Ring [Phone]"},
        {"Call 649 909 5142 today", "Call [Phone] today"},
        // Outside English the same shape is a telephone's: Italy writes its mobiles so.
        {"Chiamami al 745 807 3020 domani, grazie.", "Chiamami al [Phone] domani, grazie."},
        {"Per la consegna chiamate il 745 807 3020 entro le nove.", "Per la consegna chiamate il [Phone] entro le nove."},
        // Cards as they are grouped; dates and figures grouped otherwise are none.
        {"Amex 3782 822463 10005 and Diners 3056 930902 5904", "Amex [Card] and Diners [Card]"},
        {"Visa 4111-1111-1111-1111", "Visa [Card]"},
        {"Stay 2025-03-14 2025-04-01 booked", "Stay 2025-03-14 2025-04-01 booked"},
        {"Dates 14-03-2025 01-04-2025 agreed", "Dates 14-03-2025 01-04-2025 agreed"},
    });
}

TEST_F(Masker, TwelveDigitsAreNeverACard)
{
    // 4111 1111 1116 passes the Luhn sum but has too few digits.
    EXPECT_FALSE(PersonalDataMasker::luhnValid(u"4111 1111 1116"));
    EXPECT_FALSE(PersonalDataMasker(false).mask(QStringLiteral("no 4111 1111 1116")).contains(u"[Card]"));

    struct LuhnCase {
        QString text;
        bool valid;
    };
    const LuhnCase cases[] = {
        {"4111111111111111", true},     {"4111 1111 1111 1111", true}, {"4111-1111-1111-1112", false},
        {"4222222222222", true},        {"5555555555554444", true},    {"6011 0009 9013 9424", true},
        {"1234567890123456789", false}, {"00000000000000000000", false}, // 20 digits
        {QStringLiteral("\u0664") + QStringLiteral("\u0661").repeated(15), true},  // Arabic-Indic digits
    };
    for (const LuhnCase &c : cases)
        EXPECT_EQ(PersonalDataMasker::luhnValid(c.text), c.valid) << c.text.toStdString();
}

TEST_F(Masker, OverlapsGoToTheEarlierThenLongerSpan)
{
    using T = NameTagger::NameType;
    struct OverlapCase {
        QString tagged; // the phrase the tagger calls a person
        QString masked;
    };
    const QString text = QStringLiteral("Mail jane@example.com Bob");
    const OverlapCase cases[] = {
        {"jane", "Mail [Email] Bob"},             // same start: the longer e-mail wins
        {"jane@example.com", "Mail [Email] Bob"}, // same range: the earlier source wins
        {"example.com Bob", "Mail [Email] Bob"},  // starts inside a replaced span: dropped whole
        {"Mail jane", "[Person]@example.com Bob"}, // starts first: wins, the e-mail is dropped
    };
    for (const OverlapCase &c : cases) {
        const PersonalDataMasker masker(true, std::make_shared<FakeNameTagger>(QList<QPair<QString, T>>{{c.tagged, T::personalName}}));
        EXPECT_EQ(masker.mask(text), c.masked) << c.tagged.toStdString();
    }
}

TEST_F(Masker, NamesOnlyWhenAsked)
{
    using T = NameTagger::NameType;
    const auto tagger = std::make_shared<FakeNameTagger>(QList<QPair<QString, T>>{
        {"Ada Lovelace", T::personalName}, {"Acme Holdings", T::organizationName}, {"London", T::placeName}});
    const QString text = QStringLiteral("Ada Lovelace of Acme Holdings met Ada Lovelace in London.");
    EXPECT_EQ(PersonalDataMasker(false, tagger).mask(text), text);
    expectMasked(PersonalDataMasker(true, tagger), {{text, "[Person] of Acme Holdings met [Person] in London."}});
    // Without a tagger there is nothing to find names with.
    EXPECT_EQ(PersonalDataMasker(true).mask(text), text);
}

} // namespace
