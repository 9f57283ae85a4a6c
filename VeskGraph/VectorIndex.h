#pragma once

// The in-memory nearest-neighbour index over one pond's passage embeddings: every row is compared
// with the query by dot product. A plain value; its owner guards it with a lock.

#include <QtGlobal>

#include <utility>
#include <vector>

struct VectorIndex {
    std::vector<qint64> ids; // passage ids, one per row
    std::vector<float> matrix; // all rows one after the other, `dimension` floats each
    int dimension = 0;        // 0 while the index holds no row

    // At most k pairs (passage id, score), best first: descending score, rows with equal scores in
    // index order. Empty when the index is empty or the query's length is not the dimension.
    std::vector<std::pair<qint64, float>> search(const std::vector<float> &query, int k) const;
};
