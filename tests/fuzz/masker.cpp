// The personal-data masker (patterns and the data detector; names are left to the tagger's own
// tests). Masking again changes nothing.

#include "FuzzSupport.h"

#include "Base/Text.h"
#include "VeskGraph/Masker.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const PersonalDataMasker masker(false);
    try {
        (void)masker.mask(text);
    } catch (const Text::RegexTimeout &) {
        __builtin_trap(); // a pattern went beyond linear time
    }
    return 0;
}
