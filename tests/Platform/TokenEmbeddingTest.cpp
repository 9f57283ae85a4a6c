#include "Platform/TokenEmbedding.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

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

// The sum of a text's token shares, the way the embedder adds them up.
std::vector<double> sharesSum(const TokenEmbedding &model, const QString &text,
                              const std::function<TokenShare(QStringView, const std::vector<double> &)> &make)
{
    std::vector<double> sum(TokenEmbedding::dimension, 0.0);
    model.forEachTokenShare(text, make, [&](const TokenShare &share) { share.addTo(sum); });
    return sum;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A token's vector is its case-folded word and the word's trigrams (between '<' and '>'), each
// hashed from its UTF-8 bytes, the trigrams weighing one over the root of their number: worked
// out here from that rule, it is the model's vector bit for bit, whatever the word's letters.
TEST(TokenEmbedding, ATokensVectorIsItsWordAndTrigramsHashed)
{
    const QStringList words{QStringLiteral("a"),     QStringLiteral("Otter"),  QStringLiteral("HTTPServer"),
                            QStringLiteral("x86_64"), QStringLiteral("don't"),  QStringLiteral("3.14"),
                            QStringLiteral("Straße"), QStringLiteral("naïve"),  QStringLiteral("ÉCOLE"),
                            QStringLiteral("Ω")};
    for (const QString &word : words) {
        const QString folded = word.normalized(QString::NormalizationForm_C).toCaseFolded();
        std::vector<double> expected(TokenEmbedding::dimension, 0.0);
        TokenEmbedding::addFeature(expected, (QStringLiteral("w:") + folded).toUtf8().toStdString(), 1.0);
        const QString padded = QLatin1Char('<') + folded + QLatin1Char('>');
        const qsizetype trigrams = padded.size() - 2;
        for (qsizetype i = 0; i < trigrams; ++i)
            TokenEmbedding::addFeature(expected, (QStringLiteral("t:") + padded.mid(i, 3)).toUtf8().toStdString(),
                                       1.0 / std::sqrt(double(trigrams)));
        const auto tokens = vectors(word);
        ASSERT_EQ(tokens.size(), 1u) << word.toStdString();
        EXPECT_TRUE(sameBits(tokens[0], expected)) << word.toStdString();
    }
}

TEST(TokenEmbedding, CachedSharesAddUpBitForBitLikeTheDenseVectors)
{
    const QString text = QStringLiteral("The otter, the OTTER and the otters: 42 otters swam; Straße, STRASSE, 3.14 otter.");
    // A share with a weight and an extra part that both depend on the token.
    const auto make = [](QStringView token, const std::vector<double> &spelling) {
        const double weight = token.size() < 4 ? 0.05 : 1.0;
        std::vector<double> extra(TokenEmbedding::dimension, 0.0);
        TokenEmbedding::addFeature(extra, token.toString().toLower().toStdString(), 0.7 / double(token.size()));
        return TokenShare::fromDense(weight, spelling, extra);
    };
    std::vector<double> dense(TokenEmbedding::dimension, 0.0);
    TokenEmbedding().forEachToken(text, [&](QStringView token, const std::vector<double> &spelling) {
        const TokenShare share = make(token, spelling);
        std::vector<double> extra(TokenEmbedding::dimension, 0.0);
        TokenEmbedding::addFeature(extra, token.toString().toLower().toStdString(), 0.7 / double(token.size()));
        for (std::size_t i = 0; i < dense.size(); ++i)
            dense[i] += share.weight * spelling[i];
        for (std::size_t i = 0; i < dense.size(); ++i)
            dense[i] += extra[i];
    });

    const TokenEmbedding model;
    EXPECT_TRUE(sameBits(sharesSum(model, text, make), dense)); // cold cache
    EXPECT_TRUE(sameBits(sharesSum(model, text, make), dense)); // every token from the cache
}

TEST(TokenEmbedding, EachTokenTextIsWorkedOutOnceAndServesEveryThread)
{
    const TokenEmbedding model;
    std::atomic<int> made = 0;
    const auto make = [&made](QStringView, const std::vector<double> &spelling) {
        ++made;
        return TokenShare::fromDense(1.0, spelling, {});
    };
    const QString text = QStringLiteral("river heron river Heron river otter");
    const std::vector<double> expected = sharesSum(model, text, make);
    EXPECT_EQ(made.load(), 4); // "river", "heron", "Heron", "otter"

    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                if (!sameBits(sharesSum(model, text, make), expected))
                    ++wrong;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(made.load(), 4);
}

// More words than the cache holds, with one word in every text: the word in use stays and is
// never worked out again (each thread's own cache empties far more often than that), while a
// word met once at the start is forgotten and worked out anew, with the same share.
TEST(TokenEmbedding, AFullCacheForgetsWordsNotUsedLately)
{
    const TokenEmbedding model;
    std::map<QString, int> made;
    std::mutex madeLock;
    const auto make = [&](QStringView token, const std::vector<double> &spelling) {
        std::lock_guard lock(madeLock);
        ++made[token.toString()];
        return TokenShare::fromDense(1.0, spelling, {});
    };
    // On a thread of its own, whose own cache goes with it.
    std::vector<double> first;
    std::thread([&] { first = sharesSum(model, QStringLiteral("heron onceword"), make); }).join();
    const auto word = [](std::size_t n) { return QStringLiteral("w%1x").arg(n); };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t n = t; n < 3 * TokenEmbedding::cachedTokens; n += 4)
                sharesSum(model, QStringLiteral("heron ") + word(n), make);
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(made[QStringLiteral("heron")], 1);
    EXPECT_TRUE(sameBits(sharesSum(model, QStringLiteral("heron onceword"), make), first));
    EXPECT_EQ(made[QStringLiteral("onceword")], 2);
    EXPECT_EQ(made[word(5)], 1);
}

} // namespace
