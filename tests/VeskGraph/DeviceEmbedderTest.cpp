/*
 * Checks the properties that vectors from DeviceEmbedder must have to be compared with one
 * another: unit length or zero, a fixed input limit, the same result in other instances and
 * processes, and closeness that follows shared words and meaning. The tests call embed() for a
 * batch through Async::syncWait, or embedOne() directly for a single text. Similarity is measured
 * with the dot product, which equals the cosine for vectors of unit length.
 */
#include "VeskGraph/DeviceEmbedder.h"

#include "Base/Async.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sums in double, so rounding over hundreds of float components stays well below the 1e-5
// tolerance used on the result.
double length(const std::vector<float> &v)
{
    double sum = 0;
    for (float x : v)
        sum += double(x) * x;
    return std::sqrt(sum);
}

// Runs over the length of the first vector, so the second must be at least as long.
double dot(const std::vector<float> &a, const std::vector<float> &b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += double(a[i]) * b[i];
    return sum;
}

TEST(DeviceEmbedder, VectorsAreUnitLengthOrZero)
{
    auto embedder = DeviceEmbedder::create();
    ASSERT_TRUE(embedder);
    // WordNet is installed here: the model with meanings.
    EXPECT_EQ(embedder->identifier(), "device-hashed-senses-384-v2");
    EXPECT_NE(DeviceEmbedder::modelIdentifier(false), DeviceEmbedder::modelIdentifier(true));

    // Texts without words, here an empty one and bare punctuation, still get a zero vector, so
    // results keep the positions of their inputs.
    auto vectors = Async::syncWait(embedder->embed({"The lease ends in March.", "", " ... ", "Ünïcödé wörds"}));
    ASSERT_EQ(vectors.size(), 4u);
    EXPECT_NEAR(length(vectors[0]), 1.0, 1e-5);
    EXPECT_EQ(vectors[1], std::vector<float>(TokenEmbedding::dimension, 0.0f));
    EXPECT_EQ(vectors[2], std::vector<float>(TokenEmbedding::dimension, 0.0f));
    EXPECT_NEAR(length(vectors[3]), 1.0, 1e-5);
    EXPECT_TRUE(Async::syncWait(embedder->embed({})).empty());
}

TEST(DeviceEmbedder, OnlyTheFirst2000CharactersCount)
{
    // Exactly 2000 characters but 3,715 code units: 285 spaces and 1,715 accented letters of two
    // units each. The last one is a letter (1999 % 7 is 4), so the z's added below would lengthen
    // the final word if they counted.
    QString head;
    for (int i = 0; i < 2000; ++i)
        head += (i % 7 == 6) ? QStringLiteral(" ") : QStringLiteral("e\u0301"); // two code units, one character
    QString longer = head;
    for (int i = 0; i < 500; ++i)
        longer += QStringLiteral("z");
    auto embedder = DeviceEmbedder::create();
    EXPECT_EQ(embedder->embedOne(longer), embedder->embedOne(head));
    // Rules out an embedder that passes the check above by returning one vector for everything.
    EXPECT_NE(embedder->embedOne("alpha beta"), embedder->embedOne("alpha gamma"));
}

TEST(DeviceEmbedder, SharedWordsScoreHigherAndInstancesAgree)
{
    auto a = DeviceEmbedder::create();
    auto b = DeviceEmbedder::create();
    const auto query = a->embedOne("termination of the lease agreement");
    EXPECT_EQ(query, b->embedOne("termination of the lease agreement"));
    const double related = dot(query, a->embedOne("The lease agreement allows early termination."));
    const double unrelated = dot(query, a->embedOne("Bananas grow in warm climates."));
    EXPECT_GT(related, unrelated);
}

TEST(DeviceEmbedder, VectorsDoNotDependOnTheProcess)
{
    // Stored vectors are compared with query vectors made in later runs: a fixed text must give
    // the same vector in every process (no seeded hashing, no locale).
    const auto v = DeviceEmbedder::create()->embedOne("Invoice 42 is due on 5 March");
    // Weights each component by its position, counted from 1, so components that swap places
    // change the number, which a plain sum would miss.
    double signature = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        signature += double(v[i]) * double(i + 1);
    EXPECT_NEAR(signature, -121.870992, 1e-3);
}

// Shared words alone cannot decide these: "buy a ticket" and "lose a ticket" have the same two
// words in common with "purchase a ticket".
TEST(DeviceEmbedder, WordsOfOneMeaningLieCloserThanUnrelatedOnes)
{
    // Each row: a text, one that says the same in other words, and one about something else.
    const struct {
        const char *text, *sameMeaning, *unrelated;
    } rows[] = {
        {"duplicate the directory", "copy the folder", "bake the bread"},
        {"the car would not start", "the automobile failed to begin", "the lemon was not ripe"},
        {"she ran home", "she runs to her house", "she paints walls"},
        {"purchase a ticket", "buy a ticket", "lose a ticket"},
        {"children playing", "a child plays", "engines rusting"},
    };
    auto embedder = DeviceEmbedder::create();
    for (const auto &row : rows) {
        const auto text = embedder->embedOne(row.text);
        // The margin of 0.05 keeps a near tie from passing as a difference in meaning.
        EXPECT_GT(dot(text, embedder->embedOne(row.sameMeaning)), dot(text, embedder->embedOne(row.unrelated)) + 0.05)
            << row.text;
    }
}

} // namespace
