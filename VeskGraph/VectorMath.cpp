#include "VeskGraph/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VectorMath {

namespace {
// Four floats side by side; the compiler maps it to the machine's vector registers.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes load(const float *p)
{
    Lanes lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

inline float sum(Lanes lanes)
{
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
} // namespace

void add(std::vector<double> &accumulator, const std::vector<double> &vector)
{
    const std::size_t count = std::min(accumulator.size(), vector.size());
    double *out = accumulator.data();
    const double *in = vector.data();
    for (std::size_t i = 0; i < count; ++i)
        out[i] += in[i];
}

std::vector<float> normalise(const std::vector<float> &vector)
{
    float squares = 0;
    for (float element : vector)
        squares += element * element;
    if (!(squares > 0))
        return vector;
    const float length = std::sqrt(squares);
    std::vector<float> result(vector.size());
    for (std::size_t i = 0; i < vector.size(); ++i)
        result[i] = vector[i] / length;
    return result;
}

namespace {
// Eight floats side by side: one AVX register where the machine has AVX2, two SSE registers
// elsewhere. Both versions add in the same order, so every machine gives the same scores.
typedef float Wide __attribute__((vector_size(32)));
} // namespace

// Loads eight floats; written out in place, since a function returning a wide vector would not
// keep one calling convention across the two versions of `dot`.
#define VESK_LOAD_WIDE(lanes, p) std::memcpy(&(lanes), (p), sizeof(Wide))

__attribute__((target_clones("avx2", "default"))) float dot(const float *a, const float *b, std::size_t count)
{
    // Four independent accumulators of eight lanes keep the adds from waiting on each other.
    Wide s0 = {}, s1 = {}, s2 = {}, s3 = {};
    std::size_t i = 0;
    Wide x0, y0, x1, y1, x2, y2, x3, y3;
    for (; i + 32 <= count; i += 32) {
        VESK_LOAD_WIDE(x0, a + i);
        VESK_LOAD_WIDE(y0, b + i);
        VESK_LOAD_WIDE(x1, a + i + 8);
        VESK_LOAD_WIDE(y1, b + i + 8);
        VESK_LOAD_WIDE(x2, a + i + 16);
        VESK_LOAD_WIDE(y2, b + i + 16);
        VESK_LOAD_WIDE(x3, a + i + 24);
        VESK_LOAD_WIDE(y3, b + i + 24);
        s0 += x0 * y0;
        s1 += x1 * y1;
        s2 += x2 * y2;
        s3 += x3 * y3;
    }
    for (; i + 8 <= count; i += 8) {
        VESK_LOAD_WIDE(x0, a + i);
        VESK_LOAD_WIDE(y0, b + i);
        s0 += x0 * y0;
    }
    const Wide s = (s0 + s1) + (s2 + s3);
    float total = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    for (; i < count; ++i)
        total += a[i] * b[i];
    return total;
}

#undef VESK_LOAD_WIDE

} // namespace VectorMath
