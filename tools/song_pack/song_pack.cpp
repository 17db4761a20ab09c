#include "tools/song_pack/song_pack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/audio_sink.h"
#include "audio/xm_module.h"
#include "audio/xm_player.h"
#include "mixer/packed_song.h"

namespace retrace::song_pack {

namespace {

constexpr uint16_t kUnityLevel = 768;
constexpr double kPeakShare = 0.9;
// The highest level that keeps the player's gain in 32 bits.
constexpr uint16_t kMaxLevel = 12'000;

class Writer {
public:
    void u8(uint32_t at, uint8_t value) { grow(at + 1)[at] = value; }
    void u16(uint32_t at, uint16_t value) {
        u8(at, static_cast<uint8_t>(value));
        u8(at + 1, static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t at, uint32_t value) {
        u16(at, static_cast<uint16_t>(value));
        u16(at + 2, static_cast<uint16_t>(value >> 16));
    }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    // Room for `count` bytes at the end, from a multiple of `alignment`.
    uint32_t reserve(uint32_t count, uint32_t alignment = 1) {
        const uint32_t at = (size() + alignment - 1) / alignment * alignment;
        grow(at + count);
        return at;
    }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t>& grow(uint32_t to) {
        if (bytes_.size() < to) bytes_.resize(to, 0);
        return bytes_;
    }
    std::vector<uint8_t> bytes_;
};

std::string refuse_limits(const audio::xm::Module& module) {
    if (module.channels > mixer::kMaxChannels)
        return std::to_string(module.channels) + " channels: the song player mixes at most " +
               std::to_string(mixer::kMaxChannels);
    if (module.order.empty() || module.order.size() > mixer::kMaxOrders)
        return std::to_string(module.order.size()) + " orders: the song player takes 1 to " +
               std::to_string(mixer::kMaxOrders);
    if (module.instruments.size() > mixer::kMaxInstruments)
        return std::to_string(module.instruments.size()) +
               " instruments: the song player takes at most " +
               std::to_string(mixer::kMaxInstruments);
    for (size_t p = 0; p < module.patterns.size(); ++p) {
        if (module.patterns[p].rows > mixer::kMaxRows)
            return "pattern " + std::to_string(p) + " has " +
                   std::to_string(module.patterns[p].rows) + " rows: at most " +
                   std::to_string(mixer::kMaxRows);
    }
    size_t samples = 0;
    for (size_t i = 0; i < module.instruments.size(); ++i) {
        const auto& instrument = module.instruments[i];
        if (instrument.volume_envelope.points.size() > mixer::kMaxPoints)
            return "instrument " + std::to_string(i + 1) + " has more than 12 envelope points";
        for (size_t s = 0; s < instrument.samples.size(); ++s) {
            const auto& sample = instrument.samples[s];
            const std::string name =
                "sample " + std::to_string(s + 1) + " of instrument " + std::to_string(i + 1);
            if (sample.loop == audio::xm::Loop::ping_pong)
                return name + " loops back and forth: the song player loops forward only";
            if (sample.data.size() > mixer::kMaxSampleLength)
                return name + " is " + std::to_string(sample.data.size()) +
                       " samples long: the song player takes at most " +
                       std::to_string(mixer::kMaxSampleLength);
        }
        samples += instrument.samples.size();
    }
    if (samples > 0xFE) return "more than 254 samples";
    return "";
}

// The loudest sample of the XM player's mono mix, once through.
double peak_of_render(std::span<const uint8_t> bytes) {
    Result<audio::XmPlayer> player = audio::XmPlayer::load(bytes);
    if (!player) return 0;
    player->set_looping(false);
    std::vector<int16_t> block(4'096 * audio::kChannels);
    double peak = 0;
    for (;;) {
        const size_t frames = player->render(block);
        for (size_t i = 0; i < frames; ++i) {
            const double mono = (block[2 * i] + block[2 * i + 1]) / 2.0;
            peak = std::max(peak, std::abs(mono));
        }
        if (frames < block.size() / audio::kChannels) return peak;
    }
}

void write_header(Writer& out, const audio::xm::Module& module) {
    namespace song = mixer::song;
    out.reserve(song::kHeaderBytes);
    for (uint32_t i = 0; i < sizeof mixer::kSongMagic; ++i) out.u8(i, mixer::kSongMagic[i]);
    out.u16(song::kChannels, module.channels);
    out.u16(song::kSpeed, module.speed);
    out.u16(song::kBpm, module.bpm);
    out.u16(song::kRestart, module.restart_position);
    out.u16(song::kOrderCount, static_cast<uint16_t>(module.order.size()));
    out.u16(song::kPatternCount, static_cast<uint16_t>(module.patterns.size()));
    out.u16(song::kInstrumentCount, static_cast<uint16_t>(module.instruments.size()));
}

void write_orders(Writer& out, const audio::xm::Module& module) {
    const uint32_t orders = out.reserve(static_cast<uint32_t>(module.order.size()));
    out.u32(mixer::song::kOrders, orders);
    for (size_t i = 0; i < module.order.size(); ++i)
        out.u8(orders + static_cast<uint32_t>(i), module.order[i]);
}

// The cells as the module has them, unpacked, five bytes each.
void write_patterns(Writer& out, const audio::xm::Module& module) {
    const uint32_t patterns =
        out.reserve(static_cast<uint32_t>(module.patterns.size()) * mixer::pattern::kBytes, 4);
    out.u32(mixer::song::kPatterns, patterns);
    for (size_t p = 0; p < module.patterns.size(); ++p) {
        const audio::xm::Pattern& pattern = module.patterns[p];
        const uint32_t cells =
            out.reserve(static_cast<uint32_t>(pattern.cells.size()) * mixer::kCellBytes);
        const uint32_t entry = patterns + static_cast<uint32_t>(p) * mixer::pattern::kBytes;
        out.u32(entry + mixer::pattern::kCells, cells);
        out.u16(entry + mixer::pattern::kRows, pattern.rows);
        for (size_t c = 0; c < pattern.cells.size(); ++c) {
            const audio::xm::Cell& cell = pattern.cells[c];
            const uint32_t at = cells + static_cast<uint32_t>(c) * mixer::kCellBytes;
            out.u8(at, cell.note);
            out.u8(at + 1, cell.instrument);
            out.u8(at + 2, cell.volume);
            out.u8(at + 3, cell.effect);
            out.u8(at + 4, cell.parameter);
        }
    }
}

// The instruments, their notes mapped to the song's one table of samples; the samples in
// that table's order.
std::vector<const audio::xm::Sample*> write_instruments(Writer& out,
                                                        const audio::xm::Module& module) {
    namespace in = mixer::instrument;
    const uint32_t instruments =
        out.reserve(static_cast<uint32_t>(module.instruments.size()) * in::kBytes, 4);
    out.u32(mixer::song::kInstruments, instruments);
    std::vector<const audio::xm::Sample*> samples;
    for (size_t i = 0; i < module.instruments.size(); ++i) {
        const audio::xm::Instrument& instrument = module.instruments[i];
        const uint32_t at = instruments + static_cast<uint32_t>(i) * in::kBytes;
        const auto first = static_cast<uint32_t>(samples.size());
        for (size_t n = 0; n < instrument.sample_of_note.size(); ++n) {
            const uint8_t local = instrument.sample_of_note[n];
            out.u8(at + in::kSampleOfNote + static_cast<uint32_t>(n),
                   local < instrument.samples.size() ? static_cast<uint8_t>(first + local)
                                                     : mixer::kNoPoint);
        }
        for (const audio::xm::Sample& sample : instrument.samples) samples.push_back(&sample);
        const audio::xm::Envelope& envelope = instrument.volume_envelope;
        out.u8(at + in::kPointCount, static_cast<uint8_t>(envelope.points.size()));
        out.u8(at + in::kSustain, envelope.sustain.value_or(mixer::kNoPoint));
        out.u8(at + in::kLoopStart, envelope.loop ? envelope.loop->first : mixer::kNoPoint);
        out.u8(at + in::kLoopEnd, envelope.loop ? envelope.loop->second : mixer::kNoPoint);
        out.u16(at + in::kFadeout, instrument.fadeout);
        out.u8(at + in::kVibratoType, instrument.vibrato_type);
        out.u8(at + in::kVibratoSweep, instrument.vibrato_sweep);
        out.u8(at + in::kVibratoDepth, instrument.vibrato_depth);
        out.u8(at + in::kVibratoRate, instrument.vibrato_rate);
        for (size_t p = 0; p < envelope.points.size(); ++p) {
            out.u16(at + in::kPoints + static_cast<uint32_t>(p) * 4, envelope.points[p].tick);
            out.u8(at + in::kPoints + static_cast<uint32_t>(p) * 4 + 2, envelope.points[p].level);
        }
    }
    return samples;
}

void write_pitch_table(Writer& out) {
    const uint32_t pitches = out.reserve(mixer::kPitchSteps * 4, 4);
    out.u32(mixer::song::kPitches, pitches);
    for (uint32_t r = 0; r < mixer::kPitchSteps; ++r) {
        out.u32(pitches + r * 4,
                static_cast<uint32_t>(std::lround(8'363.0 * std::exp2(r / 768.0) * 256)));
    }
}

// Each sample rounded to 8 bits on a paragraph of its own; a loop other than a forward
// one inside the sample is dropped.
void write_samples(Writer& out, const std::vector<const audio::xm::Sample*>& samples) {
    namespace sa = mixer::sample;
    out.u16(mixer::song::kSampleCount, static_cast<uint16_t>(samples.size()));
    const uint32_t table = out.reserve(static_cast<uint32_t>(samples.size()) * sa::kBytes, 4);
    out.u32(mixer::song::kSamples, table);
    for (size_t s = 0; s < samples.size(); ++s) {
        const audio::xm::Sample& sample = *samples[s];
        const uint32_t at = table + static_cast<uint32_t>(s) * sa::kBytes;
        const auto length = static_cast<uint32_t>(sample.data.size());
        const uint32_t data = out.reserve(length, 16);
        for (uint32_t i = 0; i < length; ++i) {
            const int value = static_cast<int>(std::lround(sample.data[i] / 256.0));
            out.u8(data + i, static_cast<uint8_t>(std::clamp(value, -128, 127)));
        }
        const bool looped = sample.loop == audio::xm::Loop::forward &&
                            sample.loop_end > sample.loop_start && sample.loop_end <= length;
        out.u32(at + sa::kData, data);
        out.u16(at + sa::kLength, static_cast<uint16_t>(length));
        out.u16(at + sa::kLoopStart, static_cast<uint16_t>(looped ? sample.loop_start : 0));
        out.u16(at + sa::kLoopEnd, static_cast<uint16_t>(looped ? sample.loop_end : 0));
        out.u8(at + sa::kLooped, looped ? 1 : 0);
        out.u8(at + sa::kVolume, sample.volume);
        out.u8(at + sa::kFinetune, static_cast<uint8_t>(sample.finetune));
        out.u8(at + sa::kRelativeNote, static_cast<uint8_t>(sample.relative_note));
    }
    out.reserve(0, 16);
}

// The mix's level that brings the XM player's loudest moment to kPeakShare of full scale.
void write_level(Writer& out, std::span<const uint8_t> bytes) {
    const double peak = peak_of_render(bytes);
    const double level = peak > 0 ? kUnityLevel * kPeakShare * 32'767 / peak : kUnityLevel;
    out.u16(mixer::song::kLevel,
            static_cast<uint16_t>(std::clamp(std::lround(level), 1L, long{kMaxLevel})));
}

}  // namespace

Result<std::vector<uint8_t>> pack_song(std::span<const uint8_t> bytes) {
    const Result<audio::xm::Module> read = audio::xm::read_module(bytes);
    if (!read) return read.refusal();
    // The XM player refuses what it does not play; the song player plays the same.
    if (const Result<audio::XmPlayer> played = audio::XmPlayer::load(bytes); !played)
        return played.refusal();
    const audio::xm::Module& module = *read;
    if (std::string reason = refuse_limits(module); !reason.empty()) return Refusal{reason};

    Writer out;
    write_header(out, module);
    write_orders(out, module);
    write_patterns(out, module);
    const std::vector<const audio::xm::Sample*> samples = write_instruments(out, module);
    write_pitch_table(out);
    write_samples(out, samples);
    write_level(out, bytes);
    return out.take();
}

}  // namespace retrace::song_pack
