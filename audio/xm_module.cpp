#include "audio/xm_module.h"

#include <algorithm>
#include <cstring>

namespace retrace::audio::xm {

namespace {

namespace effect = mixer::xm_cell::effect;

constexpr char kSignature[] = "Extended Module: ";
constexpr size_t kSignatureSize = sizeof kSignature - 1;
constexpr uint16_t kVersion = 0x0104;
constexpr uint64_t kHeaderStart = 60;  // where the header's size field stands
constexpr uint64_t kOrderTable = 80;
constexpr uint16_t kLinearFrequencies = 0x01;
constexpr size_t kMaxOrders = 256;
constexpr size_t kMaxPatterns = 256;
constexpr size_t kMaxRows = 256;
constexpr size_t kMaxInstruments = 128;
constexpr size_t kMaxSamples = 16;
constexpr size_t kPatternHeaderSize = 9;
constexpr size_t kInstrumentHeaderSize = 263;      // with the fields of one that has samples
constexpr size_t kShortInstrumentHeaderSize = 29;  // up to the count of samples
constexpr size_t kSampleHeaderSize = 40;
constexpr uint8_t kCompressedSamples = 0xAD;

constexpr uint8_t kSixteenBit = 0x10;
constexpr uint8_t kStereo = 0x20;
constexpr uint8_t kEnvelopeOn = 0x01;
constexpr uint8_t kEnvelopeSustain = 0x02;
constexpr uint8_t kEnvelopeLoop = 0x04;

// The effects this player plays: none, set panning, position jump, set volume, pattern
// break, set speed or tempo, set global volume.
constexpr bool effect_played(uint8_t number, uint8_t parameter) {
    switch (number) {
        case effect::kArpeggio: return parameter == 0;
        case effect::kSetPanning:
        case effect::kPositionJump:
        case effect::kSetVolume:
        case effect::kPatternBreak:
        case effect::kSetSpeed:
        case effect::kSetGlobalVolume: return true;
        default: return false;
    }
}

constexpr const char* kEffectNames[effect::kCount] = {"arpeggio",
                                                      "portamento up",
                                                      "portamento down",
                                                      "tone portamento",
                                                      "vibrato",
                                                      "tone portamento with volume slide",
                                                      "vibrato with volume slide",
                                                      "tremolo",
                                                      "set panning",
                                                      "sample offset",
                                                      "volume slide",
                                                      "position jump",
                                                      "set volume",
                                                      "pattern break",
                                                      "extended effects",
                                                      "set speed",
                                                      "set global volume",
                                                      "global volume slide",
                                                      "effect I",
                                                      "effect J",
                                                      "key off",
                                                      "set envelope position",
                                                      "effect M",
                                                      "effect N",
                                                      "effect O",
                                                      "panning slide",
                                                      "effect Q",
                                                      "multi retrig",
                                                      "effect S",
                                                      "tremor",
                                                      "effect U",
                                                      "effect V",
                                                      "effect W",
                                                      "extra fine portamento",
                                                      "effect Y",
                                                      "effect Z"};

// The volume column: nothing (00h-0Fh and 51h-5Fh), set volume (10h-50h), set panning
// (C0h-CFh) are played; the slides and the vibrato are not.
constexpr const char* volume_column_refused(uint8_t volume) {
    switch (volume >> 4) {
        case 0x6: return "volume slide down";
        case 0x7: return "volume slide up";
        case 0x8: return "fine volume slide down";
        case 0x9: return "fine volume slide up";
        case 0xA: return "vibrato speed";
        case 0xB: return "vibrato";
        case 0xD: return "panning slide left";
        case 0xE: return "panning slide right";
        case 0xF: return "tone portamento";
        default: return nullptr;
    }
}

char hex_digit(unsigned value) { return "0123456789ABCDEF"[value & 0x0F]; }

// The bytes, read only where `has` says they are.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool has(uint64_t at, uint64_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    uint64_t size() const { return bytes_.size(); }
    uint8_t u8(uint64_t at) const { return bytes_[at]; }
    uint16_t u16(uint64_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    uint32_t u32(uint64_t at) const {
        return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16;
    }
    // `count` bytes from `at`, zeros past the end of `size` or of the bytes.
    std::vector<uint8_t> padded(uint64_t at, uint64_t available, size_t count) const {
        std::vector<uint8_t> out(count, 0);
        const uint64_t real = std::min<uint64_t>(available, count);
        if (has(at, real)) std::memcpy(out.data(), bytes_.data() + at, real);
        return out;
    }
    std::span<const uint8_t> span(uint64_t at, uint64_t count) const {
        return bytes_.subspan(at, count);
    }

private:
    std::span<const uint8_t> bytes_;
};

uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}

std::string title_of(std::span<const uint8_t> field) {
    std::string title;
    for (const uint8_t c : field) {
        if (c == 0) break;
        title.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : in_(bytes) {}

    Result<Module> read() {
        if (!read_header()) return refusal();
        uint64_t at = kHeaderStart + header_size_;
        for (size_t p = 0; p < pattern_count_; ++p) {
            if (!read_pattern(p, at)) return refusal();
        }
        for (size_t i = 0; i < instrument_count_; ++i) {
            if (!read_instrument(i, at)) return refusal();
        }
        if (std::none_of(module_.order.begin(), module_.order.end(),
                         [&](uint8_t p) { return p < module_.patterns.size(); })) {
            fail("no order of the song names one of its " + std::to_string(pattern_count_) +
                 " patterns");
            return refusal();
        }
        return std::move(module_);
    }

private:
    // The reader stops at its first failure; read() hands its reason back.
    bool fail(std::string reason) {
        reason_ = std::move(reason);
        return false;
    }
    Refusal refusal() const { return Refusal{reason_}; }

    bool read_header() {
        if (!in_.has(0, kSignatureSize) ||
            std::memcmp(in_.span(0, kSignatureSize).data(), kSignature, kSignatureSize) != 0) {
            return fail("not an XM module: it does not begin with \"Extended Module: \"");
        }
        if (!in_.has(0, kOrderTable)) {
            return fail("the module's header is cut short after " + std::to_string(in_.size()) +
                        " bytes");
        }
        const uint16_t version = in_.u16(58);
        if (version != kVersion) {
            return fail(std::string("XM version ") + hex_digit(version >> 8) + "." +
                        hex_digit(version >> 4) + hex_digit(version) +
                        " is not supported (only 1.04)");
        }
        header_size_ = in_.u32(kHeaderStart);
        const uint16_t orders = in_.u16(64);
        if (orders == 0 || orders > kMaxOrders)
            return fail("the song is " + std::to_string(orders) + " orders long (1 to 256)");
        if (header_size_ < kOrderTable - kHeaderStart + orders)
            return fail("the module's header is too short for its order table");
        if (!in_.has(kOrderTable, orders)) return fail("the module ends inside its order table");
        module_.title = title_of(in_.span(17, 20));
        module_.restart_position = in_.u16(66);
        if (module_.restart_position >= orders) module_.restart_position = 0;
        module_.channels = in_.u16(68);
        if (module_.channels == 0) return fail("the module has no channels");
        if (module_.channels > kMaxChannels) {
            return fail("the module has " + std::to_string(module_.channels) +
                        " channels, more than the 32 this player mixes");
        }
        pattern_count_ = in_.u16(70);
        if (pattern_count_ > kMaxPatterns)
            return fail("the module has " + std::to_string(pattern_count_) +
                        " patterns (256 at most)");
        instrument_count_ = in_.u16(72);
        if (instrument_count_ > kMaxInstruments) {
            return fail("the module has " + std::to_string(instrument_count_) +
                        " instruments (128 at most)");
        }
        if ((in_.u16(74) & kLinearFrequencies) == 0)
            return fail("the Amiga frequency table is not supported (only the linear one)");
        module_.speed = in_.u16(76);
        module_.bpm = in_.u16(78);
        if (module_.speed == 0 || module_.speed > 31) {
            return fail("an initial speed of " + std::to_string(module_.speed) +
                        " ticks a row is not supported (1 to 31)");
        }
        if (module_.bpm < 32 || module_.bpm > 255) {
            return fail("an initial tempo of " + std::to_string(module_.bpm) +
                        " BPM is not supported (32 to 255)");
        }
        const auto table = in_.span(kOrderTable, orders);
        module_.order.assign(table.begin(), table.end());
        return true;
    }

    bool read_pattern(size_t index, uint64_t& at) {
        const std::string name = "pattern " + std::to_string(index);
        if (!in_.has(at, kPatternHeaderSize)) return fail(name + " is cut short in its header");
        const uint32_t header = in_.u32(at);
        const uint16_t rows = in_.u16(at + 5);
        const uint16_t packed = in_.u16(at + 7);
        if (header < kPatternHeaderSize) return fail(name + "'s header is too short");
        if (in_.u8(at + 4) != 0) return fail(name + " is packed in a way XM 1.04 does not know");
        if (rows == 0 || rows > kMaxRows)
            return fail(name + " has " + std::to_string(rows) + " rows (1 to 256)");
        const uint64_t data = at + header;
        if (!in_.has(data, packed)) return fail(name + " runs past the end of the file");
        at = data + packed;

        Pattern pattern;
        pattern.rows = rows;
        const size_t cells = size_t{rows} * module_.channels;
        pattern.cells.resize(cells);
        if (packed == 0) {
            module_.patterns.push_back(std::move(pattern));
            return true;
        }
        uint64_t p = data;
        const uint64_t end = data + packed;
        const auto next = [&](uint8_t& value) {
            if (p >= end) return false;
            value = in_.u8(p++);
            return true;
        };
        for (size_t c = 0; c < cells; ++c) {
            Cell& cell = pattern.cells[c];
            uint8_t first = 0;
            bool whole = next(first);
            namespace packing = mixer::xm_cell::packing;
            if (whole && (first & packing::kPacked) != 0) {
                if (first & packing::kNote) whole = whole && next(cell.note);
                if (first & packing::kInstrument) whole = whole && next(cell.instrument);
                if (first & packing::kVolume) whole = whole && next(cell.volume);
                if (first & packing::kEffect) whole = whole && next(cell.effect);
                if (first & packing::kParameter) whole = whole && next(cell.parameter);
            } else if (whole) {
                cell.note = first;
                whole = next(cell.instrument) && next(cell.volume) && next(cell.effect) &&
                        next(cell.parameter);
            }
            if (!whole) {
                return fail(name + "'s data ends before its " + std::to_string(rows) + " rows of " +
                            std::to_string(module_.channels) + " channels");
            }
            if (!check_cell(cell, name, c)) return false;
        }
        module_.patterns.push_back(std::move(pattern));
        return true;
    }

    bool check_cell(const Cell& cell, const std::string& pattern, size_t index) {
        const std::string where = " in " + pattern + ", row " +
                                  std::to_string(index / module_.channels) + ", channel " +
                                  std::to_string(index % module_.channels + 1);
        if (cell.note > kKeyOff)
            return fail("note " + std::to_string(cell.note) + where + " is out of range");
        if (cell.effect >= effect::kCount)
            return fail("effect " + std::to_string(cell.effect) + where + " is out of range");
        if (!effect_played(cell.effect, cell.parameter)) {
            const char letter = cell.effect < 10 ? static_cast<char>('0' + cell.effect)
                                                 : static_cast<char>('A' + cell.effect - 10);
            return fail(std::string("effect ") + letter + "xx (" + kEffectNames[cell.effect] + ")" +
                        where + " is not supported");
        }
        if (const char* refused = volume_column_refused(cell.volume)) {
            return fail(std::string("the volume column's ") + refused + where +
                        " is not supported");
        }
        return true;
    }

    static Envelope envelope_of(const std::vector<uint8_t>& h, size_t points_at, uint8_t count,
                                uint8_t sustain, uint8_t loop_start, uint8_t loop_end,
                                uint8_t flags) {
        Envelope envelope;
        if ((flags & kEnvelopeOn) == 0 || count == 0) return envelope;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t level = le16(h, points_at + i * 4 + 2);
            envelope.points.push_back(
                {le16(h, points_at + i * 4), static_cast<uint8_t>(std::min<uint16_t>(level, 64))});
        }
        if ((flags & kEnvelopeSustain) != 0 && sustain < count) envelope.sustain = sustain;
        if ((flags & kEnvelopeLoop) != 0 && loop_start <= loop_end && loop_end < count)
            envelope.loop = std::make_pair(loop_start, loop_end);
        return envelope;
    }

    bool read_instrument(size_t index, uint64_t& at) {
        const std::string name = "instrument " + std::to_string(index + 1);
        if (!in_.has(at, 4)) return fail("the module ends before " + name);
        const uint32_t size = in_.u32(at);
        if (size < kShortInstrumentHeaderSize) return fail(name + "'s header is too short");
        if (!in_.has(at, std::min<uint64_t>(size, kInstrumentHeaderSize)))
            return fail(name + " is cut short in its header");
        const std::vector<uint8_t> h = in_.padded(at, size, kInstrumentHeaderSize);
        Instrument instrument;
        const uint16_t samples = le16(h, 27);
        if (samples > kMaxSamples) {
            return fail(name + " has " + std::to_string(samples) + " samples (16 at most)");
        }
        at += size;
        if (samples == 0) {
            module_.instruments.push_back(std::move(instrument));
            return true;
        }
        uint32_t sample_header = le32(h, 29);
        if (sample_header == 0) sample_header = kSampleHeaderSize;
        std::copy_n(h.begin() + 33, 96, instrument.sample_of_note.begin());
        const uint8_t volume_points = h[225];
        const uint8_t panning_points = h[226];
        if (volume_points > kMaxEnvelopePoints || panning_points > kMaxEnvelopePoints)
            return fail(name + " has an envelope of more than 12 points");
        instrument.volume_envelope =
            envelope_of(h, 129, volume_points, h[227], h[228], h[229], h[233]);
        instrument.panning_envelope =
            envelope_of(h, 177, panning_points, h[230], h[231], h[232], h[234]);
        instrument.vibrato_type = h[235] & 3;
        instrument.vibrato_sweep = h[236];
        instrument.vibrato_depth = h[237];
        instrument.vibrato_rate = h[238];
        instrument.fadeout = le16(h, 239);

        struct Header {
            uint32_t bytes;
            uint32_t loop_start;
            uint32_t loop_length;
            uint8_t type;
        };
        std::vector<Header> headers;
        for (uint16_t s = 0; s < samples; ++s) {
            const std::string sample_name = name + "'s sample " + std::to_string(s + 1);
            if (!in_.has(at, sample_header))
                return fail(sample_name + " is cut short in its header");
            const std::vector<uint8_t> sh = in_.padded(at, sample_header, kSampleHeaderSize);
            at += sample_header;
            Sample sample;
            sample.volume = std::min<uint8_t>(sh[12], 64);
            sample.finetune = static_cast<int8_t>(sh[13]);
            sample.panning = sh[15];
            sample.relative_note = static_cast<int8_t>(sh[16]);
            if (sh[17] == kCompressedSamples)
                return fail(sample_name + " is compressed (ADPCM), which is not supported");
            if (sh[14] & kStereo)
                return fail(sample_name + " is in stereo, which is not supported");
            headers.push_back({le32(sh, 0), le32(sh, 4), le32(sh, 8), sh[14]});
            instrument.samples.push_back(std::move(sample));
        }
        for (uint16_t s = 0; s < samples; ++s) {
            const Header& header = headers[s];
            if (!in_.has(at, header.bytes)) {
                return fail(name + "'s sample " + std::to_string(s + 1) +
                            " runs past the end of the file");
            }
            decode(instrument.samples[s], header.type, header.loop_start, header.loop_length,
                   in_.span(at, header.bytes));
            at += header.bytes;
        }
        module_.instruments.push_back(std::move(instrument));
        return true;
    }

    // Deltas of 8 or 16 bits; the loop given in bytes, kept where it lies in the sample.
    static void decode(Sample& sample, uint8_t type, uint32_t loop_start, uint32_t loop_length,
                       std::span<const uint8_t> bytes) {
        const bool wide = (type & kSixteenBit) != 0;
        const size_t width = wide ? 2 : 1;
        sample.data.resize(bytes.size() / width);
        int16_t value = 0;
        for (size_t i = 0; i < sample.data.size(); ++i) {
            if (wide) {
                value = static_cast<int16_t>(
                    value + static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
                sample.data[i] = value;
            } else {
                value = static_cast<int8_t>(value + static_cast<int8_t>(bytes[i]));
                sample.data[i] = static_cast<int16_t>(value * 256);
            }
        }
        const uint64_t frames = sample.data.size();
        const uint64_t start = loop_start / width;
        const uint64_t end = std::min<uint64_t>(start + loop_length / width, frames);
        const uint8_t kind = type & 0x03;
        if (kind == 0 || kind == 3 || start >= end) return;
        sample.loop = kind == 1 ? Loop::forward : Loop::ping_pong;
        sample.loop_start = static_cast<uint32_t>(start);
        sample.loop_end = static_cast<uint32_t>(end);
    }

    Bytes in_;
    std::string reason_;
    Module module_;
    uint32_t header_size_ = 0;
    size_t pattern_count_ = 0;
    size_t instrument_count_ = 0;
};

}  // namespace

Result<Module> read_module(std::span<const uint8_t> bytes) { return Reader(bytes).read(); }

}  // namespace retrace::audio::xm
