// The service's JSON replies: each record decoder, the plain value, and an error reply's body.

#include "FuzzSupport.h"

#include "ServiceClient/ChatStream.h"
#include "ServiceClient/DeviceSignIn.h"
#include "ServiceClient/DocumentRecords.h"
#include "ServiceClient/JobRecords.h"
#include "ServiceClient/ModelRecords.h"
#include "ServiceClient/VeskClient.h"
#include "ServiceClient/VeskError.h"

namespace {

template <typename T>
void decode(const QByteArray &body, Json::KeyStyle style = Json::KeyStyle::snakeCase)
{
    try {
        const T value = VeskClient::decodeReply<T>(body, style);
        (void)value;
    } catch (const VeskError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int which = Fuzz::variant(data, size, 12);
    const QByteArray body = Fuzz::bytes(data, size);
    switch (which) {
    case 0: decode<ExtractResponse>(body); break;
    case 1: decode<PiiResponse>(body); break;
    case 2: decode<RedactionResponse>(body); break;
    case 3: decode<std::vector<StoredDocument>>(body); break;
    case 4: decode<ShareLink>(body); break;
    case 5: decode<GraphExtraction>(body); break;
    case 6: decode<VideoJob>(body); break;
    case 7: decode<TrainedModel>(body); break;
    case 8: decode<DeviceToken>(body); break;
    case 9: decode<Json::Value>(body); break;
    case 10: decode<std::vector<ChatMessage>>(body, Json::KeyStyle::asIs); break;
    default:
        try {
            VeskClient::checkStatus(400 + int(size % 200), body);
        } catch (const VeskError &) {
        }
        break;
    }
    return 0;
}
