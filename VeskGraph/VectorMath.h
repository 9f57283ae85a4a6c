#pragma once

// The small vector operations of the embedder and the vector search.

#include <cstddef>
#include <vector>

namespace VectorMath {

// Adds `vector` element by element into `accumulator` (over the shorter of the two lengths).
void add(std::vector<double> &accumulator, const std::vector<double> &vector);

// The vector scaled to unit length. A vector whose sum of squares is not positive (all zeros,
// empty, or not a number) comes back unchanged.
std::vector<float> normalise(const std::vector<float> &vector);

// The dot product of two vectors of `count` floats, in single precision.
float dot(const float *a, const float *b, std::size_t count);

} // namespace VectorMath
