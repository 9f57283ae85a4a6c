// The chat reply's event stream, fed in pieces as the network gives them.

#include "FuzzSupport.h"

#include "ServiceClient/ChatStream.h"
#include "ServiceClient/VeskError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte sets the size of the pieces.
    const int piece = 1 + Fuzz::variant(data, size, 64);
    const QByteArray stream = Fuzz::bytes(data, size);
    ChatStreamReader reader;
    std::size_t events = 0;
    const auto deliver = [&](ChatEvent) { ++events; };
    try {
        for (qsizetype at = 0; at < stream.size(); at += piece)
            reader.feed(stream.mid(at, piece), deliver);
        reader.finish(deliver);
    } catch (const Json::DecodeError &) {
    } catch (const VeskError &) {
    }
    return 0;
}
