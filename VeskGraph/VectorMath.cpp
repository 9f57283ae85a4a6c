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

float dot(const float *a, const float *b, std::size_t count)
{
    // Four independent accumulators of four lanes keep the adds from waiting on each other.
    Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        s0 += load(a + i) * load(b + i);
        s1 += load(a + i + 4) * load(b + i + 4);
        s2 += load(a + i + 8) * load(b + i + 8);
        s3 += load(a + i + 12) * load(b + i + 12);
    }
    for (; i + 4 <= count; i += 4)
        s0 += load(a + i) * load(b + i);
    float total = sum((s0 + s1) + (s2 + s3));
    for (; i < count; ++i)
        total += a[i] * b[i];
    return total;
}

} // namespace VectorMath
