#include "VeskGraph/PondStore.h"
#include "tests/support/PeakMemory.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>

// Opening a pond of many stored vectors, against reading its rows. A pond of `state.range(0)`
// passages with 384-dimension vectors is written once per size; then each run opens it
// read-only, as the companion host does (the vector index is read whole), and, in the same run,
// steps through the same rows with the same statement, touching every blob ("read_s"). Reported:
// "open_s", "open/read" (the goal is at most 1.5), "peak_mb" (the resident memory the opening
// took at its peak) beside "matrix_mb" (the vectors themselves) and their ratio "peak/matrix";
// the reload benchmark gives the same for `reloadVectors` on an open store, which holds the old
// index while it reads the new one. "BM_ReadRowsByCopies" reads the same rows the way the store
// read them before they were decoded in place (each blob copied into an array, decoded into a
// vector, appended to a matrix grown without reserve), as a reference for the figures above.
namespace {

constexpr int openDimension = 384;
constexpr int openPassagesPerDocument = 100;

struct OpenPond {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("open.vesk"));
};

// The pond of the last size asked for; a different size replaces it.
const OpenPond &openPondOf(int passages)
{
    static std::unique_ptr<OpenPond> pond;
    static int size = 0;
    if (pond && size == passages)
        return *pond;
    pond.reset();
    pond = std::make_unique<OpenPond>();
    size = passages;
    auto store = PondStore::open(pond->path);
    std::uint32_t random = 12345;
    std::vector<float> vector(openDimension);
    store->db->write([&](Db::Connection &c) {
        Db::Statement document = c.prepare(
            "INSERT INTO documents(path, folder, title, content_hash, size, modified_at, ingested_at) "
            "VALUES (?, '/bench', 'Document', 'hash', 1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
        Db::Statement chunk =
            c.prepare("INSERT INTO chunks(document_id, ord, text, token_count, embedding) VALUES (?, ?, 'x', 1, ?)");
        qint64 documentId = 0;
        for (int p = 0; p < passages; ++p) {
            if (p % openPassagesPerDocument == 0) {
                document.bindAll(QStringLiteral("/bench/%1.pdf").arg(p));
                document.run();
                documentId = c.lastInsertRowId();
            }
            for (float &x : vector) {
                random = random * 1664525u + 1013904223u;
                x = float(random >> 8) / float(1 << 24) - 0.5f;
            }
            chunk.bindAll(documentId, p % openPassagesPerDocument, PondStore::encodeEmbedding(vector));
            chunk.run();
        }
    });
    return *pond; // closing the store has put everything into the file
}

// Steps through the rows the index is read from, touching every blob's bytes once.
double readRowsSeconds(const QString &path)
{
    Db::Database::Options options;
    options.readOnly = true;
    auto db = Db::Database::open(path, options);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t sum = db->read([](Db::Connection &c) {
        sqlite3_stmt *rows = nullptr;
        sqlite3_prepare_v2(c.handle(), "SELECT id, embedding FROM chunks WHERE embedding IS NOT NULL ORDER BY id", -1,
                           &rows, nullptr);
        std::uint64_t total = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const auto *blob = static_cast<const std::uint8_t *>(sqlite3_column_blob(rows, 1));
            const int size = sqlite3_column_bytes(rows, 1);
            total += std::uint64_t(sqlite3_column_int64(rows, 0));
            for (int i = 0; i < size; i += 64)
                total += blob[i];
        }
        sqlite3_finalize(rows);
        return total;
    });
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double matrixMegabytes(int passages) { return double(passages) * openDimension * sizeof(float) / 1e6; }

void BM_OpenPond(benchmark::State &state)
{
    const int passages = int(state.range(0));
    const QString path = openPondOf(passages).path;
    double open = 0, read = 0, peak = 0;
    int vectors = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<PondStore> store;
        const qint64 grown = PeakMemory::peakGrowth([&] { store = PondStore::openReadOnly(path); });
        open += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, double(grown) / 1e6);
        vectors = store->vectorCount();
        state.PauseTiming();
        store.reset();
        read += readRowsSeconds(path);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["open_s"] = open / runs;
    state.counters["read_s"] = read / runs;
    state.counters["open/read"] = open / read;
    state.counters["peak_mb"] = peak;
    state.counters["matrix_mb"] = matrixMegabytes(passages);
    state.counters["peak/matrix"] = peak / matrixMegabytes(passages);
    state.counters["vectors"] = vectors;
}
BENCHMARK(BM_OpenPond)->Arg(100'000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The former reading of the index, kept as the reference the opening is measured against.
VectorIndex readByCopies(Db::Database &db)
{
    return db.read([](Db::Connection &c) {
        VectorIndex index;
        Db::Statement rows = c.prepare("SELECT id, embedding FROM chunks WHERE embedding IS NOT NULL ORDER BY id");
        while (rows.step()) {
            const std::vector<float> vector = PondStore::decodeEmbedding(rows.value<QByteArray>(1));
            if (vector.empty())
                continue;
            if (index.dimension == 0)
                index.dimension = int(vector.size());
            if (vector.size() != std::size_t(index.dimension))
                continue;
            index.ids.push_back(rows.value<qint64>(0));
            index.matrix.insert(index.matrix.end(), vector.begin(), vector.end());
        }
        return index;
    });
}

void BM_ReadRowsByCopies(benchmark::State &state)
{
    const int passages = int(state.range(0));
    const QString path = openPondOf(passages).path;
    Db::Database::Options options;
    options.readOnly = true;
    double peak = 0, took = 0, read = 0;
    for (auto _ : state) {
        auto db = Db::Database::open(path, options);
        const auto start = std::chrono::steady_clock::now();
        VectorIndex index;
        const qint64 grown = PeakMemory::peakGrowth([&] { index = readByCopies(*db); });
        took += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, double(grown) / 1e6);
        state.PauseTiming();
        index = VectorIndex();
        read += readRowsSeconds(path);
        state.ResumeTiming();
    }
    state.counters["open_s"] = took / double(state.iterations());
    state.counters["open/read"] = took / read;
    state.counters["peak_mb"] = peak;
    state.counters["peak/matrix"] = peak / matrixMegabytes(passages);
}
BENCHMARK(BM_ReadRowsByCopies)->Arg(100'000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReloadVectors(benchmark::State &state)
{
    const int passages = int(state.range(0));
    auto store = PondStore::openReadOnly(openPondOf(passages).path);
    double peak = 0;
    for (auto _ : state) {
        const qint64 grown = PeakMemory::peakGrowth([&] { store->reloadVectors(); });
        peak = std::max(peak, double(grown) / 1e6);
    }
    state.counters["peak_mb"] = peak;
    state.counters["matrix_mb"] = matrixMegabytes(passages);
    state.counters["peak/matrix"] = peak / matrixMegabytes(passages);
}
BENCHMARK(BM_ReloadVectors)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
