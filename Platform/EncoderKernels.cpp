#include "Platform/EncoderKernels.h"

#define ENCODER_KERNELS_ENTRY encoderKernelsPlain
#define ENCODER_KERNELS_LANES 4
#define ENCODER_KERNELS_NAME "x86-64"
#include "Platform/EncoderKernelsBody.h"

// In EncoderKernelsAvx2.cpp, built with AVX2 and FMA.
const EncoderKernels &encoderKernelsBuiltAvx2();

const EncoderKernels *encoderKernelsAvx2()
{
    // The check includes the system's saving of the wide registers.
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return usable ? &encoderKernelsBuiltAvx2() : nullptr;
}

const EncoderKernels &encoderKernels()
{
    static const EncoderKernels &chosen = encoderKernelsAvx2() ? *encoderKernelsAvx2() : encoderKernelsPlain();
    return chosen;
}
