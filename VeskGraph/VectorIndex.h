#pragma once

// The in-memory nearest-neighbour index over one pond's passage embeddings: every row is compared
// with the query by dot product. A plain value; its owner guards it with a lock.

#include <QtGlobal>

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

struct VectorIndex {
    std::vector<qint64> ids; // passage ids, one per row
    std::vector<float> matrix; // all rows one after the other, `dimension` floats each
    int dimension = 0;        // 0 while the index holds no row

    // At most k pairs (passage id, score), best first: descending score, equal scores by ascending
    // passage id (which is the row order of an index read from the database). Empty when the
    // index is empty or the query's length is not the dimension. Large indexes are scanned by
    // several threads; the result is the same.
    std::vector<std::pair<qint64, float>> search(const std::vector<float> &query, int k) const;
    // The same search on the calling thread alone.
    std::vector<std::pair<qint64, float>> searchOnOneThread(const std::vector<float> &query, int k) const;

    // Adds the row of `id`, or replaces it when the index holds one. An empty index takes the
    // vector's length as its dimension. False, changing nothing, when the vector is empty or its
    // length is not the dimension.
    bool put(qint64 id, const std::vector<float> &vector);
    // The same for a row of `count` floats.
    bool put(qint64 id, const float *values, std::size_t count);
    // Takes room for `rows` rows of `width` floats at once, so that rows appended up to that
    // number never move the matrix.
    void reserveRows(std::size_t rows, std::size_t width);
    // Removes the rows of these ids (ids it does not hold are ignored); the last rows move into
    // the gaps. The index forgets its dimension when its last row goes.
    void remove(const std::vector<qint64> &removed);

    // The fewest rows worth a thread of their own: a search splits its scan into one slice per
    // this many rows, up to one per core. At 384 dimensions a slice is 12 MB; measured on 8
    // cores, 32,000 rows take half the time on three threads that they take on one, while
    // below 16,000 rows starting the threads costs about what they save.
    static constexpr std::size_t parallelRows = 8192;

private:
    // Row of each id, built when a change first needs it.
    std::unordered_map<qint64, std::size_t> m_rows;
    void indexRows();
};
