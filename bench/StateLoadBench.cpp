#include "Base/Files.h"
#include "Base/Json.h"
#include "Base/Settings.h"
#include "VeskCore/History.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

// The start-up load of state files whose values are hundreds of thousands wide, far under the
// size limit of a state file.
// - BM_ParseWideObject/N: one object of N keys. "per_key" (seconds) stays flat as N grows when reading
//   is linear (it grew with N while each key was looked up among the ones before it).
// - BM_LoadHistory/0: "history.json" holding an object of 300,000 keys (not a history: read as
//   empty, set aside at the first write). /1: 300,000 valid entries, all kept.
// - BM_LoadSettings: "settings.json" holding 300,000 keys, all kept.
namespace StateLoadBench {

std::string wideObjectText(int keys)
{
    std::string text = "{";
    for (int i = 0; i < keys; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

QByteArray historyOfEntries(int count)
{
    const QByteArray entry = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"a",)"
                             R"("source":"file:///a","operations":["extract"],"failed":[],"outputs":[]})";
    QByteArray text = "[";
    text.reserve(qsizetype(count) * (entry.size() + 1) + 2);
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ',';
        text += entry;
    }
    return text + "]";
}

void BM_ParseWideObject(benchmark::State &state)
{
    const std::string text = wideObjectText(int(state.range(0)));
    for (auto _ : state) {
        auto value = Json::parse(std::string_view(text));
        benchmark::DoNotOptimize(value);
    }
    // Keys per second of the run, inverted: the time of one key.
    state.counters["per_key"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseWideObject)->Arg(10'000)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("history.json"));
    Files::writeAtomically(path, state.range(0) == 0 ? QByteArray::fromStdString(wideObjectText(300'000)) : historyOfEntries(300'000));
    for (auto _ : state) {
        History history(path);
        benchmark::DoNotOptimize(history.entries().size());
    }
}
BENCHMARK(BM_LoadHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadSettings(benchmark::State &state)
{
    QTemporaryDir dir;
    Files::writeAtomically(QDir(dir.path()).filePath(QStringLiteral("settings.json")), QByteArray::fromStdString(wideObjectText(300'000)));
    for (auto _ : state) {
        Settings settings(dir.path());
        benchmark::DoNotOptimize(settings.string(QStringLiteral("appearance")));
    }
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

} // namespace StateLoadBench
