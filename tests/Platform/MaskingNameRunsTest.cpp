#include "MaskingMarks.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/NameWords.h"

#include <gtest/gtest.h>

namespace {

using namespace NameMasking;

// The runs of the text marked "<…>"; a run led by a title, a kinship word or a greeting is marked
// "<+…>", one with a post-nominal after it "<…!>".
std::string runsMarked(const NameWords &words, const char *utf8)
{
    const QString text = QString::fromUtf8(utf8);
    const MaskingText reading(text);
    QString out;
    qsizetype cursor = 0;
    for (const NameRun &run : nameRuns(reading, words)) {
        const qsizetype start = reading.units()[run.from].start, end = reading.units()[run.to - 1].end;
        out += text.sliced(cursor, start - cursor) + u'<' + (run.led ? QStringLiteral("+") : QString())
               + text.sliced(start, end - start) + (run.honoured ? QStringLiteral("!") : QString()) + u'>';
        cursor = end;
    }
    out += text.sliced(cursor);
    return out.toStdString();
}

struct RunsCase {
    const char *text;
    const char *runs;
};

void expectRunsMarked(std::initializer_list<RunsCase> cases)
{
    const NameWords words(*LanguageTagger::shared());
    for (const RunsCase &c : cases)
        EXPECT_EQ(runsMarked(words, c.text), c.runs) << c.text;
}

// The runs of words in a name's position, marked; a run led by a title, a kinship word or a
// greeting is marked "<+…>".
TEST(MaskingNameRunsTest, RunsOfCapitalisedCapitalsAndLexiconWords)
{
    expectRunsMarked({
        {"Anjali Deshmukh met Mark Pemberton.", "<Anjali Deshmukh> met <Mark Pemberton>."},
        {"We had tea with Aunt April.", "We had tea with Aunt <+April>."},
        {"Pieter van der Berg and Rhys ap Gruffydd", "<Pieter van der Berg> and <Rhys ap Gruffydd>"},
        {"María del Carmen de la Fuente García signed", "<María del Carmen de la Fuente García> signed"},
        {"H. Ellery wrote to Dr. Okafor-Hale", "<H. Ellery> wrote to Dr. <+Okafor-Hale>"},
        {"SIGNED: ROSAMUND PELLEW", "<SIGNED>: <ROSAMUND PELLEW>"},
        {"rang kavitha ramasamy and told auntie nino", "rang <kavitha ramasamy> and told auntie <+nino>"},
        {"Ask Barry Warsaw. Spring Fair", "Ask <Barry Warsaw>. <Spring Fair>"},
        {"Will Ashby will come; getItem and x2 are code", "<Will Ashby> will come; getItem and x2 are code"},
    });
}

// What stands around a name is not part of its run: a greeting with its adjective, a pronoun's
// contraction, a post-nominal (noted, marked "!"); a word of a name's shape with a digit for a
// letter is part of it, and a given name that is also a function word is a run after a
// preposition that takes people, before a stop.
TEST(MaskingNameRunsTest, WordsAroundANameStayOutOfItsRun)
{
    expectRunsMarked({
        {"Good Evening Eulalia, and welcome.", "Good Evening <+Eulalia>, and welcome."},
        {"I'm Corentin Vasquel-Ekwueme. She'll know. They've gone.", "I'm <Corentin Vasquel-Ekwueme>. She'll know. They've gone."},
        {"Opened by Brannoc Tuelly OBE and Sefton Quillane QC.", "<Opened> by <Brannoc Tuelly!> OBE and <Sefton Quillane!> QC."},
        {"Signed: Corent1n Penhallow-Dart", "<Signed>: <Corent1n Penhallow-Dart>"},
        {"Codes like x86, B2B, Q4 and MP3 stay out.", "<Codes> like x86, B2B, Q4 and MP3 stay out."},
        {"Notes for Till: call back. Lunch with Till. Wait till noon.", "<Notes> for <Till>: call back. <Lunch> with <Till>. <Wait> till noon."},
    });
}

} // namespace
