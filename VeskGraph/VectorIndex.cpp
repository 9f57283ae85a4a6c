#include "VeskGraph/VectorIndex.h"

#include "VeskGraph/VectorMath.h"

#include <algorithm>
#include <cmath>

std::vector<std::pair<qint64, float>> VectorIndex::search(const std::vector<float> &query, int k) const
{
    if (dimension <= 0 || query.size() != std::size_t(dimension) || ids.empty() || k <= 0)
        return {};
    const std::size_t rows = ids.size();
    const std::size_t width = std::size_t(dimension);

    std::vector<float> scores(rows);
    const float *row = matrix.data();
    for (std::size_t i = 0; i < rows; ++i, row += width)
        scores[i] = VectorMath::dot(row, query.data(), width);

    // Row a ranks before row b when its score is higher, or equal and a comes first. A score that
    // is not a number ranks after every other, so the order stays total.
    const auto better = [&scores](std::size_t a, std::size_t b) {
        const float sa = scores[a], sb = scores[b];
        const bool nanA = std::isnan(sa), nanB = std::isnan(sb);
        if (nanA != nanB)
            return nanB;
        if (!nanA && sa != sb)
            return sa > sb;
        return a < b;
    };

    // The k best rows, kept in a heap whose top is the worst of them; a later row replaces it only
    // when it ranks before it, which for a later row means a strictly higher score.
    const std::size_t keep = std::min(rows, std::size_t(k));
    std::vector<std::size_t> best;
    best.reserve(keep);
    for (std::size_t i = 0; i < rows; ++i) {
        if (best.size() < keep) {
            best.push_back(i);
            std::push_heap(best.begin(), best.end(), better);
        } else if (better(i, best.front())) {
            std::pop_heap(best.begin(), best.end(), better);
            best.back() = i;
            std::push_heap(best.begin(), best.end(), better);
        }
    }
    std::sort(best.begin(), best.end(), better);

    std::vector<std::pair<qint64, float>> result;
    result.reserve(best.size());
    for (std::size_t position : best)
        result.emplace_back(ids[position], scores[position]);
    return result;
}
