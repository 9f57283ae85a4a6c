#include "MaskingMarks.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/RecordReaders.h"

#include <gtest/gtest.h>

namespace {

using namespace NameMasking;

struct RecordPeopleCase {
    const char *text;
    const char *people; // the text with each person's word marked
};

void expectRecordPeople(std::initializer_list<RecordPeopleCase> cases)
{
    const NameWords words(*LanguageTagger::shared());
    for (const RecordPeopleCase &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(markedRanges(text, readRecords(MaskingText(text), words).people).toStdString(), c.people);
    }
}

// Calendar entries: the common name of an organiser or an attendee, quoted or not, family name
// first or last, across a folded line; a room's or a resource's name stays.
TEST(MaskingRecordReadersTest, CalendarParametersAndFoldedLines)
{
    expectRecordPeople({
        {"BEGIN:VEVENT\nORGANIZER;CN=Ysolde Trebarwith:mailto:yst@example.org\nEND:VEVENT",
         "BEGIN:VEVENT\nORGANIZER;CN=<Ysolde> <Trebarwith>:mailto:yst@example.org\nEND:VEVENT"},
        {"ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;CN=Caspian Oduwole:mailto:cao@example.org",
         "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;CN=<Caspian> <Oduwole>:mailto:cao@example.org"},
        {"ATTENDEE;CN=\"Brisk, Hollin\":mailto:hb@example.org", "ATTENDEE;CN=\"<Brisk>, <Hollin>\":mailto:hb@example.org"},
        {"ATTENDEE;CN=Peronel Quillfeath\r\n er;RSVP=TRUE:mailto:pq@example.org",
         "ATTENDEE;CN=<Peronel> <Quillfeath>\r\n <er>;RSVP=TRUE:mailto:pq@example.org"},
        {"BEGIN:VEVENT\nCONTACT:Elphin Mardy\\, Gullwing Ferries\\, +44 1632 960123",
         "BEGIN:VEVENT\nCONTACT:<Elphin> <Mardy>\\, Gullwing Ferries\\, +44 1632 960123"},
        // Things a calendar names: a room, a resource, an address in place of a name.
        {"ATTENDEE;CUTYPE=ROOM;CN=Lantern Room:mailto:lr@example.org", "ATTENDEE;CUTYPE=ROOM;CN=Lantern Room:mailto:lr@example.org"},
        {"ORGANIZER;CN=yst@example.org:mailto:yst@example.org", "ORGANIZER;CN=yst@example.org:mailto:yst@example.org"},
        {"SUMMARY:Quarterly Kiln Review\nLOCATION:Gullwing Ferries Ltd", "SUMMARY:Quarterly Kiln Review\nLOCATION:Gullwing Ferries Ltd"},
    });
}

// Contact cards: the formatted name, the parts of the structured name but its prefixes and
// suffixes, the nicknames; a firm's card and its organisation stay.
TEST(MaskingRecordReadersTest, CardFieldsWithTheirParts)
{
    expectRecordPeople({
        {"BEGIN:VCARD\nFN:Peronel Quillfeather\nN:Quillfeather;Peronel;Ansel;Dr;PhD\nNICKNAME:Nello,Quill\nEND:VCARD",
         "BEGIN:VCARD\nFN:<Peronel> <Quillfeather>\nN:<Quillfeather>;<Peronel>;<Ansel>;Dr;PhD\nNICKNAME:<Nello>,<Quill>\nEND:VCARD"},
        {"BEGIN:VCARD\nN:Marsh;Juniper;;;\nFN:Juniper Marsh\nEND:VCARD", "BEGIN:VCARD\nN:<Marsh>;<Juniper>;;;\nFN:<Juniper> <Marsh>\nEND:VCARD"},
        {"BEGIN:VCARD\nitem1.FN:Drogo Tamblyn\nX-PHONETIC-LAST-NAME:Tamblin\nEND:VCARD",
         "BEGIN:VCARD\nitem1.FN:<Drogo> <Tamblyn>\nX-PHONETIC-LAST-NAME:<Tamblin>\nEND:VCARD"},
        {"BEGIN:VCARD\nKIND:org\nFN:Brassmoor Lantern\nORG:Brassmoor Lantern\nEND:VCARD",
         "BEGIN:VCARD\nKIND:org\nFN:Brassmoor Lantern\nORG:Brassmoor Lantern\nEND:VCARD"},
        {"BEGIN:VCARD\nFN:Gullwing Ferries Ltd\nORG:Gullwing Ferries Ltd\nEND:VCARD",
         "BEGIN:VCARD\nFN:Gullwing Ferries Ltd\nORG:Gullwing Ferries Ltd\nEND:VCARD"},
    });
}

// JSON and YAML values under keys that name a person, with or without a space after the colon,
// small or capitalised, in lists and inside a person's object; a package's "name", a title and a
// team stay.
TEST(MaskingRecordReadersTest, JsonAndYamlValuesUnderPeoplesKeys)
{
    expectRecordPeople({
        {R"({"author": "Thorold Benbow <tb@example.org>", "name": "kettle-core", "title": "Rust Bucket"})",
         R"({"author": "<Thorold> <Benbow> <tb@example.org>", "name": "kettle-core", "title": "Rust Bucket"})"},
        {R"({"owner": {"name": "Drogo Tamblyn", "team": "Platform"}, "maintainers": ["Isaura Penhale", "Corin Astley"]})",
         R"({"owner": {"name": "<Drogo> <Tamblyn>", "team": "Platform"}, "maintainers": ["<Isaura> <Penhale>", "<Corin> <Astley>"]})"},
        {R"({"assignee":"melisende hobley","reporter":"Unassigned","givenName":"Lavinia","familyName":"Brandvold"})",
         R"({"assignee":"<melisende> <hobley>","reporter":"Unassigned","givenName":"<Lavinia>","familyName":"<Brandvold>"})"},
        {"author: isaura pennock\nproject: Silver Finch\nmaintainers:\n  - Lavinia Brandvold\n  - name: Corin Astley\n    email: ca@example.org\nname: rusty-kettle",
         "author: <isaura> <pennock>\nproject: Silver Finch\nmaintainers:\n  - <Lavinia> <Brandvold>\n  - name: <Corin> <Astley>\n    email: ca@example.org\nname: rusty-kettle"},
        {"Owner:Gwendolen Sturridge\nReviewer:Elphin Mardy\nStatus:open", "Owner:<Gwendolen> <Sturridge>\nReviewer:<Elphin> <Mardy>\nStatus:open"},
        {"first_name: Quilla\nlast_name: Varnsworth\ncity: Truro", "first_name: <Quilla>\nlast_name: <Varnsworth>\ncity: Truro"},
        // Values that are phrases, firms, teams, bots or nobody stay.
        {"owner: platform team\nassignee: nobody\nmaintainer: Gullwing Ferries Ltd\nreviewer: dependabot",
         "owner: platform team\nassignee: nobody\nmaintainer: Gullwing Ferries Ltd\nreviewer: dependabot"},
        {"Action: ask the kiln crew\nTo: HMRC", "Action: ask the kiln crew\nTo: HMRC"},
    });
}

// The labels and keys of the fields read, which no person's range may cover.
TEST(MaskingRecordReadersTest, LabelsAndKeysStayInClear)
{
    const NameWords words(*LanguageTagger::shared());
    const struct {
        const char *text;
        const char *labels;
    } cases[] = {
        {"ORGANIZER;CN=Ysolde Trebarwith:mailto:yst@example.org", "<ORGANIZER>;<CN=>Ysolde Trebarwith:mailto:yst@example.org"},
        {R"({"reviewers": ["Corin Astley"], "Status": "open", "Rust Bucket": 1})", R"({"<reviewers>": ["Corin Astley"], "<Status>": "open", "Rust Bucket": 1})"},
        {"Co-authored-by: Tavish Quarrie <tq@example.org>", "<Co-authored-by>: Tavish Quarrie <tq@example.org>"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(markedRanges(text, readRecords(MaskingText(text), words).labels).toStdString(), c.labels);
    }
    // A person's range loses what a label covers, and the stops and spaces at its new ends.
    const QString text = QStringLiteral("Co-authored-by: Tavish Quarrie");
    const QList<Range> people = outsideLabels(text, {{0, 30}}, {{0, 14}});
    EXPECT_EQ(markedRanges(text, people).toStdString(), "Co-authored-by: <Tavish Quarrie>");
    EXPECT_EQ(markedRanges(text, outsideLabels(text, {{0, 14}, {16, 22}}, {{3, 11}})).toStdString(), "<Co>-authored-<by>: <Tavish> Quarrie");
}

} // namespace
