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

// Picks one of twelve reply checks from the input and runs the body through the client's own
// decoding. decodeAs swallows VeskError, the expected answer to a malformed body, while any other
// exception escapes and ends the run. The decoded value is dropped, since only the decoding is
// exercised.
template <typename T>
void decodeAs(const QByteArray &body, Json::KeyStyle style = Json::KeyStyle::snakeCase)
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
    case 0: decodeAs<ExtractResponse>(body); break;
    case 1: decodeAs<PiiResponse>(body); break;
    case 2: decodeAs<RedactionResponse>(body); break;
    case 3: decodeAs<std::vector<StoredDocument>>(body); break;
    case 4: decodeAs<ShareLink>(body); break;
    case 5: decodeAs<GraphExtraction>(body); break;
    case 6: decodeAs<VideoJob>(body); break;
    case 7: decodeAs<TrainedModel>(body); break;
    case 8: decodeAs<DeviceToken>(body); break;
    case 9: decodeAs<Json::Value>(body); break;
    // Chat messages are decoded with their keys as written, unlike the snake_case default of the
    // other cases.
    case 10: decodeAs<std::vector<ChatMessage>>(body, Json::KeyStyle::asIs); break;
    default:
        try {
            // The status falls between 400 and 599, so it is an error status for every size: 250
            // gives 450.
            VeskClient::checkStatus(400 + int(size % 200), body);
        } catch (const VeskError &) {
        }
        break;
    }
    return 0;
}
