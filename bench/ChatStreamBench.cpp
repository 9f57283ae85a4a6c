#include "ServiceClient/ChatStream.h"

#include <benchmark/benchmark.h>

// A long answer arrives as thousands of small events in network-sized reads; the reader must keep
// up with the model's writing without holding anything back.
static void BM_ReadChatEvents(benchmark::State &state)
{
    QByteArray reply;
    for (int i = 0; i < state.range(0); ++i)
        reply += "data: {\"delta\":\"word " + QByteArray::number(i) + " \"}\r\n\r\n";
    reply += "data: {\"done\":true,\"finish_reason\":\"stop\"}\n\n";
    const qsizetype readSize = 1400;

    for (auto _ : state) {
        ChatStreamReader reader;
        qint64 count = 0;
        const ChatStreamReader::Deliver deliver = [&count](ChatEvent) { ++count; };
        for (qsizetype at = 0; at < reply.size(); at += readSize)
            reader.feed(reply.mid(at, readSize), deliver);
        reader.finish(deliver);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
    state.SetBytesProcessed(state.iterations() * reply.size());
}
BENCHMARK(BM_ReadChatEvents)->Arg(1000)->Arg(20000);
