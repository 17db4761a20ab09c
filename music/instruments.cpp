#include "music/instruments.h"

#include <cmath>

#include "music/synth.h"

namespace retrace::music {

namespace {

// A sample played at C-4 runs at 8,363 Hz x 2^(relative note / 12); the drums are made at
// two octaves up.
constexpr int8_t kDrumRelativeNote = 24;
constexpr double kDrumRate = 8363.0 * 4;

// A loop of 64 samples a cycle sounds A-4 at 440 Hz with these: 8,363 x 2^((9 + 12 +
// 2/128) / 12) / 64 = 440.0.
constexpr uint32_t kCycle = 64;
constexpr int8_t kCycleRelativeNote = 12;
constexpr int8_t kCycleFinetune = 2;

// `voice(t)` for every sample of a drum `seconds` long, at the drums' rate.
template <typename Voice>
std::vector<double> drum(double seconds, Voice voice) {
    const auto length = static_cast<size_t>(seconds * kDrumRate);
    std::vector<double> wave(length);
    for (size_t i = 0; i < length; ++i) wave[i] = voice(static_cast<double>(i) / kDrumRate);
    // The last 4 ms fall to nothing, so no sample ends on a step.
    const auto ramp = static_cast<size_t>(0.004 * kDrumRate);
    for (size_t i = 0; i < ramp && i < length; ++i) {
        wave[length - 1 - i] *= static_cast<double>(i) / static_cast<double>(ramp);
    }
    return wave;
}

Instrument drum_instrument(const char* name, std::vector<double> wave, double peak, uint8_t volume,
                           uint8_t panning) {
    Instrument instrument;
    instrument.name = name;
    instrument.sample = to_sample(wave, peak);
    instrument.volume = volume;
    instrument.relative_note = kDrumRelativeNote;
    instrument.panning = panning;
    return instrument;
}

std::vector<double> kick() {
    Noise noise(11);
    LowPass click_filter(2'500, kDrumRate);
    double phase = 0;
    return drum(0.34, [&](double t) {
        const double frequency = 46 + 124 * exponential(-t / 0.028);
        phase += frequency / kDrumRate;
        const double body = sine_turns(phase) * exponential(-t / 0.17);
        const double click = click_filter(noise.next()) * exponential(-t / 0.003);
        return body + 1.5 * click;
    });
}

std::vector<double> snare() {
    Noise noise(23);
    HighPass high(1'400, kDrumRate);
    LowPass low(9'000, kDrumRate);
    double phase = 0;
    return drum(0.3, [&](double t) {
        phase += 182 * (1 + 0.35 * exponential(-t / 0.012)) / kDrumRate;
        const double tone = sine_turns(phase) * exponential(-t / 0.05);
        const double rattle = low(high(noise.next())) * exponential(-t / 0.1);
        return 0.55 * tone + 1.1 * rattle;
    });
}

// Six square waves at unrelated frequencies, as a metal plate rings, with a little
// noise, high-passed twice.
class Metal {
public:
    explicit Metal(uint32_t seed) : noise_(seed) {}
    double operator()() {
        static constexpr double kFrequencies[6] = {349.0, 517.5, 628.3, 888.6, 918.0, 1360.0};
        double cluster = 0;
        for (int i = 0; i < 6; ++i) {
            phases_[i] += kFrequencies[i] / kDrumRate;
            cluster += phases_[i] - std::floor(phases_[i]) < 0.5 ? 1.0 : -1.0;
        }
        return second_(first_(cluster / 6 + 0.45 * noise_.next()));
    }

private:
    Noise noise_;
    double phases_[6] = {};
    HighPass first_{6'500, kDrumRate};
    HighPass second_{6'500, kDrumRate};
};

std::vector<double> hat(double decay, double seconds, uint32_t seed) {
    Metal metal(seed);
    return drum(seconds, [&](double t) { return metal() * exponential(-t / decay); });
}

std::vector<double> crash() {
    Metal metal(47);
    Noise noise(53);
    HighPass high(3'500, kDrumRate);
    return drum(1.2, [&](double t) {
        const double shimmer = metal() * exponential(-t / 0.5);
        const double wash = high(noise.next()) * exponential(-t / 0.35);
        return 0.8 * shimmer + 0.7 * wash;
    });
}

Instrument tone(const char* name, std::vector<double> wave, uint32_t loop_length, uint8_t volume,
                uint8_t panning, std::vector<EnvelopePoint> envelope, int sustain,
                uint16_t fadeout) {
    Instrument instrument;
    instrument.name = name;
    instrument.sample = to_sample(wave, 0.9);
    instrument.loop_start = static_cast<uint32_t>(wave.size()) - loop_length;
    instrument.loop_length = loop_length;
    instrument.volume = volume;
    instrument.finetune = kCycleFinetune;
    instrument.relative_note = kCycleRelativeNote;
    instrument.panning = panning;
    instrument.envelope = std::move(envelope);
    instrument.sustain_point = sustain;
    instrument.fadeout = fadeout;
    return instrument;
}

// A bright saw, its top rolled off, with a stronger fundamental for weight: one cycle of
// 256 samples, room for the harmonics a low note needs.
std::vector<double> bass_wave() {
    return additive_cycle(kCycle * 4, 44, [](uint32_t n) {
        const double rolloff = 1 / (1 + (n / 12.0) * (n / 12.0));
        return (n == 1 ? 1.6 : 1.0) * rolloff / n;
    });
}

// Three voices 1/200 of a tone apart beat slowly against each other: 199, 200 and 201
// cycles in one loop, so the loop closes on every voice at once.
std::vector<double> pad_wave() {
    constexpr uint32_t kCycles = 200;
    constexpr uint32_t kLength = kCycle * kCycles;
    std::vector<double> wave(kLength, 0.0);
    for (const uint32_t cycles : {kCycles - 1, kCycles, kCycles + 1}) {
        for (uint32_t harmonic = 1; harmonic <= 9; ++harmonic) {
            const double amplitude = 1.0 / harmonic / (1 + harmonic / 5.0);
            const uint64_t turns_per_loop = uint64_t{cycles} * harmonic;
            for (uint32_t i = 0; i < kLength; ++i) {
                const uint64_t step = (turns_per_loop * i) % kLength;
                wave[i] += amplitude * sine_turns(static_cast<double>(step) / kLength);
            }
        }
    }
    return wave;
}

// A pulse of a quarter duty with some saw in it: hollow and a little nasal.
std::vector<double> lead_wave() {
    return additive_cycle(kCycle, 20, [](uint32_t n) {
        const double pulse = sine_turns(n * 0.125) / n;
        return pulse + 0.35 / n;
    });
}

std::vector<double> arp_wave() {
    return additive_cycle(kCycle, 15, [](uint32_t n) { return n % 2 == 1 ? 1.0 / n : 0.0; });
}

std::vector<double> bell_wave() {
    return additive_cycle(kCycle, 6, [](uint32_t n) {
        static constexpr double kPartials[7] = {0, 1.0, 0.3, 0.22, 0.1, 0.0, 0.05};
        return kPartials[n];
    });
}

}  // namespace

std::vector<Instrument> make_instruments() {
    std::vector<Instrument> instruments;
    instruments.push_back(drum_instrument("kick", kick(), 0.95, 60, 128));
    instruments.push_back(drum_instrument("snare", snare(), 0.9, 44, 136));
    instruments.push_back(drum_instrument("closed hat", hat(0.022, 0.1, 31), 0.8, 30, 170));
    instruments.push_back(drum_instrument("open hat", hat(0.16, 0.5, 37), 0.8, 26, 170));
    instruments.push_back(drum_instrument("crash", crash(), 0.8, 30, 96));

    const std::vector<double> bass = bass_wave();
    instruments.push_back(tone("bass", bass, static_cast<uint32_t>(bass.size()), 52, 128,
                               {{0, 64}, {4, 54}, {16, 42}, {40, 36}}, 3, 2'400));
    // Bass cycles are four times as long: two octaves lower than the other tones.
    instruments.back().relative_note = kCycleRelativeNote + 24;

    const std::vector<double> pad = pad_wave();
    instruments.push_back(tone("pad", pad, static_cast<uint32_t>(pad.size()), 26, 128,
                               {{0, 0}, {16, 40}, {40, 32}}, 2, 500));

    const std::vector<double> lead = lead_wave();
    instruments.push_back(
        tone("lead", lead, kCycle, 40, 150, {{0, 64}, {3, 58}, {18, 46}}, 2, 1'400));
    Instrument& main_lead = instruments.back();
    main_lead.vibrato_sweep = 64;
    main_lead.vibrato_depth = 3;
    main_lead.vibrato_rate = 14;
    Instrument echo = main_lead;
    echo.name = "lead echo";
    echo.volume = 16;
    echo.panning = 64;
    instruments.push_back(echo);

    instruments.push_back(
        tone("arp", arp_wave(), kCycle, 22, 84, {{0, 64}, {4, 30}, {12, 10}, {24, 0}}, -1, 0));
    instruments.push_back(tone("bell", bell_wave(), kCycle, 30, 180,
                               {{0, 64}, {6, 42}, {24, 24}, {60, 12}, {120, 4}, {200, 0}}, -1, 0));
    return instruments;
}

}  // namespace retrace::music
