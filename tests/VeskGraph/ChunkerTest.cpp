#include "Platform/TextRecognizer.h"
#include "VeskGraph/Chunker.h"
#include "VeskGraph/LocalParser.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A sentence of exactly `length` characters ending in ". " (the space counts).
QString sentence(qsizetype length)
{
    return QStringLiteral("A") + QString(length - 3, u'a') + QStringLiteral(". ");
}

QString characters(qsizetype length, QChar c = u'x')
{
    return QString(length, c);
}

QList<qsizetype> lengths(const QStringList &texts)
{
    QList<qsizetype> result;
    for (const QString &text : texts)
        result.append(text.size());
    return result;
}

TEST(Chunker, TokenEstimateCountsUserCharacters)
{
    struct Case {
        QString text;
        int tokens;
    };
    const Case cases[] = {
        {QString(), 1}, {characters(3), 1}, {characters(7), 1}, {characters(8), 2}, {characters(1603), 400},
        {QStringLiteral("e\u0301").repeated(8), 2}, // 16 code units, 8 characters
    };
    for (const Case &c : cases)
        EXPECT_EQ(Chunker::tokenEstimate(c.text), c.tokens) << c.text.size();
}

TEST(Chunker, ParagraphsSplitOnBlankLinesAndCrLfOnly)
{
    struct Case {
        QString page;
        QStringList paragraphs;
    };
    const Case cases[] = {
        {QStringLiteral("One\r\n\r\nTwo"), {"One", "Two"}},
        {QStringLiteral("One\r\rTwo"), {"One\r\rTwo"}},
        {QStringLiteral("  One\nstill one \n\n\n Two\t\n\n \n\n"), {"One\nstill one", "Two"}},
        {QStringLiteral(" \n\n\t"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Chunker::paragraphs(c.page), c.paragraphs) << c.page.toStdString();
}

TEST(Chunker, ParagraphOverTheTargetSplitsBySentences)
{
    const Chunker chunker{400, true};
    // 1603 characters stay whole, even with sentence breaks.
    const QString whole = sentence(100).repeated(16) + QStringLiteral("Ab.");
    ASSERT_EQ(whole.size(), 1603);
    EXPECT_EQ(chunker.splitParagraph(whole), QStringList({whole}));

    // 1604 characters: sixteen sentences fill one group (its trailing space trimmed), the rest another.
    const QString over = sentence(100).repeated(16) + QStringLiteral("Abc.");
    ASSERT_EQ(over.size(), 1604);
    const QStringList pieces = chunker.splitParagraph(over);
    EXPECT_EQ(lengths(pieces), QList<qsizetype>({1599, 4}));
    EXPECT_EQ(pieces[1], QStringLiteral("Abc."));

    // One long sentence may stand alone up to twice the target.
    const QString longSentence = characters(3203);
    EXPECT_EQ(chunker.splitParagraph(longSentence), QStringList({longSentence}));
}

TEST(Chunker, TenThousandCharactersBecomeSlicesPackedWithOverlap)
{
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QChar(u'a' + i % 26);
    const QStringList slices = Chunker{400, true}.splitParagraph(text);
    ASSERT_EQ(lengths(slices), QList<qsizetype>({1600, 1600, 1600, 1600, 1600, 1600, 400}));
    EXPECT_EQ(slices.join(QString()), text);

    // The first slice alone would open the second passage whole: it shares the first passage instead.
    const QList<PondChunk> overlapping = Chunker{400, true}.chunk({text});
    ASSERT_EQ(overlapping.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(overlapping[i].text, slices[i] + QStringLiteral("\n\n") + slices[i + 1]) << i;
    EXPECT_EQ(overlapping[0].tokenCount, 800); // 3202 characters with the separator
    EXPECT_EQ(overlapping[5].tokenCount, 500);

    const QList<PondChunk> apart = Chunker{400, false}.chunk({text});
    ASSERT_EQ(apart.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(apart[i].text, slices[i]);
        EXPECT_FALSE(apart[i].page.has_value());
    }
    for (const auto *passages : {&overlapping, &apart})
        for (int i = 0; i < passages->size(); ++i)
            EXPECT_EQ((*passages)[i].ord, i);
}

TEST(Chunker, SlicesCountUserCharacters)
{
    // 3204 characters of two code units each make 2 slices of 1600 characters and one of 4.
    const QString accented = QStringLiteral("e\u0301").repeated(3204);
    const QStringList slices = Chunker{400, true}.splitParagraph(accented);
    EXPECT_EQ(lengths(slices), QList<qsizetype>({3200, 3200, 8}));
}

TEST(Chunker, ReachingTheTargetExactlyKeepsOnePassage)
{
    const QString twenty = characters(20); // 5 tokens each
    struct Case {
        QStringList paragraphs;
        QList<QStringList> passages;
    };
    const Case cases[] = {
        {{twenty, twenty}, {{twenty, twenty}}},
        {{twenty, twenty, QStringLiteral("abcd")}, {{twenty, twenty}, {QStringLiteral("abcd")}}},
    };
    for (const Case &c : cases) {
        const QList<PondChunk> passages = Chunker{10, false}.chunk({c.paragraphs.join(QStringLiteral("\n\n"))});
        ASSERT_EQ(passages.size(), c.passages.size());
        for (int i = 0; i < passages.size(); ++i)
            EXPECT_EQ(passages[i].text, c.passages[i].join(QStringLiteral("\n\n")));
    }
}

TEST(Chunker, PagesAreNumberedFromTwoPagesOn)
{
    EXPECT_TRUE(Chunker{}.chunk({}).isEmpty());
    EXPECT_TRUE(Chunker{}.chunk({QStringLiteral(" \n\n "), QString()}).isEmpty());

    const QList<PondChunk> single = Chunker{}.chunk({QStringLiteral("Alpha")});
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0], (PondChunk{0, std::nullopt, QStringLiteral("Alpha"), 1, std::nullopt}));

    const QString a = characters(8, u'A');
    const QString b = characters(8, u'B');
    const QString c = characters(8, u'C');
    const QList<PondChunk> apart = Chunker{2, false}.chunk({a, QString(), b});
    ASSERT_EQ(apart.size(), 2);
    EXPECT_EQ(apart[0], (PondChunk{0, 1, a, 2, std::nullopt}));
    EXPECT_EQ(apart[1], (PondChunk{1, 3, b, 2, std::nullopt}));

    // With overlap the repeated piece comes from page 1, but the passage starts on page 2, its first new piece.
    const QList<PondChunk> carried = Chunker{2, true}.chunk({a + QStringLiteral("\n\n") + b, c});
    ASSERT_EQ(carried.size(), 2);
    EXPECT_EQ(carried[0], (PondChunk{0, 1, a + QStringLiteral("\n\n") + b, 4, std::nullopt}));
    EXPECT_EQ(carried[1], (PondChunk{1, 2, b + QStringLiteral("\n\n") + c, 4, std::nullopt}));
}

// True when `next` opens with the whole of `passage`, as a repeated piece would.
bool opensWith(const PondChunk &next, const PondChunk &passage)
{
    return next.text.startsWith(passage.text + QStringLiteral("\n\n"));
}

TEST(Chunker, APassageIsNeverRepeatedWholeButItsLastPieceOpensTheNext)
{
    const QString big = characters(1700, u'B'); // one piece over the target of 400
    const QString small = characters(40, u's');
    struct Case {
        const char *what;
        QStringList paragraphs;
        QList<QStringList> passages;
    };
    const Case cases[] = {
        {"a lone first piece over the target takes the next in", {big, small}, {{big, small}}},
        {"a short heading before a piece over the target", {small, big, big}, {{small, big}, {big, big}}},
        {"pieces that fit, then one over the target", {small, small, big, small}, {{small, small}, {small, big}, {big, small}}},
        {"one piece", {big}, {{big}}},
    };
    for (const Case &c : cases) {
        const QList<PondChunk> passages = Chunker{400, true}.chunk({c.paragraphs.join(QStringLiteral("\n\n"))});
        ASSERT_EQ(passages.size(), c.passages.size()) << c.what;
        for (int i = 0; i < passages.size(); ++i) {
            EXPECT_EQ(passages[i].text, c.passages[i].join(QStringLiteral("\n\n"))) << c.what << " " << i;
            EXPECT_EQ(passages[i].ord, i) << c.what;
        }
    }
}

// Answers no recognition: the pages read here are HTML.
class NoRecognizer : public TextRecognizer {
public:
    QString recognize(const QImage &) const override { return QString(); }
};

TEST(Chunker, RealPagesHoldNoPassageTwice)
{
    const QDir library(QStringLiteral("/usr/share/doc/python3.11/html/library"));
    const QStringList pages = library.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    if (pages.isEmpty())
        GTEST_SKIP() << "python3-doc is not installed";
    const LocalParser parser(std::make_shared<NoRecognizer>());
    int neighbours = 0;
    int carried = 0;
    // Every eighth page of the library reference: long tables and signatures open many of them.
    for (qsizetype index = 0; index < pages.size(); index += 8) {
        const QString path = library.filePath(pages[index]);
        const QList<PondChunk> passages = Chunker{}.chunk(parser.parseNow(QUrl::fromLocalFile(path)).pages);
        for (qsizetype i = 1; i < passages.size(); ++i) {
            ++neighbours;
            EXPECT_FALSE(opensWith(passages[i], passages[i - 1])) << pages[index].toStdString() << " " << i;
            // Overlap: the next passage opens with the previous one's closing stretch.
            const QString &previous = passages[i - 1].text;
            const qsizetype from = previous.lastIndexOf(passages[i].text.left(40));
            carried += from > 0 && passages[i].text.startsWith(QStringView(previous).sliced(from)) ? 1 : 0;
        }
    }
    ASSERT_GT(neighbours, 100);
    // The overlap stays: nearly every passage opens with the last piece of the one before.
    EXPECT_GT(carried, neighbours * 9 / 10);
}

} // namespace
