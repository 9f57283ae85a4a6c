/*
 * Checks which words structuredPeople takes for people's names from the layout of a text: table
 * columns, chat speakers, labelled fields, sign-offs and address blocks. Each case goes from a
 * UTF-8 literal to a QString, then through MaskingText and the reader, and markedRanges writes the
 * ranges found back into the text for comparison with the expected string. One NameWords, built
 * from the shared tagger, serves the whole table.
 */
#include "MaskingMarks.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/StructureReaders.h"

#include <gtest/gtest.h>

namespace {

using namespace NameMasking;

// The people that rows, speakers, fields and blocks name, marked word by word.
TEST(MaskingStructureReadersTest, RowsSpeakersFieldsAndBlocks)
{
    const LanguageTagger &tagger = *LanguageTagger::shared();
    const NameWords words(tagger);
    const struct {
        const char *text;
        // The same text with "<" and ">" around each word expected as a person's, so a full name
        // takes two pairs. Where it equals the text, the case demands that nobody is found.
        // Brackets around a mail address belong to the input and stand in both strings.
        const char *people;
    } cases[] = {
        {"first name,surname,amount\nTamsin,Pellow,20", "first name,surname,amount\n<Tamsin>,<Pellow>,20"},
        {"Child\tGuardian\tRoom\nOsian\tBronwen Tudor\tBlue", "Child\tGuardian\tRoom\n<Osian>\t<Bronwen> <Tudor>\tBlue"},
        {"Item,Price\nWillow Basket,12", "Item,Price\nWillow Basket,12"},
        {"[10:02] Tamsin: on my way", "[10:02] <Tamsin>: on my way"},
        {"12/03/2024, 21:09 - Brannagh: the key is under the pot", "12/03/2024, 21:09 - <Brannagh>: the key is under the pot"},
        {"- Ferelith: fix the gate", "- <Ferelith>: fix the gate"},
        {"Ivy: hi\nOsric: hello\nIvy: tea?", "<Ivy>: hi\n<Osric>: hello\n<Ivy>: tea?"},
        {"Tel: 01632 960001\nSubject: Spring Fair\nRe: rota", "Tel: 01632 960001\nSubject: Spring Fair\nRe: rota"},
        {"SIGNED: ROSAMUND PELLEW     WITNESS: GARETH MORCOMBE", "SIGNED: <ROSAMUND> <PELLEW>     WITNESS: <GARETH> <MORCOMBE>"},
        {"Forename(s): ALARIC", "Forename(s): <ALARIC>"},
        {"Guests: Zsófia Bognár, Ainhoa Etxeberria", "Guests: <Zsófia> <Bognár>, <Ainhoa> <Etxeberria>"},
        {"ACTION: Wilhelmina to circulate the draft.", "ACTION: <Wilhelmina> to circulate the draft."},
        {"To: HMRC\nFrom: Octopus Energy", "To: HMRC\nFrom: Octopus Energy"},
        {"Kind regards,\nLorcan Whitcombe", "Kind regards,\n<Lorcan> <Whitcombe>"},
        {"Harriet Lindgren\n14 Orchard Close\nHarrogate", "<Harriet> <Lindgren>\n14 Orchard Close\nHarrogate"},
        {"CASSIUS ODUYA\nCurriculum Vitae", "<CASSIUS> <ODUYA>\nCurriculum Vitae"},
        {"Wife (Clementina) phoned.", "Wife (<Clementina>) phoned."},
        {"Author: J. R. Hartley. Edited by M. Osei.", "Author: J. R. <Hartley>. Edited by M. Osei."},
        // Speakers written small, but a system's own lines.
        {"[09:12] juniper: running late\n[09:14] ferdie: ok\n[09:15] admin: pinned",
         "[09:12] <juniper>: running late\n[09:14] <ferdie>: ok\n[09:15] admin: pinned"},
        // Values glued to their labels, trailers, small names no dictionary holds.
        {"Owner:Gwendolen Sturridge\nStatus:open", "Owner:<Gwendolen> <Sturridge>\nStatus:open"},
        {"Signed-off-by: Oriel Vanderhoeven <ov@example.org>\nReviewed-by: Lowenna Skewes",
         "Signed-off-by: <Oriel> <Vanderhoeven> <ov@example.org>\nReviewed-by: <Lowenna> <Skewes>"},
        {"cc: ferdie, Quilla Varnsworth", "cc: <ferdie>, <Quilla> <Varnsworth>"},
        {"Paid by: card\nSort by: date", "Paid by: card\nSort by: date"},
        {"\"reviewer\",\"status\"\n\"Corin Astley\",\"done\"", "\"reviewer\",\"status\"\n\"<Corin> <Astley>\",\"done\""},
        // A people's column that holds a team or a firm.
        {"task,owner\nReplace filter,Facilities\nOrder paper,Office Team\nCall plumber,Corvina",
         "task,owner\nReplace filter,Facilities\nOrder paper,Office Team\nCall plumber,<Corvina>"},
    };
    for (const auto &c : cases) {
        // Decoded once and kept, because the ranges are offsets into this string and must be
        // marked in the same one.
        const QString text = QString::fromUtf8(c.text);
        // In "Wife (Clementina) phoned." the name covers offsets 6 up to but not including 16,
        // which gives "Wife (<Clementina>) phoned." A mismatch prints both strings and the loop
        // goes on, so one run reports every failing case.
        EXPECT_EQ(markedRanges(text, structuredPeople(MaskingText(text), words)).toStdString(), c.people);
    }
}

} // namespace
