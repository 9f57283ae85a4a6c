// The encoder's element-wise kernels built with AVX2 and FMA (see Platform/CMakeLists.txt); only
// called where the processor has both.
#include "Platform/EncoderKernels.h"

#define ENCODER_KERNELS_ENTRY encoderKernelsBuiltAvx2
#define ENCODER_KERNELS_LANES 8
#define ENCODER_KERNELS_NAME "AVX2+FMA"
#include "Platform/EncoderKernelsBody.h"
