#include "VeskGraph/VectorIndex.h"

#include "VeskGraph/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#include <sys/mman.h>

namespace {

using Hit = std::pair<qint64, float>;

// Hit a ranks before hit b when its score is higher, or equal and its id smaller. A score that is
// not a number ranks after every other, so the order stays total.
bool better(const Hit &a, const Hit &b)
{
    const bool nanA = std::isnan(a.second), nanB = std::isnan(b.second);
    if (nanA != nanB)
        return nanB;
    if (!nanA && a.second != b.second)
        return a.second > b.second;
    return a.first < b.first;
}

// The k best of rows [begin, end), best first.
std::vector<Hit> scan(const VectorIndex &index, const float *query, std::size_t begin, std::size_t end, std::size_t k)
{
    const std::size_t width = std::size_t(index.dimension);
    std::vector<Hit> best;
    best.reserve(k + 1);
    if (k == 0)
        return best;
    const float *row = index.matrix.data() + begin * width;
    for (std::size_t i = begin; i < end; ++i, row += width) {
        const Hit hit(index.ids[i], VectorMath::dot(row, query, width));
        // Keep a heap whose top is the worst of the best; a row replaces it only when it ranks
        // before it.
        if (best.size() < k) {
            best.push_back(hit);
            std::push_heap(best.begin(), best.end(), better);
        } else if (better(hit, best.front())) {
            std::pop_heap(best.begin(), best.end(), better);
            best.back() = hit;
            std::push_heap(best.begin(), best.end(), better);
        }
    }
    std::sort(best.begin(), best.end(), better);
    return best;
}

} // namespace

std::vector<std::pair<qint64, float>> VectorIndex::searchOnOneThread(const std::vector<float> &query, int k) const
{
    if (dimension <= 0 || query.size() != std::size_t(dimension) || ids.empty() || k <= 0)
        return {};
    return scan(*this, query.data(), 0, ids.size(), std::min(ids.size(), std::size_t(k)));
}

std::vector<std::pair<qint64, float>> VectorIndex::search(const std::vector<float> &query, int k) const
{
    if (dimension <= 0 || query.size() != std::size_t(dimension) || ids.empty() || k <= 0)
        return {};
    const std::size_t rows = ids.size();
    const std::size_t keep = std::min(rows, std::size_t(k));
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min(cores, rows / parallelRows);
    if (parts < 2)
        return scan(*this, query.data(), 0, rows, keep);

    // Each thread finds the best of its slice; the best of all lie among theirs.
    std::vector<std::vector<Hit>> found(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    const std::size_t slice = (rows + parts - 1) / parts;
    for (std::size_t p = 1; p < parts; ++p) {
        const std::size_t begin = std::min(rows, p * slice), end = std::min(rows, begin + slice);
        threads.emplace_back([&, p, begin, end] { found[p] = scan(*this, query.data(), begin, end, keep); });
    }
    found[0] = scan(*this, query.data(), 0, std::min(rows, slice), keep);
    for (std::thread &thread : threads)
        thread.join();

    std::vector<Hit> merged;
    merged.reserve(parts * keep);
    for (const std::vector<Hit> &part : found)
        merged.insert(merged.end(), part.begin(), part.end());
    std::partial_sort(merged.begin(), merged.begin() + std::ptrdiff_t(std::min(keep, merged.size())), merged.end(), better);
    merged.resize(std::min(keep, merged.size()));
    return merged;
}

void VectorIndex::reserveRows(std::size_t rows, std::size_t width)
{
    ids.reserve(rows);
    matrix.reserve(rows * width);
    // Filling a large matrix is mostly the kernel handing out fresh pages, one fault per page:
    // on huge pages it takes 512 times fewer faults, which on a large pond is most of the
    // opening's time. The advice covers the whole huge pages inside the matrix; where the kernel
    // has none to give, ordinary pages serve as before.
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(matrix.data());
    const std::uintptr_t end = begin + matrix.capacity() * sizeof(float);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = end & ~(hugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

void VectorIndex::indexRows()
{
    if (m_rows.size() == ids.size())
        return;
    m_rows.clear();
    m_rows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        m_rows.emplace(ids[i], i);
}

bool VectorIndex::put(qint64 id, const std::vector<float> &vector)
{
    return put(id, vector.data(), vector.size());
}

bool VectorIndex::put(qint64 id, const float *values, std::size_t count)
{
    if (count == 0)
        return false;
    if (ids.empty())
        dimension = int(count);
    if (count != std::size_t(dimension))
        return false;
    indexRows();
    const auto found = m_rows.find(id);
    if (found != m_rows.end()) {
        std::copy(values, values + count, matrix.begin() + std::ptrdiff_t(found->second * count));
        return true;
    }
    m_rows.emplace(id, ids.size());
    ids.push_back(id);
    matrix.insert(matrix.end(), values, values + count);
    return true;
}

void VectorIndex::remove(const std::vector<qint64> &removed)
{
    if (removed.empty() || ids.empty())
        return;
    indexRows();
    const std::size_t width = std::size_t(dimension);
    for (qint64 id : removed) {
        const auto found = m_rows.find(id);
        if (found == m_rows.end())
            continue;
        const std::size_t row = found->second, last = ids.size() - 1;
        m_rows.erase(found);
        if (row != last) {
            ids[row] = ids[last];
            std::memcpy(matrix.data() + row * width, matrix.data() + last * width, width * sizeof(float));
            m_rows[ids[row]] = row;
        }
        ids.pop_back();
        matrix.resize(last * width);
    }
    if (ids.empty()) {
        dimension = 0;
        matrix.clear();
        m_rows.clear();
    }
}
