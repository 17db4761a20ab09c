// An Extended Module (XM) played by the project's own mixer, at kSampleRate, 16-bit
// stereo, with nothing but the standard library: for builds that have no libopenmpt
// (the browser's). It plays as FastTracker 2 does, with the mixing libopenmpt's player
// gives by default where its sound is heard: the linear frequency table, 8- and 16-bit
// samples with forward and ping-pong loops, volume and panning envelopes with sustain
// and loop, fadeout, the instrument's vibrato, the volume column's volume and panning and
// the effects 8 (panning), B (position jump), C (volume), D (pattern break), F (speed
// and tempo) and G (global volume). A module that needs anything else is refused when
// loaded, with the feature named. Each voice is interpolated from four points (a cubic
// spline) and its volume ramped as libopenmpt ramps it, so that no change clicks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/xm_module.h"

namespace retrace::audio {

class XmPlayer final : public Music {
public:
    // The player, or the refusal with the reason in one line.
    static Result<XmPlayer> load(std::span<const uint8_t> module);

    // Voices point into the module, which a move keeps in place and a copy would not.
    XmPlayer(XmPlayer&&) = default;
    XmPlayer& operator=(XmPlayer&&) = default;
    XmPlayer(const XmPlayer&) = delete;
    XmPlayer& operator=(const XmPlayer&) = delete;
    ~XmPlayer() override = default;

    void set_looping(bool looping) override { looping_ = looping; }
    void restart() override;
    size_t render(std::span<int16_t> samples) override;
    double duration_seconds() const override { return duration_seconds_; }
    std::string title() const override { return module_.title; }

private:
    // Where the song is: order, row and tick, and the speed and tempo it plays at.
    struct Sequencer {
        size_t order = 0;
        uint16_t row = 0;
        uint16_t tick = 0;
        uint16_t speed = 6;
        uint16_t bpm = 125;
        std::vector<bool> visited;  // order x 256 + row: a row played before ends the song
        std::optional<size_t> jump_order;
        std::optional<uint16_t> break_row;

        // False when the row was played before: the song is through.
        bool enter_row();
        void apply(const xm::Cell& cell);  // the effects on the song's position and pace
        uint32_t tick_frames() const;
        void next_row(const XmPlayer& player);
        void to_order(const XmPlayer& player, size_t next);
    };

    // One sample being played, with the volume ramp that smooths every change.
    struct Voice {
        const xm::Sample* sample = nullptr;  // none: silent
        int64_t position = 0;                // in samples, 32 fraction bits
        int64_t step = 0;
        bool backward = false;  // in a ping-pong loop
        bool looped = false;    // has passed its loop's end once
        float left = 0, right = 0;
        float target_left = 0, target_right = 0;
        float step_left = 0, step_right = 0;
        uint32_t ramp_left = 0;
        bool dies = false;  // ends when its ramp to silence does

        void ramp_to(float new_left, float new_right, uint32_t frames);
        void mix(float* out, size_t frames);

    private:
        float tap(int64_t index) const;
        float interpolated() const;
        float interpolated_at_edges(int64_t index, float t) const;
        void advance();
        // Frames from now, at most `most`, in which neither the points' edges nor a
        // loop's or the sample's end come, nor a ramp's last frame: each frame then only
        // adds the ramp's step to the volume and the step to the position.
        size_t steady_frames(size_t most) const;
        void mix_steady(float* out, size_t frames);
    };

    struct Channel {
        const xm::Instrument* instrument = nullptr;
        Voice voice;
        Voice fading;    // the note a new one replaced, dying away
        int period = 0;  // of the note as struck, in 1/64 semitones
        uint8_t volume = 0;
        uint8_t panning = 128;
        bool key_off = false;
        bool quick_ramp = true;  // a change from the pattern: the short ramp
        int32_t fadeout = 32'768;
        uint16_t volume_tick = 0;
        uint16_t panning_tick = 0;
        uint8_t vibrato_position = 0;
        uint32_t vibrato_amplitude = 0;  // depth x 256
        uint32_t vibrato_sweep = 0;      // added every tick up to the depth
    };

    explicit XmPlayer(xm::Module module);
    const xm::Pattern& pattern_at(size_t order) const;
    bool play_tick();
    void play_cell(Channel& channel, const xm::Cell& cell);
    void play_note(Channel& channel, const xm::Cell& cell);
    void apply_volume_column(Channel& channel, uint8_t volume);
    void apply_effect(Channel& channel, const xm::Cell& cell);
    void strike(Channel& channel, uint8_t note);
    void reset_instrument(Channel& channel);
    void release(Channel& channel);
    void update(Channel& channel, uint32_t tick_frames);

    xm::Module module_;
    double duration_seconds_ = 0;
    bool looping_ = false;
    Sequencer sequencer_;
    std::vector<Channel> channels_;
    uint8_t global_volume_ = 64;
    uint32_t tick_frames_left_ = 0;
    bool ended_ = false;
    std::vector<float> mix_;
};

}  // namespace retrace::audio
