// A tracker module in the Extended Module (XM) format: the song's order of patterns,
// the patterns' rows of notes and effects, and instruments of one 16-bit sample each
// with a volume envelope. encode_xm writes it as a .xm file's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/xm_cell.h"

namespace retrace::music {

// Notes: 1 is C-0, 49 C-4, 58 A-4 (440 Hz with a sample tuned to it); kKeyOff releases.
using mixer::xm_cell::kKeyOff;
// Volume column: kSetVolume + level (0 to 64) sets the volume.
using mixer::xm_cell::kSetVolume;

struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;  // from 1; 0: none
    uint8_t volume = 0;      // volume column; 0: none
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

struct Pattern {
    uint16_t rows = 64;
    uint16_t channels = 0;
    std::vector<Cell> cells;  // row by row, channels x rows

    Pattern(uint16_t row_count, uint16_t channel_count)
        : rows(row_count), channels(channel_count), cells(size_t{row_count} * channel_count) {}
    Cell& at(uint16_t row, uint16_t channel) { return cells.at(size_t{row} * channels + channel); }
    const Cell& at(uint16_t row, uint16_t channel) const {
        return cells.at(size_t{row} * channels + channel);
    }
};

struct EnvelopePoint {
    uint16_t tick = 0;
    uint16_t level = 0;  // 0 to 64
};

struct Instrument {
    std::string name;
    std::vector<int16_t> sample;
    uint32_t loop_start = 0;   // in samples
    uint32_t loop_length = 0;  // 0: no loop
    uint8_t volume = 64;
    int8_t finetune = 0;       // 1/128 semitone
    int8_t relative_note = 0;  // semitones from C-4 at 8,363 Hz
    uint8_t panning = 128;
    std::vector<EnvelopePoint> envelope;  // up to 12; empty: none
    int sustain_point = -1;               // -1: none
    uint16_t fadeout = 0;                 // after key off, per tick, of 32,768
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
};

struct Module {
    std::string name;
    uint16_t channels = 0;
    uint16_t speed = 6;  // ticks a row
    uint16_t bpm = 125;  // a tick lasts 2.5 / bpm seconds
    uint16_t restart_position = 0;
    std::vector<uint8_t> order;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The .xm bytes: header (linear frequency table), packed patterns, instruments with
// their samples delta-encoded. Throws std::invalid_argument for a module the format
// cannot hold.
std::vector<uint8_t> encode_xm(const Module& module);

}  // namespace retrace::music
