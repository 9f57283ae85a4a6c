#include "Base/Json.h"
#include "ServiceClient/DocumentRecords.h"
#include "VeskCore/History.h"

#include <benchmark/benchmark.h>

// Reading a reply of many small records is the common shape of the service's answers.
namespace {
struct Item {
    QString documentId;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> createdAt;
    static constexpr auto jsonFields = std::tuple{
        Json::field("documentId", &Item::documentId),
        Json::field("sizeBytes", &Item::sizeBytes),
        Json::field("createdAt", &Item::createdAt),
    };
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

// The product's own records: a reply of extraction results read and written in snake case, and
// the run history read and written as its file.
static std::vector<DocumentResult> benchExtractResults(int count)
{
    std::vector<DocumentResult> results;
    for (int i = 0; i < count; ++i) {
        DocumentResult d;
        d.filename = QStringLiteral("report-%1.pdf").arg(i);
        d.success = i % 7 != 0;
        d.content = DocumentResult::Content::makeChunks({QStringLiteral("First passage of %1").arg(i), QStringLiteral("Second")});
        if (!d.success)
            d.error = QStringLiteral("The file could not be read");
        d.fileSize = 1000 + i;
        d.processingTime = 0.25 * i;
        d.pageCount = i % 12;
        d.sha256 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
        d.tokens = 400 + i;
        results.push_back(std::move(d));
    }
    return results;
}

static void BM_DecodeExtractReply(benchmark::State &state)
{
    const QByteArray bytes = Json::encode(ExtractResponse{benchExtractResults(int(state.range(0)))}, Json::KeyStyle::snakeCase);
    for (auto _ : state) {
        auto reply = Json::decode<ExtractResponse>(bytes, Json::KeyStyle::snakeCase);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeExtractReply)->Arg(100)->Arg(10000);

static void BM_EncodeExtractReply(benchmark::State &state)
{
    const ExtractResponse reply{benchExtractResults(int(state.range(0)))};
    for (auto _ : state) {
        auto bytes = Json::encode(reply, Json::KeyStyle::snakeCase);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeExtractReply)->Arg(100)->Arg(10000);

static void BM_HistoryFileRoundTrip(benchmark::State &state)
{
    std::vector<HistoryEntry> entries;
    const QDateTime date(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
    for (int i = 0; i < state.range(0); ++i) {
        HistoryEntry e;
        e.id = QUuid::createUuid();
        e.date = date.addSecs(i);
        e.filename = QStringLiteral("scan-%1.pdf").arg(i);
        e.source = QUrl::fromLocalFile(QStringLiteral("/home/user/Documents/scan-%1.pdf").arg(i));
        e.operations = {Operation::extract, Operation::piiRedact};
        e.outputs = {QUrl::fromLocalFile(QStringLiteral("/home/user/Outputs/scan-%1 redacted.pdf").arg(i))};
        e.piiFound = i;
        if (i % 3 == 0)
            e.link = HistoryEntry::Link{QUrl(QStringLiteral("https://vesk.example/s/%1").arg(i)), QStringLiteral("doc"),
                                        QStringLiteral("share"), date.addDays(1), false};
        entries.push_back(std::move(e));
    }
    for (auto _ : state) {
        const QByteArray bytes = Json::encode(entries, Json::KeyStyle::asIs);
        auto back = Json::decode<std::vector<HistoryEntry>>(bytes, Json::KeyStyle::asIs);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistoryFileRoundTrip)->Arg(1000);
