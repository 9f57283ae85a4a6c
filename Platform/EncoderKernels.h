#pragma once

// The sentence encoder's element-wise passes (the matrix products go through OpenBLAS), built once
// for plain x86-64 and once for AVX2 with FMA; `encoderKernels()` gives the set this processor
// runs, picked on first use. Rows are `width` floats apart. Any thread.
//
// This header includes nothing and defines no inline function: it is read by sources built with
// wider instruction sets, and a shared inline function compiled there could end up serving the
// plain build too.
struct EncoderKernels {
    // x = x + bias, each row then scaled to mean 0 and variance 1 (`epsilon` added to the
    // variance) and mapped through `gain` and `shift`. `bias` may be null.
    void (*addBiasNormalise)(float *x, const float *bias, const float *gain, const float *shift, long rows, long width,
                             double epsilon);
    // x = GELU(x + bias), the exact GELU (with the error function), `bias` of `width` floats.
    void (*addBiasGelu)(float *x, const float *bias, long rows, long width);
    // Each of the `rows` rows of `width` scores, `stride` floats apart, becomes its softmax.
    void (*softmaxRows)(float *x, long rows, long width, long stride);
    // Every row of x is `row` (of `width` floats).
    void (*fillRows)(float *x, const float *row, long rows, long width);
    const char *name;
};

const EncoderKernels &encoderKernels();
// Each build of the kernels, for tests that compare them.
const EncoderKernels &encoderKernelsPlain();
// Null when this processor lacks AVX2 or FMA.
const EncoderKernels *encoderKernelsAvx2();
