// The chunker: pages split at form feeds, the target size from the first byte.

#include "FuzzSupport.h"

#include "VeskGraph/Chunker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int target = 1 + Fuzz::variant(data, size, 256);
    Chunker chunker;
    chunker.targetTokens = target;
    chunker.overlap = target % 2 == 0;
    const QStringList pages = QString::fromUtf8(Fuzz::bytes(data, size)).split(QLatin1Char('\f'));
    const QList<PondChunk> chunks = chunker.chunk(pages);
    for (const PondChunk &chunk : chunks) {
        if (chunk.text.isEmpty())
            __builtin_trap(); // a passage always has text
    }
    return 0;
}
