// Small XM modules written out byte by byte for the players' tests: every field the
// players read, set as a case needs it, and a two-channel tone to start from.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/xm_module.h"

namespace retrace::audio {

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

inline constexpr uint8_t kKeyOffNote = xm::kKeyOff;

struct FeatureCase {
    const char* name;
    void (*make)(TestModule& m);
};

// What the players play, each a change to the tone module: every player's tests go
// through the table.
inline const FeatureCase kFeatures[] = {
    {"eight_bit_ping_pong_loop",
     [](TestModule& m) {
         m.instruments[0].sample = cycle(100, saw);
         m.instruments[0].eight_bit = true;
         m.instruments[0].loop = 2;
         m.instruments[0].loop_start = 40;
     }},
    {"sample_without_loop_and_new_notes_over_it",
     [](TestModule& m) {
         m.instruments[0].sample = cycle(64, sine);
         m.instruments[0].sample.resize(64 * 300);
         for (size_t i = 64; i < m.instruments[0].sample.size(); ++i)
             m.instruments[0].sample[i] =
                 static_cast<int16_t>(m.instruments[0].sample[i % 64] * 0.5);
         m.instruments[0].loop = 0;
         cell(m, 5, 0) = {61, 1, 0, 0, 0};
         cell(m, 9, 0) = {49, 0, 0, 0, 0};  // no instrument: the volume stays
         cell(m, 10, 0) = {0, 1, 0, 0, 0};  // no note: the volume back to the sample's
     }},
    {"panning_from_effect_8_and_the_volume_column",
     [](TestModule& m) {
         m.instruments[0].panning = 30;
         cell(m, 4, 0).effect = 0x8;
         cell(m, 4, 0).parameter = 220;
         cell(m, 8, 0).volume = 0xC4;
         cell(m, 12, 0).volume = 0xCF;
     }},
    {"volume_from_effect_c_the_volume_column_and_global_volume",
     [](TestModule& m) {
         cell(m, 0, 0).volume = 0x10 + 40;
         cell(m, 3, 0).effect = 0xC;
         cell(m, 3, 0).parameter = 20;
         cell(m, 6, 0).volume = 0x10 + 64;
         cell(m, 9, 1).effect = 0x10;
         cell(m, 9, 1).parameter = 24;
         cell(m, 13, 0) = {kKeyOffNote, 0, 0, 0, 0};
     }},
    {"volume_envelope_with_sustain_fading_out_after_key_off",
     [](TestModule& m) {
         TestInstrument& i = m.instruments[0];
         i.volume_envelope = {{0, 0}, {3, 64}, {12, 20}, {30, 50}, {60, 0}};
         i.volume_flags = 1 | 2;
         i.volume_points = {2, 0, 0};
         i.fadeout = 1'500;
         cell(m, 6, 0) = {kKeyOffNote, 0, 0, 0, 0};
     }},
    {"envelopes_with_loops",
     [](TestModule& m) {
         TestInstrument& i = m.instruments[0];
         i.volume_envelope = {{0, 64}, {5, 10}, {9, 50}, {20, 30}};
         i.volume_flags = 1 | 4;
         i.volume_points = {0, 1, 2};
         i.panning_envelope = {{0, 0}, {7, 64}, {14, 0}};
         i.panning_flags = 1 | 4;
         i.panning_points = {0, 0, 2};
         i.panning = 90;
     }},
    {"sine_and_square_instrument_vibrato",
     [](TestModule& m) {
         m.instruments[0].vibrato = {0, 0, 15, 20};
         TestInstrument square = m.instruments[0];
         square.vibrato = {1, 10, 10, 9};
         m.instruments.push_back(square);
         cell(m, 0, 1) = {65, 2, 0x10 + 40, 0, 0};
     }},
    {"ramp_vibratos",
     [](TestModule& m) {
         m.instruments[0].vibrato = {2, 0, 12, 30};
         TestInstrument ramp = m.instruments[0];
         ramp.vibrato = {3, 0, 12, 17};
         m.instruments.push_back(ramp);
         cell(m, 0, 1) = {65, 2, 0x10 + 40, 0, 0};
     }},
    {"finetune_and_relative_note",
     [](TestModule& m) {
         m.instruments[0].finetune = -70;
         m.instruments[0].relative_note = -5;
         cell(m, 8, 0) = {80, 1, 0, 0, 0};
     }},
    {"speed_and_tempo_changes",
     [](TestModule& m) {
         cell(m, 2, 1).effect = 0xF;
         cell(m, 2, 1).parameter = 3;
         cell(m, 5, 1).effect = 0xF;
         cell(m, 5, 1).parameter = 97;
         cell(m, 7, 0) = {54, 1, 0, 0, 0};
         cell(m, 9, 1).effect = 0xF;
         cell(m, 9, 1).parameter = 200;
         cell(m, 11, 0) = {62, 1, 0, 0, 0};
     }},
    {"pattern_break_and_position_jump",
     [](TestModule& m) {
         m.patterns.push_back(m.patterns[0]);
         m.order = {0, 1, 0, 1};
         cell(m, 5, 1).effect = 0xD;
         cell(m, 5, 1).parameter = 0x12;
         cell(m, 0, 0, 1) = {70, 1, 0, 0, 0};
         cell(m, 14, 1, 1).effect = 0xB;
         cell(m, 14, 1, 1).parameter = 3;
     }},
    {"an_order_naming_no_pattern_and_a_restart_position",
     [](TestModule& m) {
         m.order = {0, 7, 0};
         m.restart = 2;
     }},
};

}  // namespace retrace::audio
