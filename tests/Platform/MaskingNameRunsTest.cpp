#include "MaskingMarks.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/NameWords.h"

#include <gtest/gtest.h>

namespace {

using namespace NameMasking;

// The runs of words in a name's position, marked; a run led by a title, a kinship word or a
// greeting is marked "<+…>".
TEST(MaskingNameRunsTest, RunsOfCapitalisedCapitalsAndLexiconWords)
{
    const LanguageTagger &tagger = *LanguageTagger::shared();
    const NameWords words(tagger);
    const struct {
        const char *text;
        const char *runs;
    } cases[] = {
        {"Anjali Deshmukh met Mark Pemberton.", "<Anjali Deshmukh> met <Mark Pemberton>."},
        {"We had tea with Aunt April.", "We had tea with Aunt <+April>."},
        {"Pieter van der Berg and Rhys ap Gruffydd", "<Pieter van der Berg> and <Rhys ap Gruffydd>"},
        {"María del Carmen de la Fuente García signed", "<María del Carmen de la Fuente García> signed"},
        {"H. Ellery wrote to Dr. Okafor-Hale", "<H. Ellery> wrote to Dr. <+Okafor-Hale>"},
        {"SIGNED: ROSAMUND PELLEW", "<SIGNED>: <ROSAMUND PELLEW>"},
        {"rang kavitha ramasamy and told auntie nino", "rang <kavitha ramasamy> and told auntie <+nino>"},
        {"Ask Barry Warsaw. Spring Fair", "Ask <Barry Warsaw>. <Spring Fair>"},
        {"Will Ashby will come; getItem and x2 are code", "<Will Ashby> will come; getItem and x2 are code"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const MaskingText reading(text);
        QString out;
        qsizetype cursor = 0;
        for (const NameRun &run : nameRuns(reading, words)) {
            const qsizetype start = reading.units()[run.from].start, end = reading.units()[run.to - 1].end;
            out += text.sliced(cursor, start - cursor) + u'<' + (run.led ? QStringLiteral("+") : QString())
                   + text.sliced(start, end - start) + u'>';
            cursor = end;
        }
        out += text.sliced(cursor);
        EXPECT_EQ(out.toStdString(), c.runs);
    }
}

} // namespace
