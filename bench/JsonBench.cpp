#include "Base/Json.h"

#include <benchmark/benchmark.h>

// Reading a reply of many small records is the common shape of the service's answers.
namespace {
struct Item {
    QString documentId;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> createdAt;
    static Item fromJson(const Json::Reader &r)
    {
        return {r.get<QString>("documentId"), r.get<qint64>("sizeBytes"), r.optional<QDateTime>("createdAt")};
    }
};
} // namespace

static void BM_DecodeSnakeCaseList(benchmark::State &state)
{
    Json::Value list = Json::Value::array();
    for (int i = 0; i < state.range(0); ++i)
        list.push_back({{"document_id", "doc-" + std::to_string(i)}, {"size_bytes", i * 10}, {"created_at", "2024-03-05T10:20:30.123456Z"}});
    const QByteArray bytes = Json::serialize(list);
    for (auto _ : state) {
        auto items = Json::decode<std::vector<Item>>(bytes, Json::KeyStyle::snakeCase);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeSnakeCaseList)->Arg(100)->Arg(10000);

static void BM_SnakeCaseKey(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::snakeCaseKey("conversationSummaryURLValue"));
}
BENCHMARK(BM_SnakeCaseKey);
