// The names level against the ways a person slips through a masker that waits for a cue: lone
// names, second mentions, capitals, rows and fields, small letters, words that are also names; and
// against the opposite fault, things a reader keeps (firms, institutions, places, products,
// headings, diseases after a possessive) masked as people.

#include "Platform/LanguageTagger.h"
#include "VeskGraph/Masker.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct PeopleCase {
    const char *text;
    std::initializer_list<const char *> people; // each must be gone from the masked text
};

void expectNoPerson(std::initializer_list<PeopleCase> cases)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    for (const PeopleCase &c : cases) {
        const QString masked = masker.mask(QString::fromUtf8(c.text));
        for (const char *person : c.people) {
            // A name is gone when no word of it stands as a whole word any more.
            const QRegularExpression word(QStringLiteral("(?<![\\p{L}\\p{M}])%1(?![\\p{L}\\p{M}])")
                                              .arg(QRegularExpression::escape(QString::fromUtf8(person))));
            EXPECT_FALSE(word.match(masked).hasMatch()) << person << " in: " << masked.toStdString();
        }
    }
}

TEST(MaskerLeaksTest, LoneNamesWithNothingThatNamesAPersonsAct)
{
    expectNoPerson({
        {"[10:02] Tamsin: are we still on for tonight?\n[10:04] Okwuosa: yes, seven", {"Tamsin", "Okwuosa"}},
        {"12/03/2024, 21:09 - Brannagh: the key is under the pot", {"Brannagh"}},
        {"- Ferelith: fix the gate\n- Osric: paint the shed", {"Ferelith", "Osric"}},
        {"Ysolde and Caradoc to bring the chairs.", {"Ysolde", "Caradoc"}},
        {"Thanks to my group – Caspian, Tobenna and Marisela – for reading.", {"Caspian", "Tobenna", "Marisela"}},
        {"Children: Rose 7, Grace 4 and Juniper 2.", {"Rose", "Grace", "Juniper"}},
        {"ACTION: Wilhelmina to circulate the draft by Friday.", {"Wilhelmina"}},
        {"Gwendoline booked the hall. Thaddeus brought the urn.", {"Gwendoline", "Thaddeus"}},
        {"Nobody told Bex the time had changed.", {"Bex"}},
    });
}

TEST(MaskerLeaksTest, SecondMentionsOfSomeoneNamedInFull)
{
    expectNoPerson({
        {"Imogen Trevelyan chaired the meeting. Later Trevelyan thanked everyone.", {"Imogen", "Trevelyan"}},
        {"Signed by Lorcan Whitcombe.\nWHITCOMBE agreed the terms; lorcan will send them.", {"Lorcan", "Whitcombe", "WHITCOMBE", "lorcan"}},
        {"Thanks to Saffron Ellery. @saffron please send the photos, and L. Ellery's note too.", {"Saffron", "saffron", "Ellery"}},
        {"Marguerite Okafor-Hale rang. I told Marguerite's sister.", {"Marguerite"}},
    });
}

TEST(MaskerLeaksTest, NamesInCapitalsBesideFields)
{
    expectNoPerson({
        {"SIGNED: ROSAMUND PELLEW     WITNESS: GARETH MORCOMBE", {"ROSAMUND", "PELLEW", "GARETH", "MORCOMBE"}},
        {"Forename(s): ALARIC\nSurname: PENHALIGON", {"ALARIC", "PENHALIGON"}},
        {"Name: TREVENNA\nDate of birth: 01/01/1980", {"TREVENNA"}},
        {"CASSIUS ODUYA\nCurriculum Vitae\nPersonal statement", {"CASSIUS", "ODUYA"}},
    });
}

TEST(MaskerLeaksTest, RowsUnderAHeaderOfPeopleAndNamesInBrackets)
{
    expectNoPerson({
        {"first name,surname,amount\nTamsin,Pellow,20\nGideon,Rowse,15", {"Tamsin", "Pellow", "Gideon", "Rowse"}},
        {"Child\tGuardian\tRoom\nOsian\tBronwen Tudor\tBlue", {"Osian", "Bronwen", "Tudor"}},
        {"Donor;Next of kin\nHollis Vane;Marta Vane", {"Hollis", "Vane", "Marta"}},
        {"Wife (Clementina) phoned about the boiler.", {"Clementina"}},
    });
}

TEST(MaskerLeaksTest, NamesInSmallLetters)
{
    expectNoPerson({
        {"picked up the keys from dervla then dropped the van at the garage", {"dervla"}},
        {"note to self: pay siobhan back for the tickets", {"siobhan"}},
    });
}

TEST(MaskerLeaksTest, WordsThatAreAlsoNamesAndLongNames)
{
    expectNoPerson({
        {"Ivy and Heath are coming on Saturday with Clay.", {"Ivy", "Heath", "Clay"}},
        {"Basil Wren signed and Violet Marsh witnessed.", {"Basil", "Wren", "Violet", "Marsh"}},
        {"We had tea with Aunt April and Uncle August.", {"April", "August"}},
        {"Pieter van der Berg and Rhys ap Gruffydd met Aisha bint Khalid.", {"Pieter", "Berg", "Rhys", "Gruffydd", "Aisha", "Khalid"}},
        {"The deed names María del Carmen de la Fuente García as owner.", {"María", "Carmen", "Fuente", "García"}},
    });
}

TEST(MaskerLeaksTest, NamesThatAreWordsWhereAReaderSeesAPerson)
{
    expectNoPerson({
        {"Under-11s: 2 Mason, 4 Potter, 7 Hunter, 9 Fletcher", {"Mason", "Potter", "Hunter", "Fletcher"}},
        {"Thanks to Juniper, the bake sale raised plenty.", {"Juniper"}},
        {"Targets for Aster: read nightly, tidy the desk.", {"Aster"}},
        {"Canon Baker and Revd Cook took the service.", {"Baker", "Cook"}},
        {"Dear Wood, thanks for the kit. Hi Bell, see you Monday.", {"Wood", "Bell"}},
    });
}

// A surname that is also a word of the lists of institutions, shops and products.
TEST(MaskerLeaksTest, SurnamesThatAreWordsOfTheHandLists)
{
    expectNoPerson({
        {"Revd Anselm Lodge replied within the hour.", {"Anselm", "Lodge"}},
        {"Dr Marisol Abbey said the scan was clear.", {"Marisol", "Abbey"}},
        {"Corentin Chapel wrote the minutes; Cllr Brannoc Grove asked for a vote.", {"Corentin", "Chapel", "Brannoc", "Grove"}},
        // A surname that is a word, by itself, with a verb of saying after it or an imperative
        // of dealing with someone before it.
        {"Starling said it was fine. Ask Potter about it, and tell Marsh.", {"Starling", "Potter", "Marsh"}},
    });
}

TEST(MaskerLeaksTest, NamesAlsoWordsOfTheTextAndNamesGarbledByRecognition)
{
    expectNoPerson({
        {"Juniper Quillane planted the juniper by the gate.", {"Juniper", "Quillane"}},
        {"RECEIVED FROM: Corent1n Penhallow-Dart", {"Corent1n", "Penhallow-Dart"}},
        {"Witness: Mari5ol Tuelly", {"Mari5ol", "Tuelly"}},
        {"Juniper rang twice. Cut back the juniper in March.", {"Juniper"}},
        {"From: \"Corentin Vasquel\" <cv@example.org>\nSubject: *Persuasion*", {"Corentin", "Vasquel"}},
    });
}

// A placeholder covers the name only: the greeting, "I'm", a title, a post-nominal and a party's
// role around it stay as they were.
TEST(MaskerLeaksTest, APlaceholderCoversTheNameOnly)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    const struct {
        const char *text;
        const char *masked;
    } cases[] = {
        {"Good morning Eulalia, I'm Corentin Vasquel.", "Good morning [Person], I'm [Person]."},
        {"Good Evening Eulalia, hope all is well.", "Good Evening [Person], hope all is well."},
        {"Opened by Brannoc Tuelly OBE and Dr Sefton Quillane PhD.", "Opened by [Person] OBE and Dr [Person] PhD."},
        {"Yours sincerely, Perran Tolvaddon BVSc MRCVS, and Hedda Quint EA, CPA.",
         "Yours sincerely, [Person] BVSc MRCVS, and [Person] EA, CPA."},
        {"Between Ysolde Penhallow (the Landlord) and Anselm Vasquel (the Tenant).",
         "Between [Person] (the Landlord) and [Person] (the Tenant)."},
        // Roles and kinship nouns before a name, and the word that parts two people, stay.
        {"Ask Head Groundsman Tobias Crake or Treasurer Eleanor Penhale.",
         "Ask Head Groundsman [Person] or Treasurer [Person]."},
        {"Sus nietos, Xabier y Maribel, y la Ferretería Olabarrieta.", "Sus nietos, [Person] y [Person], y la Ferretería [Person]."},
        {"Dña. Covadonga y Hno. Anselmo vinieron con la nonna Pina y tía Merche.",
         "Dña. [Person] y Hno. [Person] vinieron con la nonna [Person] y tía [Person]."},
        // A maiden or a late husband's name after its word, and "von" before a given name, which
        // opens no name.
        {"In Liebe nehmen wir Abschied von Hildrun Weissgerber geb. Oberholzner.",
         "In Liebe nehmen wir Abschied von [Person] geb. [Person]."},
        {"Jane Carrow (née Pellowe) and Gemma Pellegatti ved. Rinaldoni came.",
         "[Person] (née [Person]) and [Person] ved. [Person] came."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(masker.mask(QString::fromUtf8(c.text)).toStdString(), c.masked);
}

// Ordinary English words never become a person: contractions, headers, words before a verb that
// also follows things, weekdays in the plural, feasts.
TEST(MaskerLeaksTest, OrdinaryWordsStayWords)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    const char *texts[] = {
        "I've checked. She'll ring back. They'd left. We're done.",
        "Card paid. Balance owed. Cash paid on delivery.",
        "Mondays and Fridays are busy; Boxing Day is quiet.",
        "thanks for the lift, and thanks again",
        "Item\tQty\tPrice\nPears\t4\t2.10",
        "Notes for Monday: bins out.",
        "Good Afternoon Everyone, Welcome Back.",
        "Happy Birthday! Dear Sir or Madam, thank you.",
    };
    for (const char *text : texts)
        EXPECT_EQ(masker.mask(QString::fromUtf8(text)).toStdString(), text);
}

// Streets, towns of any country, firms and brands with a person's word, titles of works, eponyms
// and a street called after someone masked elsewhere all stay.
TEST(MaskerLeaksTest, StreetsTownsFirmsWorksAndEponymsStay)
{
    struct KeepCase {
        const char *text;
        std::initializer_list<const char *> keep;
        std::initializer_list<const char *> gone;
    };
    const KeepCase cases[] = {
        {"We live on Lantern Road near Pelham Street in Hollowfield.", {"Lantern Road", "Pelham Street"}, {}},
        {"They moved to Bydgoszcz and then to Wrocław.", {"Bydgoszcz", "Wrocław"}, {}},
        {"My account is with Coutts; the Dyson broke, so we bought a Gaggenau.", {"Coutts", "Dyson", "Gaggenau"}, {}},
        {"Invoice from Quillane & Sons and Tuelly & Co.", {"Quillane & Sons", "Tuelly & Co"}, {}},
        {"Book club read *Persuasion* and \"Middlemarch\".", {"Persuasion", "Middlemarch"}, {}},
        {"He has Pellingham's syndrome; she cited Vasquel's theorem.", {"Pellingham's syndrome", "Vasquel's theorem"}, {}},
        {"Brannoc Tuelly called. Tuelly Road was shut, so Tuelly went round.", {"Tuelly Road"}, {"Brannoc"}},
    };
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    for (const KeepCase &c : cases) {
        const QString masked = masker.mask(QString::fromUtf8(c.text));
        for (const char *thing : c.keep)
            EXPECT_TRUE(masked.contains(QString::fromUtf8(thing))) << thing << " in: " << masked.toStdString();
        for (const char *person : c.gone)
            EXPECT_FALSE(masked.contains(QString::fromUtf8(person))) << person << " in: " << masked.toStdString();
    }
}

// Things a reader keeps: at least 85 % of them stand in the masked text.
TEST(MaskerLeaksTest, FirmsInstitutionsPlacesProductsHeadingsAndDiseasesStay)
{
    struct KeepCase {
        const char *text;
        std::initializer_list<const char *> keep;
    };
    const KeepCase cases[] = {
        {"She was treated at Addenbrooke's Hospital for Crohn's disease.", {"Addenbrooke's Hospital", "Crohn's disease"}},
        {"He has Asperger's syndrome and studies at Selwyn's College.", {"Asperger's syndrome", "Selwyn's College"}},
        {"Bought the cake at Sainsbury's and the candles at Waitrose.", {"Sainsbury's", "Waitrose"}},
        {"The invoice from Pengelly Roofing Ltd was paid by Hartley & Co.", {"Pengelly Roofing Ltd", "Hartley & Co"}},
        {"Letters came from Kernow Trust, Tregothnan Society and Polmear Council.", {"Kernow Trust", "Tregothnan Society", "Polmear Council"}},
        {"She moved from Bristol to Exeter and then to Truro.", {"Bristol", "Exeter", "Truro"}},
        {"We watch Netflix and pay for Spotify through PayPal.", {"Netflix", "Spotify", "PayPal"}},
        {"Monthly Accounts\nHousehold Budget\nSummary of Spending", {"Monthly Accounts", "Household Budget", "Summary of Spending"}},
        {"The club meets on Tuesday in March and on Friday in June.", {"Tuesday", "March", "Friday", "June"}},
        {"Appointment made by Lakeside Dental for the school run to Fenwick Primary School.", {"Lakeside Dental", "Fenwick Primary School"}},
        {"Open the spreadsheet in LibreOffice and share it on WhatsApp.", {"LibreOffice", "WhatsApp"}},
        {"Chapter Three\nThe Garden Party", {"Chapter Three", "The Garden Party"}},
        {"IN THE COUNTY COURT AT NORTHAMPTON", {"COUNTY COURT AT NORTHAMPTON"}},
        {"Moved from Ward 14 to Ward 7 at noon; Gate 32B closes at six.", {"Ward 14", "Ward 7", "Gate 32B"}},
        {"Heute im Kulturhaus: DER GR\u00dcNE KAKADU, ein Einakter. Karten gibt es an der Abendkasse.",
         {"Kulturhaus", "GR\u00dcNE KAKADU", "Einakter", "Abendkasse"}},
        {"Tickets at the Wendlebury Library or the Ketteridge Hospital shop.", {"Wendlebury Library", "Ketteridge Hospital"}},
    };
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    int keep = 0, kept = 0;
    std::string lost;
    for (const KeepCase &c : cases) {
        const QString masked = masker.mask(QString::fromUtf8(c.text));
        for (const char *thing : c.keep) {
            ++keep;
            if (masked.contains(QString::fromUtf8(thing)))
                ++kept;
            else
                lost += std::string("\n  ") + thing + " in: " + masked.toStdString();
        }
    }
    EXPECT_GE(kept, 0.85 * keep) << "masked:" << lost;
}

TEST(MaskerLeaksTest, PeopleInRecordFields)
{
    expectNoPerson({
        {"BEGIN:VEVENT\nSUMMARY:Kiln review\nORGANIZER;CN=Ysolde Trebarwith:mailto:yst@example.org\n"
         "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Brisk, Hollin\":mailto:hb@example.org\n"
         "ATTENDEE;CN=Peronel Quillfeath\r\n er:mailto:pq@example.org\nEND:VEVENT",
         {"Ysolde", "Trebarwith", "Brisk", "Hollin", "Peronel", "Quillfeath", "er"}},
        {"BEGIN:VCARD\nFN:Drogo Tamblyn\nN:Tamblyn;Drogo;Ansel;;\nNICKNAME:Quill\nEND:VCARD", {"Drogo", "Tamblyn", "Ansel", "Quill"}},
        {R"({"author": "Thorold Benbow <tb@example.org>", "owner": {"name": "Isaura Penhale"}, "reviewers": ["Corin Astley"]})",
         {"Thorold", "Benbow", "Isaura", "Penhale", "Corin", "Astley"}},
        {"maintainer: isaura pennock\nauthors:\n  - Lavinia Brandvold\n  - name: Melisende Hobley", {"isaura", "pennock", "Lavinia", "Brandvold", "Melisende", "Hobley"}},
        {"Owner:Gwendolen Sturridge\nReviewer:Elphin Mardy", {"Gwendolen", "Sturridge", "Elphin", "Mardy"}},
        {"Tidy the kiln parser\n\nSigned-off-by: Oriel Vanderhoeven <ov@example.org>\nCo-authored-by: Tavish Quarrie <tq@example.org>\n"
         "Reviewed-by: Lowenna Trevose",
         {"Oriel", "Vanderhoeven", "Tavish", "Quarrie", "Lowenna", "Trevose"}},
        {"reviewer,status\nQuilla Varnsworth,done", {"Quilla", "Varnsworth"}},
        {"Register\nTRETHEWEY K\nQUENNELL T\n\nEntrants:\nPenhallow, Jory\nMarsh, Violet", {"TRETHEWEY", "QUENNELL", "Penhallow", "Jory", "Marsh", "Violet"}},
        {"WITNESSED BY THE HON. ROSAMUND PELLEW AND GARETH MORCOMBE", {"ROSAMUND", "PELLEW", "GARETH", "MORCOMBE"}},
        {"Panel: Seok Ha-ram, Song Yun-seul and PARK Gyeol-hee.", {"Seok", "Ha-ram", "Song", "Yun-seul", "PARK", "Gyeol-hee"}},
        {"@book{penhale2021,\n  author = {Penhale, Isaura and {van Tassel}, Marigold and Wood, Rose},\n"
         "  editor = \"Corin Astley\",\n  title = {Hedges of the Lizard},\n}",
         {"Penhale", "Isaura", "van Tassel", "Marigold", "Wood", "Rose", "Corin", "Astley"}},
        {"TY  - BOOK\nAU  - Quarrie, Tavish\nA2  - Bell, Hope\nTI  - Winter Kilns\nER  - ", {"Quarrie", "Tavish", "Bell", "Hope"}},
        {"<contacts>\n  <contact id=\"c3\">\n    <name>Melisende Hobley</name>\n    <company>Farrow Brothers</company>\n"
         "  </contact>\n</contacts>\n<dc:creator>Orrin Vell</dc:creator>",
         {"Melisende", "Hobley", "Orrin", "Vell"}},
        {"Coffee: Jasper & Ifeoma. Flowers: Ysolde y Maribel, then Giulia e Marco.",
         {"Jasper", "Ifeoma", "Ysolde", "Maribel", "Giulia", "Marco"}},
    });
}

TEST(MaskerLeaksTest, HandlesMadeOfNames)
{
    expectNoPerson({
        {"ping @juniper.quennell and @juniperquennell about the kiln", {"juniper", "quennell", "juniperquennell"}},
        {"Reviewer: Lowenna Trevose\nThanks @lowenna.trevose, @ltrevose and @lowennat!", {"lowenna", "trevose", "ltrevose", "lowennat"}},
        // Parts nobody's lexicon holds beside one it does, and particles inside.
        {"@wojtek.kowalski can you check? @marieke-van-der-kolk, kijk jij even?", {"wojtek", "kowalski", "marieke", "kolk"}},
    });
    // Handles of code stay.
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    EXPECT_EQ(masker.mask(QStringLiteral("See @types.node, @angular.core and @vue.js.")).toStdString(),
              "See @types.node, @angular.core and @vue.js.");
}

TEST(MaskerLeaksTest, SpeakersAndGivenNamesWrittenSmall)
{
    expectNoPerson({
        {"[09:12] juniper: running late\n[09:14] ferdie: fine, see you at gwendoline's", {"juniper", "ferdie", "gwendoline"}},
        {"went with juniper to the market, then ask juniper about the keys", {"juniper"}},
    });
}

TEST(MaskerLeaksTest, EveryMentionOfAPersonFoundInAField)
{
    expectNoPerson({
        {"Speaker: Juniper Quennell\nJuniper opened the meeting. Later QUENNELL and juniper agreed; thanks @jquennell.",
         {"Juniper", "juniper", "QUENNELL", "jquennell"}},
        {"ORGANIZER;CN=Quilla Varnsworth:mailto:q@example.org\nDESCRIPTION:Varnsworth will bring the slides; ask quilla about it",
         {"Quilla", "Varnsworth", "quilla"}},
    });
}

// The labels, keys and ordinary words of records stay, as do values that name things.
TEST(MaskerLeaksTest, RecordsKeepTheirLabelsKeysAndThings)
{
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    const struct {
        const char *text;
        std::initializer_list<const char *> keep;
    } cases[] = {
        {"Signed-off-by: Oriel Vanderhoeven <ov@example.org>\nCo-authored-by: Tavish Quarrie <tq@example.org>\nCo-authored-by: Copilot <cp@example.org>",
         {"Signed-off-by: ", "Co-authored-by: ", "Copilot"}},
        {"ORGANIZER;CN=Ysolde Trebarwith:mailto:yst@example.org\nATTENDEE;CUTYPE=ROOM;CN=Lantern Room:mailto:lr@example.org",
         {"ORGANIZER;CN=", ":mailto:", "ATTENDEE;CUTYPE=ROOM;CN=Lantern Room"}},
        {"BEGIN:VCARD\nFN:Drogo Tamblyn\nN:Tamblyn;Drogo;;Dr;PhD\nORG:Gullwing Ferries Ltd\nEND:VCARD",
         {"BEGIN:VCARD", "FN:", "N:", ";;Dr;PhD", "ORG:Gullwing Ferries Ltd", "END:VCARD"}},
        {R"({"author": "Thorold Benbow", "name": "kettle-core", "title": "Rust Bucket", "team": "Platform"})",
         {R"({"author": ")", R"("name": "kettle-core")", R"("title": "Rust Bucket")", R"("team": "Platform")"}},
        {"<product><name>Harbour Lantern</name><author>Orrin Vell</author></product>",
         {"<product><name>Harbour Lantern</name><author>", "</author></product>"}},
        {R"({"Status": "Open", "Reviewer": "Corvina Thale", "Priority": "High"})", {R"({"Status": "Open", "Reviewer": ")", R"(", "Priority": "High"})"}},
        {"owner: platform team\nassignee: nobody\nmaintainer: Gullwing Ferries Ltd\nreviewer: dependabot",
         {"owner: platform team", "assignee: nobody", "maintainer: Gullwing Ferries Ltd", "reviewer: dependabot"}},
        {"Owner:Gwendolen Sturridge\nStatus:open\nPaid by: card", {"Owner:", "Status:open", "Paid by: card"}},
        {"SECTION A\nPlan B\nLondon, Ontario\nthe juniper grows by the hedge; pay the bill",
         {"SECTION A", "Plan B", "London, Ontario", "the juniper grows by the hedge; pay the bill"}},
        {"[09:15] admin: pinned the notes\nnot @here or @channel", {"admin: pinned the notes", "@here", "@channel"}},
        {"task,owner,due\nReplace filter,Facilities,2025-04-01\nOrder paper,Office Team,2025-04-03",
         {"task,owner,due", "Replace filter,Facilities,", "Order paper,Office Team,"}},
        {"/** @param name the name @return the value */\n@property\ndef value(self): return 1", {"@param name the name @return the value", "@property"}},
    };
    for (const auto &c : cases) {
        const QString masked = masker.mask(QString::fromUtf8(c.text));
        for (const char *kept : c.keep)
            EXPECT_TRUE(masked.contains(QString::fromUtf8(kept))) << kept << " in: " << masked.toStdString();
    }
}

} // namespace
