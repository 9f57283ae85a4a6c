/*
 * Checks the ranking that VectorIndex::search returns, then the vector arithmetic under it. The
 * indexes are built by filling the fields directly: matrix holds the rows end to end, dimension
 * floats for each entry of ids, so both must grow together. Expected results are either written
 * out by hand or come from referenceOrder, which sorts every row. That reference scores with
 * VectorMath::dot, so an error in dot would not show there; the last test checks dot against its
 * own sum.
 */
#include "VeskGraph/VectorIndex.h"
#include "VeskGraph/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

// An index of one-dimensional rows, so that each row's score against the query (1) is its value.
VectorIndex scalarIndex(const std::vector<float> &values)
{
    VectorIndex index;
    index.dimension = 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Ids start at 100 so that an id cannot pass for a row position: row 3 has id 103.
        index.ids.push_back(qint64(100 + i));
        index.matrix.push_back(values[i]);
    }
    return index;
}

std::vector<qint64> idsOf(const std::vector<std::pair<qint64, float>> &result)
{
    std::vector<qint64> ids;
    for (const auto &[id, score] : result)
        ids.push_back(id);
    return ids;
}

// The order the search promises, by a full stable sort.
std::vector<qint64> referenceOrder(const VectorIndex &index, const std::vector<float> &query, int k)
{
    const std::size_t rows = index.ids.size();
    std::vector<float> scores(rows);
    for (std::size_t i = 0; i < rows; ++i)
        scores[i] = VectorMath::dot(index.matrix.data() + i * index.dimension, query.data(), std::size_t(index.dimension));
    std::vector<std::size_t> positions(rows);
    std::iota(positions.begin(), positions.end(), 0);
    // The strict > leaves equal scores equivalent, and the stable sort then keeps them in row
    // order.
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    positions.resize(std::min<std::size_t>(rows, std::size_t(k)));
    std::vector<qint64> ids;
    for (std::size_t p : positions)
        ids.push_back(index.ids[p]);
    return ids;
}

} // namespace

TEST(VectorIndexTest, TiesKeepRowOrderForEveryK)
{
    const VectorIndex index = scalarIndex({1, 2, 2, 0.5f, 2, -1, 0, 2});
    // The 2s in rows 1, 2, 4 and 7 lead in row order, then 1 (row 0), 0.5 (row 3), 0 (row 6) and
    // -1 (row 5).
    const std::vector<qint64> full = {101, 102, 104, 107, 100, 103, 106, 105};
    for (int k = 0; k <= 10; ++k) {
        const auto result = index.search({1}, k);
        const std::vector<qint64> expected(full.begin(), full.begin() + std::min<std::size_t>(full.size(), std::size_t(k)));
        EXPECT_EQ(idsOf(result), expected) << "k = " << k;
    }
    const auto all = index.search({1}, 50);
    EXPECT_EQ(all.front().second, 2.f);
    EXPECT_EQ(all.back(), (std::pair<qint64, float>(105, -1.f))); // a negative score is still returned, last
}

TEST(VectorIndexTest, MatchesAFullStableSortOnManyTies)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(-3, 3);
    VectorIndex index;
    index.dimension = 20;
    for (int row = 0; row < 500; ++row) {
        index.ids.push_back(row * 3);
        // Few distinct rows, so many scores tie exactly.
        for (int j = 0; j < index.dimension; ++j)
            index.matrix.push_back(float(level(random)) * (j == row % 4 ? 1.f : 0.f) + (j == 19 ? 0.25f : 0.f));
    }
    std::vector<float> query(20);
    // Quarters times small whole numbers or 0.25 are exact in float, so rows meant to tie do so
    // without rounding differences.
    for (float &q : query)
        q = float(level(random)) / 4;
    // The sizes fall below, at and beyond the 500 rows; 800 must give all 500.
    for (int k : {1, 2, 7, 50, 499, 500, 800})
        EXPECT_EQ(idsOf(index.search(query, k)), referenceOrder(index, query, k)) << "k = " << k;
}

TEST(VectorIndexTest, NothingToCompare)
{
    const VectorIndex two = [] {
        VectorIndex index;
        index.dimension = 2;
        index.ids = {1, 2};
        index.matrix = {1, 0, 0, 1};
        return index;
    }();
    EXPECT_TRUE(two.search({1, 0}, 0).empty());
    EXPECT_TRUE(two.search({1, 0, 0}, 5).empty());
    EXPECT_TRUE(two.search({}, 5).empty());
    EXPECT_TRUE(VectorIndex().search({}, 5).empty());
    EXPECT_TRUE(VectorIndex().search({1}, 5).empty());
    // The rows are unit vectors, so each score is one query component, and k = 5 yields just the
    // two rows.
    EXPECT_EQ(two.search({0.6f, 0.8f}, 5), (std::vector<std::pair<qint64, float>>{{2, 0.8f}, {1, 0.6f}}));
}

TEST(VectorIndexTest, ScoresThatAreNotNumbersComeLast)
{
    // NaN compares false with everything, so ordering by > alone would give a sort no consistent
    // order.
    const VectorIndex index = scalarIndex({NAN, 1, NAN, 3});
    EXPECT_EQ(idsOf(index.search({1}, 4)), (std::vector<qint64>{103, 101, 100, 102}));
    // A short result must not spend a place on NaN while a number is left.
    EXPECT_EQ(idsOf(index.search({1}, 2)), (std::vector<qint64>{103, 101}));
}

TEST(VectorMathTest, Normalise)
{
    // {3, 4} has length 5, hence {0.6, 0.8}; a zero vector must stay zero rather than become NaN
    // through division by its length.
    const std::vector<std::pair<std::vector<float>, std::vector<float>>> cases = {
        {{3, 4}, {0.6f, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{}, {}},
        {{-2}, {-1}},
    };
    for (const auto &[input, expected] : cases) {
        const auto result = VectorMath::normalise(input);
        ASSERT_EQ(result.size(), expected.size());
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_NEAR(result[i], expected[i], 1e-6);
    }
}

TEST(VectorMathTest, AddAndDot)
{
    std::vector<double> accumulator = {1, 2, 3};
    VectorMath::add(accumulator, {0.5, -2, 10});
    EXPECT_EQ(accumulator, (std::vector<double>{1.5, 0, 13}));

    // Every length, so the unrolled body and both tails are covered.
    for (std::size_t n = 0; n <= 40; ++n) {
        std::vector<float> a(n), b(n);
        // Summed in double as the more exact reference; the tolerance below absorbs float
        // rounding.
        double expected = 0;
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = float(i) * 0.5f - 3;
            b[i] = float(n - i) * 0.25f;
            expected += double(a[i]) * double(b[i]);
        }
        EXPECT_NEAR(VectorMath::dot(a.data(), b.data(), n), expected, 1e-3) << "n = " << n;
    }
}
