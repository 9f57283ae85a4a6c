#include "VeskCore/TextRedactor.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

PiiEntity finding(qint64 offset, qint64 length, QString category = "X")
{
    PiiEntity entity;
    entity.category = std::move(category);
    entity.offset = offset;
    entity.length = length;
    // The service's own copy of the text is never read: positions alone decide.
    entity.text = "ignored";
    return entity;
}

struct Case {
    const char *name;
    QString text;
    std::vector<PiiEntity> entities;
    std::vector<QString> include;
    std::vector<QString> keep;
    QString expected;
    qint64 count;
};

constexpr qint64 maxOffset = std::numeric_limits<qint64>::max();
constexpr qint64 minOffset = std::numeric_limits<qint64>::min();

TEST(TextRedactor, Redacts)
{
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"); // 5 scalars, 8 UTF-16 units
    const QString wave = QString::fromUtf8("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"); // hand + skin tone: 2 scalars, 4 units
    const QString accent = QString::fromUtf8("\xCC\x81");                      // combining acute accent
    const QString smile = QString::fromUtf8("\xF0\x9F\x99\x82");

    const Case cases[] = {
        {"nothing to do", "Hello there", {}, {}, {}, "Hello there", 0},
        {"name in the middle", "Dear Ann Smith, hi", {finding(5, 9, "NAME")}, {}, {}, "Dear [NAME], hi", 1},

        // Positions count scalars, not UTF-16 units nor user-visible characters.
        {"emoji with modifier before", wave + " Ann Lee here", {finding(3, 7, "NAME")}, {}, {}, wave + " [NAME] here", 1},
        {"joined emoji before", family + " Bob!", {finding(6, 3, "NAME")}, {}, {}, family + " [NAME]!", 1},
        {"letter and accent are two", "Rene" + accent + " Dupont called", {finding(0, 5, "NAME")}, {}, {}, "[NAME] Dupont called", 1},
        {"a finding may end inside a character", "Rene" + accent + " Dupont", {finding(0, 4, "NAME")}, {}, {},
         "[NAME]" + accent + " Dupont", 1},
        {"a finding that is an emoji", "a" + family + "b", {finding(1, 5, "EMOJI")}, {}, {}, "a[EMOJI]b", 1},

        // Ranges are cut to the text.
        {"negative offset starts at 0", "abcdefgh", {finding(-3, 6)}, {}, {}, "[X]defgh", 1},
        {"runs past the end", "abcdefgh", {finding(5, 100)}, {}, {}, "abcde[X]", 1},
        {"runs past the end after an emoji", smile + "abc", {finding(2, 100)}, {}, {}, smile + "a[X]", 1},
        {"starts at the end", "abcdefgh", {finding(8, 2)}, {}, {}, "abcdefgh", 0},
        {"wholly past the end", "abcdefgh", {finding(20, 2)}, {}, {}, "abcdefgh", 0},
        {"zero length", "abcdefgh", {finding(2, 0)}, {}, {}, "abcdefgh", 0},
        {"negative length", "abcdefgh", {finding(4, -2)}, {}, {}, "abcdefgh", 0},
        {"length that overflows", "abcdefgh", {finding(2, maxOffset)}, {}, {}, "ab[X]", 1},
        {"offset at the limit", "abcdefgh", {finding(maxOffset, 1)}, {}, {}, "abcdefgh", 0},
        {"both at the low limit", "abcdefgh", {finding(minOffset, -1)}, {}, {}, "abcdefgh", 0},
        {"empty text", "", {finding(0, 3)}, {"x"}, {}, "", 0},

        // Overlaps merge, keeping the label of the span that comes first.
        {"overlapping", "0123456789abcdefghijKLMN", {finding(0, 10, "X"), finding(5, 15, "Y")}, {}, {}, "[X]KLMN", 1},
        {"overlapping, given in reverse", "0123456789abcdefghijKLMN", {finding(5, 15, "Y"), finding(0, 10, "X")}, {}, {},
         "[X]KLMN", 1},
        {"same start: the longer wins", "0123456789abcdef", {finding(0, 5, "X"), finding(0, 12, "Y")}, {}, {}, "[Y]cdef", 1},
        {"one inside another", "0123456789", {finding(1, 8, "OUT"), finding(3, 2, "IN")}, {}, {}, "0[OUT]9", 1},
        {"touching spans stay two", "0123456789", {finding(0, 5, "X"), finding(5, 4, "Y")}, {}, {}, "[X][Y]9", 2},
        {"a chain of overlaps is one", "0123456789", {finding(0, 3, "A"), finding(2, 3, "B"), finding(4, 3, "C")}, {}, {},
         "[A]789", 1},
        {"same range: the finding before the include word", "Call Acme now", {finding(5, 4, "ORG")}, {"acme"}, {},
         "Call [ORG] now", 1},

        // Keep words protect findings, in any letter case and inside words.
        {"keep word inside a name", "Call Joanna now", {finding(5, 6, "NAME")}, {}, {"ann"}, "Call Joanna now", 0},
        {"keep word in other case", "Call JOANNA now", {finding(5, 6, "NAME")}, {}, {"Ann"}, "Call JOANNA now", 0},
        {"keep word in accented text", "Call \xC3\x89LODIE now", {finding(5, 6, "NAME")}, {}, {"\xC3\xA9lo"},
         "Call \xC3\x89LODIE now", 0},
        {"keep word protects one finding only", "Joanna met Bob", {finding(0, 6, "NAME"), finding(11, 3, "NAME")}, {},
         {"ANN"}, "Joanna met [NAME]", 1},
        {"an empty keep word protects nothing", "Call Joanna", {finding(5, 6, "NAME")}, {}, {""}, "Call [NAME]", 1},
        {"keep word not in the finding", "Call Joanna", {finding(5, 6, "NAME")}, {}, {"bob"}, "Call [NAME]", 1},
        {"keep words spare include words", "Ask Acme Corp", {finding(4, 9, "ORG")}, {"acme"}, {"ACME"},
         "Ask [Redacted] Corp", 1},

        // Include words match whole words in any letter case.
        {"include word, whole words only", "ACME and Acme, not acmeville", {}, {"acme"}, {},
         "[Redacted] and [Redacted], not acmeville", 2},
        {"include word after an emoji", smile + " bob and " + family + " Bob", {}, {"bob"}, {},
         smile + " [Redacted] and " + family + " [Redacted]", 2},
        {"include word is literal", "a.b and axb", {}, {"a.b"}, {}, "[Redacted] and axb", 1},
        {"include word ending in a sign needs a word after it", "c++ and c++x", {}, {"c++"}, {}, "c++ and [Redacted]x", 1},
        {"include word starting with a sign needs a word before it", ".net and x.net", {}, {".net"}, {},
         ".net and x[Redacted]", 1},
        {"include word of brackets compiles", "a (b) c", {}, {"(b)", "", "c"}, {}, "a (b) [Redacted]", 1},
        {"include word and finding overlap", "Mr Bob Lee", {finding(3, 7, "NAME")}, {"Mr Bob"}, {}, "[Redacted]", 1},
    };
    for (const auto &c : cases) {
        const TextRedactor::Result result = TextRedactor::redact(c.text, c.entities, c.include, c.keep);
        EXPECT_EQ(result.text, c.expected) << c.name;
        EXPECT_EQ(result.count, c.count) << c.name;
    }
}

} // namespace
