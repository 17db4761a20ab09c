// The sound driver of the DOS build: the six functions of the intro's calling convention
// on a Sound Blaster (sound_blaster.h), playing the packed song (mixer/song_player.h)
// that lies above the image. The driver's place (sound_driver_place.asm) holds its
// signature and entry, which go on to driver_entry.asm and dos_sound_driver_call.
//
// Function (AX), registers and what this driver makes of them:
//   0  init     BH interrupt line (7, 5 or 2), BL DMA channel (1), CX port, DX the rate.
//               The DSP is reset, the song loaded for the rate it plays at and the line
//               claimed with an interrupt the DSP is asked for. Only when all of it
//               answers, and the word at 000Ch names the paragraph 0Bh above the
//               driver's start, does the driver play; otherwise every call is silent.
//   5  prepare  the song back to its start
//   3  mode     BX = 1: loop the song for ever (from its restart position); 0: once
//   1  start    the ring (silence) handed to the DMA controller, the speaker on; BX,
//               the segment of the music data, is not needed: the song is the build's
//   4  poll     mixes one refresh of the display's worth of the song into the ring ahead
//               of where the DMA controller reads; more when it has come too close, less
//               when too far ahead (a frame that lasted longer). Every 256 polls of one
//               refresh each the rate is set to what the card has played a refresh, so
//               that the song keeps to the frames as on the emulated PC, whatever the
//               card's clock (DOSBox's plays some 0.2% slow)
//   2  stop     the song's next 5 ms faded out by a raised cosine, played out, then the
//               DSP and the DMA stopped, the speaker off, the line and its vector given
//               back
// Other functions are ignored. No mixing happens in an interrupt: the card's interrupt
// is only acknowledged.
#pragma once

#include <cstdint>

#include "dos/far_song.h"
#include "dos/real_pc.h"
#include "dos/sound_blaster.h"
#include "mixer/song_player.h"
#include "platform/pc.h"

namespace retrace::dos {

class SoundDriver {
public:
    // Bytes of the ring, a power of two, and the lead kept over the DMA controller.
    static constexpr uint16_t kRingBytes = 2048;
    static constexpr uint16_t kTargetLead = 768;
    static constexpr uint16_t kLowLead = 384;
    static constexpr uint16_t kHighLead = 1152;
    static constexpr uint16_t kMaxRender = 1024;
    static constexpr uint16_t kMixChunk = 256;

    // `pc` is the driver's own way to the ports; `place` the segment of its place; the
    // song lies at `song_segment`.
    SoundDriver(Pc& pc, uint16_t program_segment, uint16_t place, uint16_t song_segment);

    void call(Registers& registers);

    bool playing() const { return playing_; }
    uint16_t rate() const { return rate_; }
    uint16_t last_mixed() const { return last_mixed_; }

private:
    bool init(const Registers& registers);
    void start();
    void poll();
    void stop();
    // Mixes `count` samples of the song into the ring from the writer's position;
    // `fade` fades them out to silence.
    void render(uint16_t count, bool fade);
    void fill_silence(uint16_t from, uint16_t count);
    void measure_rate(uint16_t position, uint16_t nominal);
    uint16_t lead(uint16_t position) const;

    Pc& pc_;
    uint16_t program_segment_;
    uint16_t place_;
    SoundBlaster card_;
    FarSong song_;
    mixer::SongPlayer<FarSong> player_;
    bool ready_ = false;
    bool playing_ = false;
    uint16_t rate_ = 0;
    uint32_t refresh_remainder_ = 0;
    // What the card has played, poll to poll, for the rate it really plays at.
    uint16_t last_position_ = 0;
    uint16_t asked_rate_ = 0;
    uint32_t measured_samples_ = 0;
    uint16_t measured_polls_ = 0;
    uint16_t write_ = 0;
    uint16_t last_mixed_ = 0;
    uint8_t* ring_ = nullptr;
    uint8_t ring_area_[2 * kRingBytes];
    int32_t mix_[kMixChunk];
};

// The program's driver, with a machine of its own for the ports (the same PC): the
// place's far jump pointed at its entry, written through `pc`, before the intro runs.
void install_sound_driver(Pc& pc, const ProgramSegments& segments);
// The rate the installed driver plays at, as last measured (0 when it does not play),
// and the samples its last poll mixed.
uint16_t sound_driver_rate();
uint16_t sound_driver_last_mixed();

}  // namespace retrace::dos
