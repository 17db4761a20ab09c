// Sound synthesis that gives the same samples on every machine: only additions,
// multiplications, divisions and square roots, which IEEE arithmetic rounds exactly, so
// no library sine or exponential (whose last bits differ between libraries) is used.
#pragma once

#include <cstdint>
#include <vector>

namespace retrace::music {

// sin(2 pi x): reduced to a quarter turn, then a Taylor series to 1e-15.
double sine_turns(double turns);
// e^x for x from about -700 to 700: halved into range, a series, then squared back.
double exponential(double x);

// 32-bit xorshift: the same noise from the same seed.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
    double next();  // -1 to 1
private:
    uint32_t state_;
};

// One-pole filters: cutoff in Hz at the given sample rate.
class LowPass {
public:
    LowPass(double cutoff_hz, double rate_hz);
    double operator()(double in);

private:
    double coefficient_;
    double state_ = 0;
};

class HighPass {
public:
    HighPass(double cutoff_hz, double rate_hz);
    double operator()(double in);

private:
    LowPass low_;
};

// One cycle of a tone of `length` samples: harmonics 1 to `highest` with the given
// amplitudes function, summed, so the loop holds no harmonic above `highest`.
std::vector<double> additive_cycle(uint32_t length, uint32_t highest,
                                   double (*amplitude)(uint32_t));

// Scales to a peak of `peak` (of full scale) and rounds to 16 bits.
std::vector<int16_t> to_sample(const std::vector<double>& wave, double peak);

}  // namespace retrace::music
