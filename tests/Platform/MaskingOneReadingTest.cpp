#include "MaskingMarks.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/OneReading.h"

#include <gtest/gtest.h>

namespace {

using namespace NameMasking;

// The other mentions of a masked person's words; the case's first range is the person.
TEST(MaskingOneReadingTest, EveryOtherMentionOfAMaskedWord)
{
    const LanguageTagger &tagger = *LanguageTagger::shared();
    const NameWords words(tagger);
    const struct {
        const char *text;
        const char *person;
        const char *mentions;
    } cases[] = {
        {"Imogen Trevelyan chaired. Later Trevelyan spoke.", "Imogen Trevelyan", "Imogen Trevelyan chaired. Later <Trevelyan> spoke."},
        {"Lorcan Whitcombe signed. WHITCOMBE agreed; lorcan sent it.", "Lorcan Whitcombe",
         "Lorcan Whitcombe signed. <WHITCOMBE> agreed; <lorcan> sent it."},
        {"Saffron Ellery came. @saffron and L. Ellery's note", "Saffron Ellery", "Saffron Ellery came. @<saffron> and L. <Ellery>'s note"},
        {"Marguerite Okafor-Hale rang. Ask Okafor.", "Marguerite Okafor-Hale", "Marguerite Okafor-Hale rang. Ask <Okafor>."},
        // A name that is also a word: again only where it stands as a name.
        {"Will Ashby came. Will you? He will. I told Will.", "Will Ashby", "Will Ashby came. Will you? He will. I told <Will>."},
        // Handles made of the masked name, whole.
        {"Reviewer: Lowenna Trevose. Thanks @lowenna.trevose, @ltrevose and @lowennat.", "Lowenna Trevose",
         "Reviewer: Lowenna Trevose. Thanks @<lowenna.trevose>, @<ltrevose> and @<lowennat>."},
        // A name that is also a word, small where a person stands, and at a sentence's start
        // where the text never writes it small.
        {"Speaker: Juniper Quennell\nJuniper opened. Ask juniper about it.", "Juniper Quennell",
         "Speaker: Juniper Quennell\n<Juniper> opened. Ask <juniper> about it."},
        {"Speaker: Juniper Quennell\nJuniper opened by the juniper hedge.", "Juniper Quennell",
         "Speaker: Juniper Quennell\nJuniper opened by the juniper hedge."},
        // Values glued to a label.
        {"Owner: Quilla Varnsworth\nReviewer:Quilla\nATTENDEE;CN=Varnsworth:mailto:x", "Quilla Varnsworth",
         "Owner: Quilla Varnsworth\nReviewer:<Quilla>\nATTENDEE;CN=<Varnsworth>:mailto:x"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const qsizetype at = text.indexOf(QString::fromUtf8(c.person));
        const QList<Range> person{{at, at + qsizetype(QString::fromUtf8(c.person).size())}};
        EXPECT_EQ(markedRanges(text, otherMentions(MaskingText(text), words, person)).toStdString(), c.mentions);
    }
}

} // namespace
