// The song player: a packed song (packed_song.h) played as the XM player plays its
// module (audio/xm_player.h), reduced to what fits real mode on a 386: integer
// arithmetic only, no allocation, mono, 8-bit samples taken at the nearest point, and
// every volume change ramped as the XM player ramps it, so that nothing clicks. It
// needs no standard library beyond <cstdint>, so the DOS build's sound driver and the
// host's tests compile the same code.
//
// `Memory` reaches the song's bytes:
//   uint8_t u8(uint32_t at); uint16_t u16(uint32_t at); uint32_t u32(uint32_t at);
//   void select_sample(uint32_t data);  // the sample at that offset for sample()
//   int8_t sample(uint16_t index);      // a byte of the sample selected
//
// The folder: song_player.h, this player; packed_song.h, the song's layout, which the
// packer (tools/song_pack) writes; vibrato_wave.h, the vibrato's waves, shared with
// audio/xm_player; xm_cell.h, what a pattern cell's bytes mean, for audio/'s reader and
// player, this player and music/'s writer.
#pragma once

#include <cstdint>

#include "mixer/packed_song.h"
#include "mixer/vibrato_wave.h"
#include "mixer/xm_cell.h"

namespace retrace::mixer {

template <typename Memory>
class SongPlayer {
public:
    // False when `memory` holds no packed song this player can play.
    bool load(const Memory& memory, uint16_t output_hz);
    // Back to the start of the song, every voice silent.
    void restart();
    // The rate the mix is played at, as measured: from the next tick on, ticks and
    // pitches follow it.
    void set_output_hz(uint16_t output_hz) {
        if (output_hz != 0) output_hz_ = output_hz;
    }
    // For ever, from the restart position after the end, or once through.
    void set_looping(bool looping) { looping_ = looping; }
    // Adds `frames` samples of the mix to `mix`, in units of 1/256 of a 16-bit sample;
    // the caller clears it first. After the end of a song that does not loop, silence.
    void render(int32_t* mix, uint16_t frames);
    bool ended() const { return ended_; }

private:
    static constexpr int kFractionBits = 16;
    // A voice's gain keeps 8 bits below what the mix adds up.
    static constexpr int kGainShift = 8;
    static constexpr uint16_t kNoRow = 0xFFFF;

    struct Voice {
        bool active = false;
        uint32_t data = 0;      // the sample's offset in the song
        uint32_t position = 0;  // 16 fraction bits
        uint32_t step = 0;
        uint32_t end = 0;   // where it stops or loops back, 16 fraction bits
        uint32_t span = 0;  // of the loop, 0 for none
        int32_t gain = 0;   // 16 fraction bits
        int32_t target = 0;
        int32_t gain_step = 0;
        uint16_t ramp_left = 0;
        bool dies = false;  // ends when its ramp to silence does

        void ramp_to(int32_t new_gain, uint16_t frames);
        void mix(Memory& memory, int32_t* out, uint16_t frames);
        // On by one step; false when a sample without a loop has ended.
        bool advance();
    };

    struct Channel {
        uint8_t instrument = 0;  // from 1; 0 none
        uint32_t sample = 0;     // offset of the sample struck
        bool has_sample = false;
        Voice voice;
        Voice fading;
        int16_t period = 0;
        uint8_t volume = 0;
        bool key_off = false;
        bool quick_ramp = true;
        int32_t fadeout = 32'768;
        uint16_t volume_tick = 0;
        uint8_t vibrato_position = 0;
        uint32_t vibrato_amplitude = 0;
        uint32_t vibrato_sweep = 0;
    };

    uint32_t instrument_at(uint8_t number) const;
    uint32_t pattern_cells(uint16_t order) const;
    uint16_t pattern_rows(uint16_t order) const;
    uint16_t first_order_from(uint16_t from) const;
    void to_order(uint16_t next);
    bool enter_row();
    void apply(const uint8_t* cell);
    void next_row();
    bool play_tick();
    void play_cell(Channel& channel, const uint8_t* cell);
    void strike(Channel& channel, uint8_t note);
    void reset_instrument(Channel& channel);
    void update(Channel& channel);
    uint32_t step_for(int32_t period) const;
    int32_t envelope_level(uint32_t instrument, uint16_t tick) const;
    uint16_t envelope_next(uint32_t instrument, uint16_t tick, bool released) const;

    Memory memory_{};
    uint16_t output_hz_ = 0;
    uint16_t channel_count_ = 0;
    uint16_t order_count_ = 0;
    uint16_t pattern_count_ = 0;
    uint16_t instrument_count_ = 0;
    uint16_t level_ = 0;
    uint16_t ramp_up_ = 1;
    uint16_t ramp_down_ = 1;
    uint16_t longest_ramp_ = 1;
    bool looping_ = false;
    bool ended_ = false;

    uint16_t order_ = 0;
    uint16_t row_ = 0;
    uint16_t tick_ = 0;
    uint16_t speed_ = 6;
    uint16_t bpm_ = 125;
    uint16_t jump_order_ = kNoRow;
    uint16_t break_row_ = kNoRow;
    uint8_t visited_[kMaxOrders * kMaxRows / 8] = {};
    uint8_t global_volume_ = 64;
    uint16_t tick_frames_left_ = 0;
    uint16_t tick_frames_ = 0;
    Channel channels_[kMaxChannels];
};

// --- the song's position ---

template <typename Memory>
bool SongPlayer<Memory>::load(const Memory& memory, uint16_t output_hz) {
    memory_ = memory;
    for (uint32_t i = 0; i < sizeof kSongMagic; ++i) {
        if (memory_.u8(song::kMagic + i) != kSongMagic[i]) return false;
    }
    channel_count_ = memory_.u16(song::kChannels);
    order_count_ = memory_.u16(song::kOrderCount);
    pattern_count_ = memory_.u16(song::kPatternCount);
    instrument_count_ = memory_.u16(song::kInstrumentCount);
    level_ = memory_.u16(song::kLevel);
    if (channel_count_ == 0 || channel_count_ > kMaxChannels || order_count_ == 0 ||
        order_count_ > kMaxOrders || output_hz == 0) {
        return false;
    }
    output_hz_ = output_hz;
    // The XM player's ramps at 48 kHz, 17 and 46 frames, and at most 2,048.
    ramp_up_ = static_cast<uint16_t>(uint32_t{17} * output_hz / 48'000 + 1);
    ramp_down_ = static_cast<uint16_t>(uint32_t{46} * output_hz / 48'000 + 1);
    longest_ramp_ = static_cast<uint16_t>(uint32_t{2'048} * output_hz / 48'000);
    restart();
    return true;
}

template <typename Memory>
void SongPlayer<Memory>::restart() {
    order_ = 0;
    row_ = 0;
    tick_ = 0;
    speed_ = memory_.u16(song::kSpeed);
    bpm_ = memory_.u16(song::kBpm);
    jump_order_ = kNoRow;
    break_row_ = kNoRow;
    for (uint8_t& byte : visited_) byte = 0;
    to_order(0);
    for (Channel& channel : channels_) channel = Channel{};
    global_volume_ = xm_cell::kFullVolume;
    tick_frames_left_ = 0;
    ended_ = false;
}

template <typename Memory>
uint32_t SongPlayer<Memory>::pattern_cells(uint16_t order) const {
    const uint8_t pattern = memory_.u8(memory_.u32(song::kOrders) + order);
    return memory_.u32(memory_.u32(song::kPatterns) + pattern * pattern::kBytes + pattern::kCells);
}

template <typename Memory>
uint16_t SongPlayer<Memory>::pattern_rows(uint16_t order) const {
    const uint8_t pattern = memory_.u8(memory_.u32(song::kOrders) + order);
    return memory_.u16(memory_.u32(song::kPatterns) + pattern * pattern::kBytes + pattern::kRows);
}

template <typename Memory>
uint16_t SongPlayer<Memory>::first_order_from(uint16_t from) const {
    const uint32_t orders = memory_.u32(song::kOrders);
    while (from < order_count_ && memory_.u8(orders + from) >= pattern_count_) ++from;
    return from;
}

// Orders that name no pattern are passed over; past the last, the song goes on from
// its restart position, or from its first order with a pattern.
template <typename Memory>
void SongPlayer<Memory>::to_order(uint16_t next) {
    next = first_order_from(next);
    if (next >= order_count_) next = first_order_from(memory_.u16(song::kRestart));
    if (next >= order_count_) next = first_order_from(0);
    order_ = next;
}

template <typename Memory>
bool SongPlayer<Memory>::enter_row() {
    const uint32_t key = uint32_t{order_} * kMaxRows + row_;
    const uint8_t bit = static_cast<uint8_t>(1u << (key & 7));
    if (visited_[key >> 3] & bit) return false;
    visited_[key >> 3] |= bit;
    return true;
}

template <typename Memory>
void SongPlayer<Memory>::apply(const uint8_t* cell) {
    namespace effect = xm_cell::effect;
    const uint8_t parameter = cell[4];
    switch (cell[3]) {
        case effect::kPositionJump: jump_order_ = parameter; break;
        case effect::kPatternBreak: break_row_ = effect::break_row(parameter); break;
        case effect::kSetSpeed:
            if (parameter == 0) break;
            if (parameter < effect::kFirstTempo) {
                speed_ = parameter;
            } else {
                bpm_ = parameter;
            }
            break;
        default: break;
    }
}

template <typename Memory>
void SongPlayer<Memory>::next_row() {
    if (jump_order_ != kNoRow || break_row_ != kNoRow) {
        to_order(jump_order_ != kNoRow ? jump_order_ : static_cast<uint16_t>(order_ + 1));
        row_ = break_row_ != kNoRow ? break_row_ : 0;
        if (row_ >= pattern_rows(order_)) row_ = 0;
        jump_order_ = kNoRow;
        break_row_ = kNoRow;
        return;
    }
    if (++row_ < pattern_rows(order_)) return;
    row_ = 0;
    to_order(static_cast<uint16_t>(order_ + 1));
}

// --- the mix ---

template <typename Memory>
void SongPlayer<Memory>::render(int32_t* mix, uint16_t frames) {
    uint16_t done = 0;
    while (done < frames && !ended_) {
        if (tick_frames_left_ == 0 && !play_tick()) {
            ended_ = true;
            break;
        }
        const uint16_t left = static_cast<uint16_t>(frames - done);
        const uint16_t count = tick_frames_left_ < left ? tick_frames_left_ : left;
        for (uint16_t c = 0; c < channel_count_; ++c) {
            channels_[c].voice.mix(memory_, mix + done, count);
            channels_[c].fading.mix(memory_, mix + done, count);
        }
        tick_frames_left_ = static_cast<uint16_t>(tick_frames_left_ - count);
        done = static_cast<uint16_t>(done + count);
    }
}

template <typename Memory>
void SongPlayer<Memory>::Voice::ramp_to(int32_t new_gain, uint16_t frames) {
    target = new_gain;
    if (new_gain == gain) {
        ramp_left = 0;
        return;
    }
    ramp_left = frames;
    gain_step = (new_gain - gain) / frames;
}

// One voice into the mix: through its ramp, sample by sample, then at its gain.
template <typename Memory>
void SongPlayer<Memory>::Voice::mix(Memory& memory, int32_t* out, uint16_t frames) {
    if (!active) return;
    memory.select_sample(data);
    uint16_t i = 0;
    while (i < frames) {
        const uint16_t left = static_cast<uint16_t>(frames - i);
        if (ramp_left > 0) {
            const uint16_t run = ramp_left < left ? ramp_left : left;
            for (uint16_t n = 0; n < run; ++n, ++i) {
                gain += gain_step;
                out[i] += memory.sample(static_cast<uint16_t>(position >> kFractionBits)) *
                          (gain >> kGainShift);
                if (!advance()) return;
            }
            ramp_left = static_cast<uint16_t>(ramp_left - run);
            if (ramp_left == 0) {
                gain = target;
                if (dies) {
                    active = false;
                    return;
                }
            }
            continue;
        }
        const int32_t level = gain >> kGainShift;
        if (level == 0) {
            // Silent (a note faded out but looping on): only the position moves on.
            for (uint16_t n = 0; n < left; ++n, ++i) {
                if (!advance()) return;
            }
            continue;
        }
        for (uint16_t n = 0; n < left; ++n, ++i) {
            out[i] += memory.sample(static_cast<uint16_t>(position >> kFractionBits)) * level;
            if (!advance()) return;
        }
    }
}

template <typename Memory>
bool SongPlayer<Memory>::Voice::advance() {
    position += step;
    if (position < end) return true;
    if (span == 0) {
        active = false;
        return false;
    }
    do {
        position -= span;
    } while (position >= end);
    return true;
}

// --- the channels ---

template <typename Memory>
uint32_t SongPlayer<Memory>::instrument_at(uint8_t number) const {
    return memory_.u32(song::kInstruments) + uint32_t{number - 1u} * instrument::kBytes;
}

template <typename Memory>
bool SongPlayer<Memory>::play_tick() {
    if (tick_ == 0) {
        if (!enter_row()) {
            if (!looping_) return false;
            for (uint8_t& byte : visited_) byte = 0;
            enter_row();
        }
        const uint32_t cells = pattern_cells(order_) + uint32_t{row_} * channel_count_ * kCellBytes;
        const uint8_t global_volume = global_volume_;
        for (uint16_t c = 0; c < channel_count_; ++c) {
            uint8_t cell[kCellBytes];
            for (uint32_t b = 0; b < kCellBytes; ++b)
                cell[b] = memory_.u8(cells + c * kCellBytes + b);
            apply(cell);
            play_cell(channels_[c], cell);
        }
        if (global_volume_ != global_volume) {
            for (uint16_t c = 0; c < channel_count_; ++c) channels_[c].quick_ramp = true;
        }
    }
    // 2.5 / bpm seconds, rounded down.
    tick_frames_ = static_cast<uint16_t>(uint32_t{output_hz_} * 5 / (2u * bpm_));
    for (uint16_t c = 0; c < channel_count_; ++c) update(channels_[c]);
    tick_frames_left_ = tick_frames_;
    if (++tick_ >= speed_) {
        tick_ = 0;
        next_row();
    }
    return true;
}

// A cell as the XM player plays it: the instrument and the note, the volume column, then
// the effects on the channel's sound (apply took those on the song's position and pace).
template <typename Memory>
void SongPlayer<Memory>::play_cell(Channel& channel, const uint8_t* cell) {
    using xm_cell::kFullVolume;
    using xm_cell::kKeyOff;
    namespace effect = xm_cell::effect;
    const uint8_t note = cell[0], instrument = cell[1], volume = cell[2];
    const uint8_t number = cell[3], parameter = cell[4];
    if (instrument != 0) channel.instrument = instrument <= instrument_count_ ? instrument : 0;
    if (note == kKeyOff) {
        channel.key_off = true;
        if (channel.instrument == 0 ||
            memory_.u8(instrument_at(channel.instrument) + instrument::kPointCount) == 0) {
            channel.volume = 0;
            channel.quick_ramp = true;
        }
    } else if (note != 0) {
        strike(channel, note);
    }
    if (instrument != 0 && note != kKeyOff) reset_instrument(channel);
    if (xm_cell::sets_volume(volume)) {
        channel.volume = static_cast<uint8_t>(volume - xm_cell::kSetVolume);
        channel.quick_ramp = true;
    } else if (xm_cell::sets_panning(volume)) {
        channel.quick_ramp = true;  // panning: the mix is mono
    }
    switch (number) {
        case effect::kSetPanning: channel.quick_ramp = true; break;
        case effect::kSetVolume:
            channel.volume = parameter < kFullVolume ? parameter : kFullVolume;
            channel.quick_ramp = true;
            break;
        case effect::kSetGlobalVolume:
            global_volume_ = parameter < kFullVolume ? parameter : kFullVolume;
            break;
        default: break;
    }
}

// A new note: the one sounding dies away on a voice of its own, the new one starts
// from nothing at the sample's start.
template <typename Memory>
void SongPlayer<Memory>::strike(Channel& channel, uint8_t note) {
    const auto cut = [&] {
        channel.fading = channel.voice;
        channel.fading.ramp_to(0, ramp_down_);
        channel.fading.dies = true;
        if (channel.fading.ramp_left == 0) channel.fading.active = false;
        channel.voice = Voice{};
        channel.has_sample = false;
    };
    if (channel.instrument == 0) return cut();
    const uint8_t index =
        memory_.u8(instrument_at(channel.instrument) + instrument::kSampleOfNote + note - 1);
    if (index >= memory_.u16(song::kSampleCount)) return cut();
    const uint32_t sample = memory_.u32(song::kSamples) + uint32_t{index} * sample::kBytes;
    const int real_note =
        note - 1 + static_cast<int8_t>(memory_.u8(sample + sample::kRelativeNote));
    if (real_note < 0 || real_note >= 119) return;
    cut();
    const uint16_t length = memory_.u16(sample + sample::kLength);
    if (length == 0) return;
    channel.sample = sample;
    channel.has_sample = true;
    Voice& voice = channel.voice;
    voice.active = true;
    voice.data = memory_.u32(sample + sample::kData);
    const bool looped = memory_.u8(sample + sample::kLooped) != 0;
    const uint32_t loop_start = memory_.u16(sample + sample::kLoopStart);
    const uint32_t loop_end = memory_.u16(sample + sample::kLoopEnd);
    voice.end = (looped ? loop_end : length) << kFractionBits;
    voice.span = looped ? (loop_end - loop_start) << kFractionBits : 0;
    // FastTracker 2 takes the finetune in sixteenths of a semitone.
    const int finetune = static_cast<int8_t>(memory_.u8(sample + sample::kFinetune));
    channel.period = static_cast<int16_t>(7'680 - real_note * 64 - (finetune >> 3) * 4);
    channel.quick_ramp = true;
}

template <typename Memory>
void SongPlayer<Memory>::reset_instrument(Channel& channel) {
    if (channel.has_sample) channel.volume = memory_.u8(channel.sample + sample::kVolume);
    channel.key_off = false;
    channel.fadeout = 32'768;
    channel.volume_tick = 0;
    channel.vibrato_position = 0;
    channel.quick_ramp = true;
    if (channel.instrument == 0) return;
    const uint32_t at = instrument_at(channel.instrument);
    const uint32_t depth = memory_.u8(at + instrument::kVibratoDepth);
    const uint8_t sweep = memory_.u8(at + instrument::kVibratoSweep);
    if (sweep != 0) {
        channel.vibrato_amplitude = 0;
        channel.vibrato_sweep = (depth << 8) / sweep;
    } else {
        channel.vibrato_amplitude = depth << 8;
        channel.vibrato_sweep = 0;
    }
}

// The envelope's level at `tick`, 0 to 64 x 256, between its points.
template <typename Memory>
int32_t SongPlayer<Memory>::envelope_level(uint32_t at, uint16_t tick) const {
    const uint8_t points = memory_.u8(at + instrument::kPointCount);
    const uint32_t p = at + instrument::kPoints;
    uint16_t a_tick = memory_.u16(p);
    int32_t a_level = memory_.u8(p + 2);
    if (tick <= a_tick) return a_level << 8;
    for (uint8_t i = 1; i < points; ++i) {
        const uint16_t b_tick = memory_.u16(p + i * 4u);
        const int32_t b_level = memory_.u8(p + i * 4u + 2);
        if (tick < b_tick && b_tick > a_tick) {
            return (a_level << 8) + (b_level - a_level) * 256 * (tick - a_tick) / (b_tick - a_tick);
        }
        a_tick = b_tick;
        a_level = b_level;
    }
    return a_level << 8;
}

// The tick after `tick`: held at the sustain point until the release, back to the loop's
// start at its end, and no further than the last point.
template <typename Memory>
uint16_t SongPlayer<Memory>::envelope_next(uint32_t at, uint16_t tick, bool released) const {
    const uint8_t points = memory_.u8(at + instrument::kPointCount);
    const uint32_t p = at + instrument::kPoints;
    const uint8_t sustain = memory_.u8(at + instrument::kSustain);
    if (sustain != kNoPoint && !released && tick == memory_.u16(p + sustain * 4u)) return tick;
    if (tick >= memory_.u16(p + (points - 1u) * 4u)) return tick;
    ++tick;
    const uint8_t loop_start = memory_.u8(at + instrument::kLoopStart);
    if (loop_start != kNoPoint) {
        const uint8_t loop_end = memory_.u8(at + instrument::kLoopEnd);
        if (tick == memory_.u16(p + loop_end * 4u)) tick = memory_.u16(p + loop_start * 4u);
    }
    return tick;
}

// The step through the sample for a linear period, 16 fraction bits: 8,363 Hz at
// period 4,608, an octave up every 768 periods lower.
template <typename Memory>
uint32_t SongPlayer<Memory>::step_for(int32_t period) const {
    const int32_t q = 4'608 - period;
    int32_t octave = q >= 0 ? q / 768 : -((767 - q) / 768);
    const uint32_t r = static_cast<uint32_t>(q - octave * 768);
    const uint32_t hz256 = memory_.u32(memory_.u32(song::kPitches) + r * 4);
    // hz x 65,536 / rate = hz256 x 256 / rate.
    const uint32_t scaled = hz256 << 8;
    uint32_t step = scaled / output_hz_;
    uint32_t remainder = scaled % output_hz_;
    for (; octave > 0; --octave) {
        step = step * 2 + remainder * 2 / output_hz_;
        remainder = remainder * 2 % output_hz_;
    }
    if (octave < 0) step >>= -octave;
    return step;
}

// Once a tick: the envelope, the fadeout and the vibrato give the voice its gain and
// its pitch for the tick.
template <typename Memory>
void SongPlayer<Memory>::update(Channel& channel) {
    Voice& voice = channel.voice;
    if (!voice.active) return;
    int32_t envelope = 64 << 8;
    int32_t period = channel.period;
    if (channel.instrument != 0) {
        const uint32_t at = instrument_at(channel.instrument);
        if (channel.key_off) {
            channel.fadeout -= memory_.u16(at + instrument::kFadeout);
            if (channel.fadeout < 0) channel.fadeout = 0;
        }
        if (memory_.u8(at + instrument::kPointCount) != 0) {
            envelope = envelope_level(at, channel.volume_tick);
            channel.volume_tick = envelope_next(at, channel.volume_tick, channel.key_off);
        }
        const uint8_t depth = memory_.u8(at + instrument::kVibratoDepth);
        if (depth != 0) {
            if (channel.vibrato_sweep != 0 && !channel.key_off) {
                channel.vibrato_amplitude += channel.vibrato_sweep;
                if ((channel.vibrato_amplitude >> 8) > depth) {
                    channel.vibrato_amplitude = uint32_t{depth} << 8;
                    channel.vibrato_sweep = 0;
                }
            }
            channel.vibrato_position = static_cast<uint8_t>(
                channel.vibrato_position + memory_.u8(at + instrument::kVibratoRate));
            const int wave =
                vibrato_wave(memory_.u8(at + instrument::kVibratoType), channel.vibrato_position);
            period += wave * static_cast<int32_t>(channel.vibrato_amplitude) / 256 / 64;
        }
    }
    voice.step = step_for(period);

    // volume x global volume (0 to 4,096) x envelope x fadeout, then the song's level: a
    // sample's byte times the gain is the mix in units of 1/256 of a 16-bit sample, with
    // kGainShift bits more while it ramps.
    uint32_t gain = uint32_t{channel.volume} * global_volume_;
    gain = gain * static_cast<uint32_t>(envelope) >> 14;
    gain = gain * (static_cast<uint32_t>(channel.fadeout) >> 3) >> 12;
    const auto target = static_cast<int32_t>(gain * level_);  // 4,096 x 768 x 256 at most
    uint16_t frames = target > voice.gain ? ramp_up_ : ramp_down_;
    const bool sounding = voice.gain != 0;
    if (!channel.quick_ramp && sounding && target != 0) {
        frames = tick_frames_ < frames          ? frames
                 : tick_frames_ > longest_ramp_ ? longest_ramp_
                                                : tick_frames_;
    }
    voice.ramp_to(target, frames);
    channel.quick_ramp = false;
}

}  // namespace retrace::mixer
