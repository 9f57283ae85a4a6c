// The body of the encoder's element-wise kernels, included once per instruction set by
// EncoderKernels.cpp (plain x86-64) and EncoderKernelsAvx2.cpp (AVX2, FMA). The includer defines
// ENCODER_KERNELS_ENTRY, the name of the function that gives this build's table, and
// ENCODER_KERNELS_LANES, the floats in one register (4 with SSE2, 8 with AVX).
//
// It includes no header and calls no inline function of one: everything here has internal
// linkage, so the wide build's code can never be picked by the linker for the plain one. Vectors
// are GCC's generic vectors, one register wide.

#if !defined(ENCODER_KERNELS_ENTRY) || !defined(ENCODER_KERNELS_LANES)
#error "define ENCODER_KERNELS_ENTRY and ENCODER_KERNELS_LANES before including EncoderKernelsBody.h"
#endif

namespace {

typedef float EncoderVf __attribute__((vector_size(4 * ENCODER_KERNELS_LANES)));
typedef int EncoderVi __attribute__((vector_size(4 * ENCODER_KERNELS_LANES)));
constexpr long encoderLanes = ENCODER_KERNELS_LANES;

EncoderVf encoderSplat(float value)
{
    return EncoderVf{} + value;
}

EncoderVf encoderLoad(const float *from)
{
    EncoderVf v;
    __builtin_memcpy(&v, from, sizeof v);
    return v;
}

void encoderStore(float *to, EncoderVf v)
{
    __builtin_memcpy(to, &v, sizeof v);
}

// The first `count` (fewer than a register's) floats, the rest `pad`.
EncoderVf encoderLoadPart(const float *from, long count, float pad)
{
    EncoderVf v = encoderSplat(pad);
    for (long i = 0; i < count; ++i)
        v[i] = from[i];
    return v;
}

void encoderStorePart(float *to, EncoderVf v, long count)
{
    for (long i = 0; i < count; ++i)
        to[i] = v[i];
}

EncoderVf encoderMin(EncoderVf a, EncoderVf b)
{
    return a < b ? a : b;
}

EncoderVf encoderMax(EncoderVf a, EncoderVf b)
{
    return a > b ? a : b;
}

float encoderLaneSum(EncoderVf v)
{
    float sum = 0.0f;
    for (long i = 0; i < encoderLanes; ++i)
        sum += v[i];
    return sum;
}

// e^x to about one unit in the last place: x = n·ln 2 + r with |r| ≤ ln 2 / 2, a polynomial
// for e^r, 2^n from its exponent bits. Inputs below -87 give e^-87 (about 1.6e-38), which a
// softmax cannot tell from 0 beside the row's largest term of 1.
EncoderVf encoderExp(EncoderVf x)
{
    x = encoderMax(encoderMin(x, encoderSplat(88.0f)), encoderSplat(-87.0f));
    // Round to the nearest integer by adding and taking away 1.5 · 2^23.
    const EncoderVf n = (x * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    EncoderVf r = x - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    EncoderVf p = r * 1.9875691500e-4f + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * (r * r) + r + 1.0f;
    const EncoderVi exponent = (__builtin_convertvector(n, EncoderVi) + 127) << 23;
    return p * (EncoderVf)exponent;
}

// erf(x) as a ratio of an odd and an even polynomial on [-4, 4], where it is within 4e-7 of
// the true value; outside it erf is ±1 in single precision.
EncoderVf encoderErf(EncoderVf x)
{
    x = encoderMax(encoderMin(x, encoderSplat(4.0f)), encoderSplat(-4.0f));
    const EncoderVf x2 = x * x;
    EncoderVf p = x2 * -2.72614225801306e-10f + 2.77068142495902e-08f;
    p = p * x2 + -2.10102402082508e-06f;
    p = p * x2 + -5.69250639462346e-05f;
    p = p * x2 + -7.34990630326855e-04f;
    p = p * x2 + -2.95459980854025e-03f;
    p = p * x2 + -1.60960333262415e-02f;
    p = p * x;
    EncoderVf q = x2 * -1.45660718464996e-05f + -2.13374055278905e-04f;
    q = q * x2 + -1.68282697438203e-03f;
    q = q * x2 + -7.37332916720468e-03f;
    q = q * x2 + -1.42647390514189e-02f;
    return p / q;
}

EncoderVf encoderGelu(EncoderVf x)
{
    return 0.5f * x * (1.0f + encoderErf(x * 0.70710678118654752f));
}

void encoderAddBiasNormalise(float *x, const float *bias, const float *gain, const float *shift, long rows, long width,
                             double epsilon)
{
    const long whole = width - width % encoderLanes;
    for (long r = 0; r < rows; ++r) {
        float *row = x + r * width;
        EncoderVf sums = encoderSplat(0.0f);
        float sum = 0.0f;
        for (long c = 0; c < whole; c += encoderLanes) {
            EncoderVf v = encoderLoad(row + c);
            if (bias) {
                v += encoderLoad(bias + c);
                encoderStore(row + c, v);
            }
            sums += v;
        }
        for (long c = whole; c < width; ++c) {
            if (bias)
                row[c] += bias[c];
            sum += row[c];
        }
        const float mean = (encoderLaneSum(sums) + sum) / float(width);
        EncoderVf squares = encoderSplat(0.0f);
        float square = 0.0f;
        for (long c = 0; c < whole; c += encoderLanes) {
            const EncoderVf d = encoderLoad(row + c) - mean;
            squares += d * d;
        }
        for (long c = whole; c < width; ++c)
            square += (row[c] - mean) * (row[c] - mean);
        const float variance = (encoderLaneSum(squares) + square) / float(width);
        const float scale = float(1.0 / __builtin_sqrt(double(variance) + epsilon));
        for (long c = 0; c < whole; c += encoderLanes)
            encoderStore(row + c, (encoderLoad(row + c) - mean) * scale * encoderLoad(gain + c) + encoderLoad(shift + c));
        for (long c = whole; c < width; ++c)
            row[c] = (row[c] - mean) * scale * gain[c] + shift[c];
    }
}

void encoderAddBiasGelu(float *x, const float *bias, long rows, long width)
{
    const long whole = width - width % encoderLanes;
    const long rest = width - whole;
    for (long r = 0; r < rows; ++r) {
        float *row = x + r * width;
        for (long c = 0; c < whole; c += encoderLanes)
            encoderStore(row + c, encoderGelu(encoderLoad(row + c) + encoderLoad(bias + c)));
        if (rest)
            encoderStorePart(row + whole,
                             encoderGelu(encoderLoadPart(row + whole, rest, 0.0f) + encoderLoadPart(bias + whole, rest, 0.0f)),
                             rest);
    }
}

void encoderSoftmaxRows(float *x, long rows, long width, long stride)
{
    const long whole = width - width % encoderLanes;
    const long rest = width - whole;
    if (width <= 0)
        return;
    for (long r = 0; r < rows; ++r) {
        float *row = x + r * stride;
        float top = row[0];
        EncoderVf tops = encoderSplat(top);
        for (long c = 0; c < whole; c += encoderLanes)
            tops = encoderMax(tops, encoderLoad(row + c));
        for (long i = 0; i < encoderLanes; ++i)
            top = tops[i] > top ? tops[i] : top;
        for (long c = whole; c < width; ++c)
            top = row[c] > top ? row[c] : top;
        EncoderVf sums = encoderSplat(0.0f);
        for (long c = 0; c < whole; c += encoderLanes) {
            const EncoderVf e = encoderExp(encoderLoad(row + c) - top);
            encoderStore(row + c, e);
            sums += e;
        }
        float sum = encoderLaneSum(sums);
        if (rest) {
            const EncoderVf e = encoderExp(encoderLoadPart(row + whole, rest, top) - top);
            encoderStorePart(row + whole, e, rest);
            for (long i = 0; i < rest; ++i)
                sum += e[i];
        }
        const float inverse = 1.0f / sum;
        for (long c = 0; c < whole; c += encoderLanes)
            encoderStore(row + c, encoderLoad(row + c) * inverse);
        for (long c = whole; c < width; ++c)
            row[c] *= inverse;
    }
}

void encoderFillRows(float *x, const float *from, long rows, long width)
{
    for (long r = 0; r < rows; ++r)
        __builtin_memcpy(x + r * width, from, sizeof(float) * (unsigned long)width);
}

} // namespace

const EncoderKernels &ENCODER_KERNELS_ENTRY()
{
    static const EncoderKernels table{encoderAddBiasNormalise, encoderAddBiasGelu, encoderSoftmaxRows, encoderFillRows,
                                      ENCODER_KERNELS_NAME};
    return table;
}
