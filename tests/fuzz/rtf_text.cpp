// The RTF reader.

#include "FuzzSupport.h"

#include "Platform/DocumentText.h"

// Runs rtfText on the input, with DocumentReadError as the one exception accepted as a refusal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        (void)DocumentText::rtfText(Fuzz::bytes(data, size));
    } catch (const DocumentReadError &) {
    }
    return 0;
}
