// The HTML reader.

#include "FuzzSupport.h"

#include "Platform/DocumentText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A DocumentReadError is an accepted outcome for an input; any other exception escapes the
    // target.
    try {
        (void)DocumentText::htmlText(Fuzz::bytes(data, size));
    } catch (const DocumentReadError &) {
    }
    return 0;
}
