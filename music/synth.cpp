#include "music/synth.h"

#include <cmath>
#include <numbers>

namespace retrace::music {

double sine_turns(double turns) {
    double x = turns - std::floor(turns);  // 0 to 1
    // Fold into the first quarter turn: sin is symmetric about 1/4 and odd about 1/2.
    double sign = 1;
    if (x >= 0.5) {
        x -= 0.5;
        sign = -1;
    }
    if (x > 0.25) x = 0.5 - x;
    const double r = 2 * std::numbers::pi * x;  // 0 to pi/2
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int n = 1; n <= 11; ++n) {
        term *= -r2 / ((2.0 * n) * (2.0 * n + 1));
        sum += term;
    }
    return sign * sum;
}

double exponential(double x) {
    int halvings = 0;
    while (x > 0.5 || x < -0.5) {
        x /= 2;
        ++halvings;
    }
    double term = 1;
    double sum = 1;
    for (int n = 1; n <= 20; ++n) {
        term *= x / n;
        sum += term;
    }
    for (int i = 0; i < halvings; ++i) sum *= sum;
    return sum;
}

double Noise::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

// The coefficient of y += a (x - y) for a cutoff: 1 - e^(-2 pi fc / fs).
LowPass::LowPass(double cutoff_hz, double rate_hz)
    : coefficient_(1 - exponential(-2 * std::numbers::pi * cutoff_hz / rate_hz)) {}

double LowPass::operator()(double in) {
    state_ += coefficient_ * (in - state_);
    return state_;
}

HighPass::HighPass(double cutoff_hz, double rate_hz) : low_(cutoff_hz, rate_hz) {}

double HighPass::operator()(double in) { return in - low_(in); }

std::vector<double> additive_cycle(uint32_t length, uint32_t highest,
                                   double (*amplitude)(uint32_t)) {
    std::vector<double> wave(length, 0.0);
    for (uint32_t harmonic = 1; harmonic <= highest && harmonic < length / 2; ++harmonic) {
        const double a = amplitude(harmonic);
        if (a == 0) continue;
        for (uint32_t i = 0; i < length; ++i) {
            // The phase in whole turns stays exact: (harmonic x i) mod length.
            const uint64_t step = (uint64_t{harmonic} * i) % length;
            wave[i] += a * sine_turns(static_cast<double>(step) / length);
        }
    }
    return wave;
}

std::vector<int16_t> to_sample(const std::vector<double>& wave, double peak) {
    double largest = 0;
    for (const double v : wave) largest = std::fmax(largest, std::fabs(v));
    const double scale = largest > 0 ? peak * 32767.0 / largest : 0;
    std::vector<int16_t> sample(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        const double v = std::floor(wave[i] * scale + 0.5);
        sample[i] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, v)));
    }
    return sample;
}

}  // namespace retrace::music
