// An Extended Module (XM) read from its bytes into what the XM player needs: the order
// of patterns, the patterns' cells unpacked, the instruments with their samples decoded
// to 16 bits. Every count, size and offset is checked against the bytes there are, so
// no file, however damaged, is read outside its bytes; what the player does not play is
// refused at reading, with the feature named.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mixer/xm_cell.h"
#include "refusal/refusal.h"

namespace retrace::audio::xm {

inline constexpr size_t kMaxChannels = 32;
inline constexpr size_t kMaxEnvelopePoints = 12;
using mixer::xm_cell::kKeyOff;  // notes 1 (C-0) to 96 (B-7), then the release

struct Cell {
    uint8_t note = 0;        // 0: none
    uint8_t instrument = 0;  // from 1; 0: none
    uint8_t volume = 0;      // the volume column; 0: none
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

struct Pattern {
    uint16_t rows = 64;
    std::vector<Cell> cells;  // row by row, the module's channels in each
};

struct Envelope {
    struct Point {
        uint16_t tick = 0;
        uint8_t level = 0;  // 0 to 64
    };
    std::vector<Point> points;  // empty: off
    std::optional<uint8_t> sustain;
    std::optional<std::pair<uint8_t, uint8_t>> loop;  // first and last point
};

enum class Loop : uint8_t { none, forward, ping_pong };

struct Sample {
    std::vector<int16_t> data;  // 8-bit samples scaled to 16
    uint32_t loop_start = 0;    // in samples
    uint32_t loop_end = 0;
    Loop loop = Loop::none;
    uint8_t volume = 64;
    int8_t finetune = 0;  // 1/128 semitone
    uint8_t panning = 128;
    int8_t relative_note = 0;
};

struct Instrument {
    std::array<uint8_t, 96> sample_of_note{};  // an index into samples
    std::vector<Sample> samples;
    Envelope volume_envelope;
    Envelope panning_envelope;
    uint16_t fadeout = 0;      // after the release, of 32,768 per tick
    uint8_t vibrato_type = 0;  // 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
};

struct Module {
    std::string title;
    uint16_t channels = 0;
    uint16_t restart_position = 0;
    uint16_t speed = 6;  // ticks a row
    uint16_t bpm = 125;  // a tick lasts 2.5 / bpm seconds
    std::vector<uint8_t> order;
    std::vector<Pattern> patterns;  // an order naming a missing pattern is passed over
    std::vector<Instrument> instruments;
};

// The module, or the refusal with the reason in one line ("pattern 3 ends past the end
// of the file", "effect 4xx (vibrato) ... is not supported").
Result<Module> read_module(std::span<const uint8_t> bytes);

}  // namespace retrace::audio::xm
