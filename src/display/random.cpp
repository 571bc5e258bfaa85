#include <cstring>

#include "display/machine.h"

namespace bg {

double Machine::randomUnit() {
    randomState_ = randomState_ * 134775813u + 1u;
    return static_cast<double>(randomState_ >> 1) / 2147483648.0;
}

// The state is the seed's single-precision bit pattern.
void Machine::seedRandom(double value) {
    const float seed = static_cast<float>(value);
    static_assert(sizeof seed == sizeof randomState_);
    std::memcpy(&randomState_, &seed, sizeof seed);
}

}  // namespace bg
