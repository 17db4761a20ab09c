// A small random number generator with a fixed seed: the artwork comes out the same on
// every machine and every run, which the standard distributions do not promise.
#pragma once

#include <cstdint>

namespace retrace::artwork {

class DeterministicRandom {
public:
    explicit DeterministicRandom(uint32_t seed) : state_(seed ? seed : 1) {}

    // xorshift32: every state but 0 is reached, so the seed above is never 0.
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // A whole number from low to high, both included.
    int between(int low, int high) { return low + int(next() % uint32_t(high - low + 1)); }
    // True with the given chance, 0 to 1.
    bool chance(double probability) { return (next() % 10000u) < uint32_t(probability * 10000); }

private:
    uint32_t state_;
};

}  // namespace retrace::artwork
