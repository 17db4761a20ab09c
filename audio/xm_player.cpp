#include "audio/xm_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/audio_sink.h"
#include "mixer/vibrato_wave.h"
#include "mixer/xm_cell.h"

namespace retrace::audio {

namespace {

namespace effect = mixer::xm_cell::effect;
using mixer::xm_cell::kFullVolume;

constexpr int kFractionBits = 32;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
constexpr size_t kRowsPerOrder = 256;

// A full-scale sample at full volume, panned to one side, leaves the mixer at 3/8 of
// full scale, as libopenmpt's mixer leaves it for an XM module.
constexpr float kMixLevel = 0.375f;
// Volume ramps: 363 us up, 952 us down for a change from the pattern or a new note; a
// change of the envelopes, the fadeout or the volume between two sounding levels
// ramps over the whole tick, at most 2,048 frames.
constexpr uint32_t kRampUpFrames = 17;
constexpr uint32_t kRampDownFrames = 46;
constexpr uint32_t kLongestRamp = 2'048;

// Linear periods: 64 a semitone, 7,680 at C-0; C-4 (4,608) plays a sample at 8,363 Hz.
constexpr int kPeriodC0 = 7'680;
constexpr int kPeriodC4 = 4'608;
constexpr double kC4Hz = 8'363;

// The envelope's level (0 to 64) at `tick`, interpolated between its points.
float envelope_level(const xm::Envelope& envelope, uint16_t tick) {
    const auto& points = envelope.points;
    if (tick <= points.front().tick) return points.front().level;
    for (size_t i = 1; i < points.size(); ++i) {
        const xm::Envelope::Point& a = points[i - 1];
        const xm::Envelope::Point& b = points[i];
        if (tick < b.tick && b.tick > a.tick) {
            return a.level +
                   float(b.level - a.level) * float(tick - a.tick) / float(b.tick - a.tick);
        }
    }
    return points.back().level;
}

// The tick after `tick`: held at the sustain point until the release, back to the loop's
// start at its end, and no further than the last point.
uint16_t envelope_next(const xm::Envelope& envelope, uint16_t tick, bool released) {
    if (envelope.sustain && !released && tick == envelope.points[*envelope.sustain].tick)
        return tick;
    if (tick >= envelope.points.back().tick) return tick;
    ++tick;
    if (envelope.loop && tick == envelope.points[envelope.loop->second].tick)
        tick = envelope.points[envelope.loop->first].tick;
    return tick;
}

}  // namespace

// --- the song's position ---

bool XmPlayer::Sequencer::enter_row() {
    const size_t key = order * kRowsPerOrder + row;
    if (visited[key]) return false;
    visited[key] = true;
    return true;
}

void XmPlayer::Sequencer::apply(const xm::Cell& cell) {
    switch (cell.effect) {
        case effect::kPositionJump: jump_order = cell.parameter; break;
        case effect::kPatternBreak: break_row = effect::break_row(cell.parameter); break;
        case effect::kSetSpeed:
            if (cell.parameter == 0) break;
            if (cell.parameter < effect::kFirstTempo)
                speed = cell.parameter;
            else
                bpm = cell.parameter;
            break;
        default: break;
    }
}

// 2.5 / bpm seconds, rounded down as libopenmpt rounds it, every tick the same.
uint32_t XmPlayer::Sequencer::tick_frames() const { return kSampleRate * 5 / (2u * bpm); }

void XmPlayer::Sequencer::next_row(const XmPlayer& player) {
    if (jump_order || break_row) {
        to_order(player, jump_order ? *jump_order : order + 1);
        row = break_row.value_or(0);
        if (row >= player.pattern_at(order).rows) row = 0;
        jump_order.reset();
        break_row.reset();
        return;
    }
    if (++row < player.pattern_at(order).rows) return;
    row = 0;
    to_order(player, order + 1);
}

// Past the last order the song goes on from its restart position, and orders that name
// no pattern are passed over; where none from the restart position to the end names one,
// the song goes on from its first order that does (the module has one).
void XmPlayer::Sequencer::to_order(const XmPlayer& player, size_t next) {
    const xm::Module& module = player.module_;
    const size_t orders = module.order.size();
    const auto first_from = [&](size_t from) {
        while (from < orders && module.order[from] >= module.patterns.size()) ++from;
        return from;
    };
    next = first_from(next);
    if (next >= orders) next = first_from(module.restart_position);
    if (next >= orders) next = first_from(0);
    order = next;
}

// --- a voice ---

void XmPlayer::Voice::ramp_to(float new_left, float new_right, uint32_t frames) {
    target_left = new_left;
    target_right = new_right;
    if (new_left == left && new_right == right) {
        ramp_left = 0;
        return;
    }
    ramp_left = frames;
    step_left = (new_left - left) / float(frames);
    step_right = (new_right - right) / float(frames);
}

float XmPlayer::Voice::tap(int64_t index) const {
    const xm::Sample& s = *sample;
    const auto length = static_cast<int64_t>(s.data.size());
    const int64_t start = s.loop_start;
    const int64_t end = s.loop_end;
    const int64_t span = end - start;
    switch (s.loop) {
        case xm::Loop::none: break;
        case xm::Loop::forward:
            if (index >= end) index = start + (index - start) % span;
            if (looped && index < start) index = end - 1 - (start - 1 - index) % span;
            break;
        case xm::Loop::ping_pong:
            if (index >= end) index = std::max(start, end - 1 - (index - end) % span);
            if (looped && index < start)
                index = std::min(end - 1, start + (start - 1 - index) % span);
            break;
    }
    return index >= 0 && index < length ? float(s.data[static_cast<size_t>(index)]) : 0.0f;
}

namespace {

// Catmull-Rom through four samples, at `t` from b to c.
float spline(float a, float b, float c, float d, float t) {
    return b + 0.5f * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
}

}  // namespace

float XmPlayer::Voice::interpolated() const {
    const int64_t i = position >> kFractionBits;
    const float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
    const xm::Sample& s = *sample;
    const int64_t limit = s.loop == xm::Loop::none ? int64_t(s.data.size()) : int64_t(s.loop_end);
    if (i >= 1 && i + 2 < limit && !(looped && i - 1 < int64_t(s.loop_start))) {
        const int16_t* p = s.data.data() + i;
        return spline(p[-1], p[0], p[1], p[2], t);
    }
    return interpolated_at_edges(i, t);
}

// Near the sample's ends or its loop's, where the points come from across the loop.
float XmPlayer::Voice::interpolated_at_edges(int64_t i, float t) const {
    return spline(tap(i - 1), tap(i), tap(i + 1), tap(i + 2), t);
}

void XmPlayer::Voice::advance() {
    const xm::Sample& s = *sample;
    position += backward ? -step : step;
    switch (s.loop) {
        case xm::Loop::none:
            if ((position >> kFractionBits) >= int64_t(s.data.size())) sample = nullptr;
            break;
        case xm::Loop::forward: {
            const int64_t end = int64_t{s.loop_end} << kFractionBits;
            if (position >= end) {
                const int64_t span = int64_t{s.loop_end - s.loop_start} << kFractionBits;
                position = end - span + (position - end) % span;
                looped = true;
            }
            break;
        }
        case xm::Loop::ping_pong: {
            const int64_t start = int64_t{s.loop_start} << kFractionBits;
            const int64_t end = int64_t{s.loop_end} << kFractionBits;
            for (int bounce = 0; bounce < 64; ++bounce) {
                if (!backward && position >= end) {
                    position = 2 * end - position;
                    backward = true;
                    looped = true;
                } else if (backward && position < start) {
                    position = 2 * start - position;
                    backward = false;
                } else {
                    break;
                }
            }
            if (looped) position = std::clamp(position, start, end - 1);
            break;
        }
    }
}

size_t XmPlayer::Voice::steady_frames(size_t most) const {
    if (backward || step <= 0) return 0;
    // A ramp's last frame sets the volume it ramps to, and may end the voice.
    if (ramp_left > 0) most = std::min<size_t>(most, ramp_left - 1);
    const xm::Sample& s = *sample;
    const int64_t limit = s.loop == xm::Loop::none ? int64_t(s.data.size()) : int64_t(s.loop_end);
    const int64_t index = position >> kFractionBits;
    if (index < 1 || (looped && index - 1 < int64_t(s.loop_start))) return 0;
    // Below inner_end the four points lie inside the sample (or its loop); below the
    // sample's end or the loop's, advancing only adds the step.
    const int64_t inner_end = (limit - 2) << kFractionBits;
    const int64_t end = limit << kFractionBits;
    if (position >= inner_end) return 0;
    const int64_t inside = (inner_end - position + step - 1) / step;
    const int64_t before_end = (end - 1 - position) / step;
    return static_cast<size_t>(std::min({int64_t(most), inside, before_end}));
}

void XmPlayer::Voice::mix_steady(float* out, size_t frames) {
    int64_t at = position;
    const auto point = [data = sample->data.data()](int64_t where) {
        const int16_t* p = data + (where >> kFractionBits);
        return spline(p[-1], p[0], p[1], p[2], float(uint32_t(where)) * (1.0f / 4294967296.0f));
    };
    if (ramp_left > 0) {
        for (size_t i = 0; i < frames; ++i) {
            left += step_left;
            right += step_right;
            if (left != 0 || right != 0) {
                const float value = point(at);
                out[2 * i] += value * left;
                out[2 * i + 1] += value * right;
            }
            at += step;
        }
        ramp_left -= static_cast<uint32_t>(frames);
    } else if (left != 0 || right != 0) {
        for (size_t i = 0; i < frames; ++i) {
            const float value = point(at);
            out[2 * i] += value * left;
            out[2 * i + 1] += value * right;
            at += step;
        }
    } else {
        at += step * int64_t(frames);
    }
    position = at;
}

void XmPlayer::Voice::mix(float* out, size_t frames) {
    for (size_t i = 0; i < frames && sample != nullptr; ++i) {
        // Stretches with nothing to watch for, as most are, in one tight loop.
        if (const size_t steady = steady_frames(frames - i); steady > 0) {
            mix_steady(out + 2 * i, steady);
            i += steady - 1;
            continue;
        }
        if (ramp_left > 0) {
            left += step_left;
            right += step_right;
            if (--ramp_left == 0) {
                left = target_left;
                right = target_right;
                if (dies) {
                    sample = nullptr;
                    return;
                }
            }
        }
        if (left != 0 || right != 0) {
            const float value = interpolated();
            out[2 * i] += value * left;
            out[2 * i + 1] += value * right;
        }
        advance();
    }
}

// --- the player ---

Result<XmPlayer> XmPlayer::load(std::span<const uint8_t> module) {
    Result<xm::Module> read = xm::read_module(module);
    if (!read) return read.refusal();
    return XmPlayer(std::move(*read));
}

XmPlayer::XmPlayer(xm::Module module) : module_(std::move(module)) {
    // Once through, as the rows go by: the speed and tempo they set and where they jump.
    restart();
    uint64_t frames = 0;
    Sequencer walk = sequencer_;
    while (walk.enter_row()) {
        const xm::Pattern& pattern = pattern_at(walk.order);
        for (uint16_t c = 0; c < module_.channels; ++c)
            walk.apply(pattern.cells[size_t{walk.row} * module_.channels + c]);
        for (uint16_t tick = 0; tick < walk.speed; ++tick) frames += walk.tick_frames();
        walk.next_row(*this);
    }
    duration_seconds_ = double(frames) / kSampleRate;
}

const xm::Pattern& XmPlayer::pattern_at(size_t order) const {
    return module_.patterns[module_.order[order]];
}

void XmPlayer::restart() {
    sequencer_ = Sequencer{};
    sequencer_.speed = module_.speed;
    sequencer_.bpm = module_.bpm;
    sequencer_.visited.assign(module_.order.size() * kRowsPerOrder, false);
    sequencer_.to_order(*this, 0);
    channels_.assign(module_.channels, Channel{});
    global_volume_ = kFullVolume;
    tick_frames_left_ = 0;
    ended_ = false;
}

size_t XmPlayer::render(std::span<int16_t> samples) {
    const size_t frames = samples.size() / kChannels;
    mix_.assign(frames * kChannels, 0.0f);
    size_t done = 0;
    while (done < frames && !ended_) {
        if (tick_frames_left_ == 0 && !play_tick()) {
            ended_ = true;
            break;
        }
        const size_t count = std::min<size_t>(tick_frames_left_, frames - done);
        for (Channel& channel : channels_) {
            channel.voice.mix(&mix_[done * kChannels], count);
            channel.fading.mix(&mix_[done * kChannels], count);
        }
        tick_frames_left_ -= static_cast<uint32_t>(count);
        done += count;
    }
    for (size_t i = 0; i < frames * kChannels; ++i) {
        const float value = std::clamp(std::nearbyint(mix_[i]), -32'768.0f, 32'767.0f);
        samples[i] = static_cast<int16_t>(value);
    }
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(frames * kChannels), samples.end(), 0);
    return done;
}

bool XmPlayer::play_tick() {
    Sequencer& s = sequencer_;
    if (s.tick == 0) {
        if (!s.enter_row()) {
            if (!looping_) return false;
            s.visited.assign(s.visited.size(), false);
            s.enter_row();
        }
        const xm::Pattern& pattern = pattern_at(s.order);
        const uint8_t global_volume = global_volume_;
        for (uint16_t c = 0; c < module_.channels; ++c) {
            const xm::Cell& cell = pattern.cells[size_t{s.row} * module_.channels + c];
            s.apply(cell);
            play_cell(channels_[c], cell);
        }
        if (global_volume_ != global_volume) {
            for (Channel& channel : channels_) channel.quick_ramp = true;
        }
    }
    const uint32_t frames = s.tick_frames();
    for (Channel& channel : channels_) update(channel, frames);
    tick_frames_left_ = frames;
    if (++s.tick >= s.speed) {
        s.tick = 0;
        s.next_row(*this);
    }
    return true;
}

// A cell in its columns' order: the instrument and the note, then the volume column,
// then the effect.
void XmPlayer::play_cell(Channel& channel, const xm::Cell& cell) {
    play_note(channel, cell);
    apply_volume_column(channel, cell.volume);
    apply_effect(channel, cell);
}

void XmPlayer::play_note(Channel& channel, const xm::Cell& cell) {
    if (cell.instrument != 0) {
        channel.instrument = cell.instrument <= module_.instruments.size()
                                 ? &module_.instruments[cell.instrument - 1]
                                 : nullptr;
    }
    if (cell.note == xm::kKeyOff) {
        release(channel);
    } else if (cell.note != 0) {
        strike(channel, cell.note);
    }
    if (cell.instrument != 0 && cell.note != xm::kKeyOff) reset_instrument(channel);
}

void XmPlayer::apply_volume_column(Channel& channel, uint8_t volume) {
    using namespace mixer::xm_cell;
    if (sets_volume(volume)) {
        channel.volume = static_cast<uint8_t>(volume - kSetVolume);
        channel.quick_ramp = true;
    } else if (sets_panning(volume)) {
        channel.panning = static_cast<uint8_t>((volume - kSetPanning) << 4);
        channel.quick_ramp = true;
    }
}

// The effects on the channel's sound; those on the song's position and pace are the
// sequencer's (Sequencer::apply).
void XmPlayer::apply_effect(Channel& channel, const xm::Cell& cell) {
    switch (cell.effect) {
        case effect::kSetPanning:
            channel.panning = cell.parameter;
            channel.quick_ramp = true;
            break;
        case effect::kSetVolume:
            channel.volume = std::min(cell.parameter, kFullVolume);
            channel.quick_ramp = true;
            break;
        case effect::kSetGlobalVolume:
            global_volume_ = std::min(cell.parameter, kFullVolume);
            break;
        default: break;
    }
}

// A new note: the one sounding dies away on its own voice, the new one starts from
// nothing at the sample's start.
void XmPlayer::strike(Channel& channel, uint8_t note) {
    const auto cut = [&] {
        channel.fading = channel.voice;
        channel.fading.ramp_to(0, 0, kRampDownFrames);
        channel.fading.dies = true;
        if (channel.fading.ramp_left == 0) channel.fading.sample = nullptr;
        channel.voice = Voice{};
    };
    if (channel.instrument == nullptr) return cut();
    const uint8_t index = channel.instrument->sample_of_note[note - 1];
    if (index >= channel.instrument->samples.size()) return cut();
    const xm::Sample& sample = channel.instrument->samples[index];
    const int real_note = note - 1 + sample.relative_note;
    if (real_note < 0 || real_note >= 119) return;
    cut();
    if (sample.data.empty()) return;
    channel.voice.sample = &sample;
    // FastTracker 2 takes the finetune in sixteenths of a semitone.
    channel.period = kPeriodC0 - real_note * 64 - (sample.finetune >> 3) * 4;
    channel.quick_ramp = true;
}

void XmPlayer::reset_instrument(Channel& channel) {
    if (channel.voice.sample != nullptr) {
        channel.volume = channel.voice.sample->volume;
        channel.panning = channel.voice.sample->panning;
    }
    channel.key_off = false;
    channel.fadeout = 32'768;
    channel.volume_tick = 0;
    channel.panning_tick = 0;
    channel.vibrato_position = 0;
    channel.quick_ramp = true;
    if (channel.instrument == nullptr) return;
    const xm::Instrument& instrument = *channel.instrument;
    if (instrument.vibrato_sweep != 0) {
        channel.vibrato_amplitude = 0;
        channel.vibrato_sweep =
            (uint32_t{instrument.vibrato_depth} << 8) / instrument.vibrato_sweep;
    } else {
        channel.vibrato_amplitude = uint32_t{instrument.vibrato_depth} << 8;
        channel.vibrato_sweep = 0;
    }
}

// Key off: an enveloped note goes on past its sustain and fades out; any other stops.
void XmPlayer::release(Channel& channel) {
    channel.key_off = true;
    if (channel.instrument == nullptr || channel.instrument->volume_envelope.points.empty()) {
        channel.volume = 0;
        channel.quick_ramp = true;
    }
}

// Once a tick: the envelopes, the fadeout and the vibrato give the voice its volume,
// panning and pitch for the tick.
void XmPlayer::update(Channel& channel, uint32_t tick_frames) {
    Voice& voice = channel.voice;
    if (voice.sample == nullptr) return;
    float envelope = 64;
    int panning = channel.panning;
    int period = channel.period;
    if (const xm::Instrument* instrument = channel.instrument) {
        if (channel.key_off) channel.fadeout = std::max(0, channel.fadeout - instrument->fadeout);
        const xm::Envelope& volume_envelope = instrument->volume_envelope;
        if (!volume_envelope.points.empty()) {
            envelope = envelope_level(volume_envelope, channel.volume_tick);
            channel.volume_tick =
                envelope_next(volume_envelope, channel.volume_tick, channel.key_off);
        }
        const xm::Envelope& panning_envelope = instrument->panning_envelope;
        if (!panning_envelope.points.empty()) {
            const float level = envelope_level(panning_envelope, channel.panning_tick);
            channel.panning_tick =
                envelope_next(panning_envelope, channel.panning_tick, channel.key_off);
            const int room = 128 - std::abs(panning - 128);
            panning = std::clamp(panning + int((level - 32) * float(room) / 32), 0, 255);
        }
        if (instrument->vibrato_depth != 0) {
            if (channel.vibrato_sweep != 0 && !channel.key_off) {
                channel.vibrato_amplitude += channel.vibrato_sweep;
                if ((channel.vibrato_amplitude >> 8) > instrument->vibrato_depth) {
                    channel.vibrato_amplitude = uint32_t{instrument->vibrato_depth} << 8;
                    channel.vibrato_sweep = 0;
                }
            }
            channel.vibrato_position =
                static_cast<uint8_t>(channel.vibrato_position + instrument->vibrato_rate);
            const int wave =
                mixer::vibrato_wave(instrument->vibrato_type, channel.vibrato_position);
            // In whole periods, rounded toward zero as libopenmpt rounds them.
            period += wave * static_cast<int>(channel.vibrato_amplitude) / 256 / 64;
        }
    }
    const double hz = kC4Hz * std::exp2(double(kPeriodC4 - period) / 768);
    voice.step = static_cast<int64_t>(hz / kSampleRate * double(kOne));

    const float gain = kMixLevel * (float(channel.volume) / 64) * (envelope / 64) *
                       (float(channel.fadeout) / 32'768) * (float(global_volume_) / 64);
    const float left = gain * float(256 - panning) / 256;
    const float right = gain * float(panning) / 256;
    const bool up = left > voice.left || right > voice.right;
    uint32_t frames = up ? kRampUpFrames : kRampDownFrames;
    const bool sounding = voice.left != 0 || voice.right != 0;
    if (!channel.quick_ramp && sounding && (left != 0 || right != 0))
        frames = std::clamp(tick_frames, frames, kLongestRamp);
    voice.ramp_to(left, right, frames);
    channel.quick_ramp = false;
}

}  // namespace retrace::audio
