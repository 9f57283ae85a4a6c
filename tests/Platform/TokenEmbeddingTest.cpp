#include "Platform/TokenEmbedding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<std::vector<double>> vectors(const QString &text)
{
    std::vector<std::vector<double>> out;
    TokenEmbedding().forEachTokenVector(text, [&](const std::vector<double> &v) { out.push_back(v); });
    return out;
}

double cosine(const std::vector<double> &a, const std::vector<double> &b)
{
    double dot = 0, na = 0, nb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    return dot / std::sqrt(na * nb);
}

TEST(TokenEmbedding, TokensAreWordsAndNumbersOnly)
{
    EXPECT_EQ(vectors("Hello, world! 2024 — ok?").size(), 4u);
    EXPECT_TRUE(vectors("  ,.;— ").empty());
    EXPECT_TRUE(vectors("").empty());
    for (const auto &v : vectors("Straße"))
        EXPECT_EQ(v.size(), std::size_t(TokenEmbedding::dimension));
}

TEST(TokenEmbedding, SameWordSameVectorWhateverTheCase)
{
    const auto a = vectors("Contract");
    const auto b = vectors("CONTRACT");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0], b[0]);
    // Word pieces bring related words closer than unrelated ones.
    EXPECT_GT(cosine(vectors("contract")[0], vectors("contracts")[0]), cosine(vectors("contract")[0], vectors("banana")[0]));
}

} // namespace
