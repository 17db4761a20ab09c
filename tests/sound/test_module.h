// Small XM modules written out byte by byte for the players' tests: every field the
// players read, set as a case needs it, and a two-channel tone to start from.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/xm_module.h"

namespace audio {

struct TestInstrument {
    std::vector<int16_t> sample;
    bool eight_bit = false;
    uint8_t loop = 1;  // 0 none, 1 forward, 2 ping-pong
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;  // 0: the whole sample
    uint8_t volume = 64;
    uint8_t panning = 128;
    int8_t finetune = 0;
    int8_t relative_note = 12;
    std::vector<std::pair<uint16_t, uint16_t>> volume_envelope, panning_envelope;
    uint8_t volume_flags = 0, panning_flags = 0;       // 1 on, 2 sustain, 4 loop
    std::array<uint8_t, 3> volume_points = {0, 0, 0};  // sustain, loop start, loop end
    std::array<uint8_t, 3> panning_points = {0, 0, 0};
    uint16_t fadeout = 0;
    std::array<uint8_t, 4> vibrato = {0, 0, 0, 0};  // type, sweep, depth, rate
};

struct TestModule {
    uint16_t channels = 2;
    uint16_t version = 0x0104;
    uint16_t flags = 1;  // the linear frequency table
    uint16_t speed = 6;
    uint16_t bpm = 125;
    uint16_t restart = 0;
    std::vector<uint8_t> order = {0};
    std::vector<std::vector<xm::Cell>> patterns;  // rows x channels cells each
    uint16_t rows = 16;
    std::vector<TestInstrument> instruments;
};

class ModuleWriter {
public:
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void text(const char* s, size_t size) {
        for (size_t i = 0; i < size; ++i) u8(i < std::strlen(s) ? s[i] : 0);
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> encode(const TestModule& m) {
    ModuleWriter w;
    w.text("Extended Module: ", 17);
    w.text("test", 20);
    w.u8(0x1A);
    w.text("retrace tests", 20);
    w.u16(m.version);
    w.u32(276);
    w.u16(static_cast<uint16_t>(m.order.size()));
    w.u16(m.restart);
    w.u16(m.channels);
    w.u16(static_cast<uint16_t>(m.patterns.size()));
    w.u16(static_cast<uint16_t>(m.instruments.size()));
    w.u16(m.flags);
    w.u16(m.speed);
    w.u16(m.bpm);
    for (size_t i = 0; i < 256; ++i) w.u8(i < m.order.size() ? m.order[i] : 0);
    for (const std::vector<xm::Cell>& cells : m.patterns) {
        w.u32(9);
        w.u8(0);
        w.u16(static_cast<uint16_t>(cells.size() / m.channels));
        w.u16(static_cast<uint16_t>(cells.size() * 5));
        for (const xm::Cell& c : cells) {
            w.u8(c.note);
            w.u8(c.instrument);
            w.u8(c.volume);
            w.u8(c.effect);
            w.u8(c.parameter);
        }
    }
    for (const TestInstrument& i : m.instruments) {
        w.u32(263);
        w.text("instrument", 22);
        w.u8(0);
        w.u16(1);
        w.u32(40);
        w.zeros(96);
        for (const auto* envelope : {&i.volume_envelope, &i.panning_envelope}) {
            for (size_t p = 0; p < 12; ++p) {
                w.u16(p < envelope->size() ? (*envelope)[p].first : 0);
                w.u16(p < envelope->size() ? (*envelope)[p].second : 0);
            }
        }
        w.u8(static_cast<uint32_t>(i.volume_envelope.size()));
        w.u8(static_cast<uint32_t>(i.panning_envelope.size()));
        for (const uint8_t p : i.volume_points) w.u8(p);
        for (const uint8_t p : i.panning_points) w.u8(p);
        w.u8(i.volume_flags);
        w.u8(i.panning_flags);
        for (const uint8_t v : i.vibrato) w.u8(v);
        w.u16(i.fadeout);
        w.zeros(22);
        const uint32_t width = i.eight_bit ? 1 : 2;
        const auto length = static_cast<uint32_t>(i.sample.size());
        w.u32(length * width);
        w.u32(i.loop_start * width);
        w.u32((i.loop_length ? i.loop_length : length - i.loop_start) * width);
        w.u8(i.volume);
        w.u8(static_cast<uint8_t>(i.finetune));
        w.u8(i.loop | (i.eight_bit ? 0 : 0x10));
        w.u8(i.panning);
        w.u8(static_cast<uint8_t>(i.relative_note));
        w.u8(0);
        w.text("sample", 22);
        int previous = 0;
        for (const int16_t s : i.sample) {
            const int value = i.eight_bit ? s >> 8 : s;
            if (i.eight_bit)
                w.u8(static_cast<uint32_t>(value - previous));
            else
                w.u16(static_cast<uint32_t>(value - previous));
            previous = value;
        }
    }
    return w.bytes;
}

inline std::vector<int16_t> cycle(size_t length, double (*wave)(double)) {
    std::vector<int16_t> sample(length);
    for (size_t i = 0; i < length; ++i)
        sample[i] = static_cast<int16_t>(std::lround(20'000 * wave(double(i) / double(length))));
    return sample;
}
inline double sine(double t) { return std::sin(2 * M_PI * t); }
inline double saw(double t) { return 2 * t - 1; }

// Two channels, sixteen rows: a tone struck on channel 1 and held, whatever the case
// adds.
inline TestModule tone_module() {
    TestModule m;
    m.patterns.assign(1, std::vector<xm::Cell>(m.rows * m.channels));
    m.patterns[0][0] = {58, 1, 0, 0, 0};
    TestInstrument tone;
    tone.sample = cycle(64, sine);
    m.instruments.push_back(tone);
    return m;
}
inline xm::Cell& cell(TestModule& m, size_t row, size_t channel, size_t pattern = 0) {
    return m.patterns[pattern][row * m.channels + channel];
}

}  // namespace audio
