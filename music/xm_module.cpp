#include "music/xm_module.h"

#include <stdexcept>

namespace retrace::music {

namespace {

constexpr uint32_t kHeaderSize = 276;  // from the header-size field to the order table's end
constexpr uint32_t kPatternHeaderSize = 9;
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;
constexpr uint16_t kVersion = 0x0104;
constexpr uint16_t kLinearFrequencies = 0x01;
constexpr uint8_t kEnvelopeOn = 0x01;
constexpr uint8_t kEnvelopeSustain = 0x02;
constexpr uint8_t kForwardLoop = 0x01;
constexpr uint8_t kSixteenBit = 0x10;
constexpr size_t kMaxEnvelopePoints = 12;

class Bytes {
public:
    void u8(uint8_t value) { bytes_.push_back(value); }
    void u16(uint16_t value) {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value) {
        u16(static_cast<uint16_t>(value));
        u16(static_cast<uint16_t>(value >> 16));
    }
    // Text in a fixed field, cut or padded with `pad`.
    void text(const std::string& value, size_t size, uint8_t pad = 0) {
        for (size_t i = 0; i < size; ++i)
            u8(i < value.size() ? static_cast<uint8_t>(value[i]) : pad);
    }
    void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void append(const std::vector<uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Each cell packed: the byte that names the columns that follow, and those columns.
std::vector<uint8_t> pack(const Pattern& pattern) {
    namespace packing = mixer::xm_cell::packing;
    Bytes out;
    for (const Cell& cell : pattern.cells) {
        uint8_t mask = packing::kPacked;
        if (cell.note) mask |= packing::kNote;
        if (cell.instrument) mask |= packing::kInstrument;
        if (cell.volume) mask |= packing::kVolume;
        if (cell.effect) mask |= packing::kEffect;
        if (cell.parameter) mask |= packing::kParameter;
        out.u8(mask);
        if (cell.note) out.u8(cell.note);
        if (cell.instrument) out.u8(cell.instrument);
        if (cell.volume) out.u8(cell.volume);
        if (cell.effect) out.u8(cell.effect);
        if (cell.parameter) out.u8(cell.parameter);
    }
    return out.take();
}

void write_envelope(Bytes& out, const std::vector<EnvelopePoint>& points) {
    for (size_t i = 0; i < kMaxEnvelopePoints; ++i) {
        out.u16(i < points.size() ? points[i].tick : 0);
        out.u16(i < points.size() ? points[i].level : 0);
    }
}

void write_instrument(Bytes& out, const Instrument& instrument) {
    if (instrument.envelope.size() > kMaxEnvelopePoints) {
        throw std::invalid_argument(instrument.name + ": more than 12 envelope points");
    }
    out.u32(kInstrumentHeaderSize);
    out.text(instrument.name, 22);
    out.u8(0);   // type
    out.u16(1);  // samples
    out.u32(kSampleHeaderSize);
    out.zeros(96);  // every note plays sample 0
    write_envelope(out, instrument.envelope);
    write_envelope(out, {});
    out.u8(static_cast<uint8_t>(instrument.envelope.size()));
    out.u8(0);
    out.u8(static_cast<uint8_t>(instrument.sustain_point < 0 ? 0 : instrument.sustain_point));
    out.u8(0);  // volume loop start and end
    out.u8(0);
    out.zeros(3);  // panning sustain, loop start, loop end
    uint8_t volume_type = 0;
    if (!instrument.envelope.empty()) volume_type |= kEnvelopeOn;
    if (instrument.sustain_point >= 0) volume_type |= kEnvelopeSustain;
    out.u8(volume_type);
    out.u8(0);  // panning envelope off
    out.u8(0);  // vibrato: sine
    out.u8(instrument.vibrato_sweep);
    out.u8(instrument.vibrato_depth);
    out.u8(instrument.vibrato_rate);
    out.u16(instrument.fadeout);
    out.zeros(22);

    const bool looped = instrument.loop_length > 0;
    out.u32(static_cast<uint32_t>(instrument.sample.size() * 2));
    out.u32(looped ? instrument.loop_start * 2 : 0);
    out.u32(looped ? instrument.loop_length * 2 : 0);
    out.u8(instrument.volume);
    out.u8(static_cast<uint8_t>(instrument.finetune));
    out.u8(static_cast<uint8_t>(kSixteenBit | (looped ? kForwardLoop : 0)));
    out.u8(instrument.panning);
    out.u8(static_cast<uint8_t>(instrument.relative_note));
    out.u8(0);
    out.text(instrument.name, 22);

    int16_t previous = 0;
    for (const int16_t value : instrument.sample) {
        out.u16(static_cast<uint16_t>(value - previous));
        previous = value;
    }
}

}  // namespace

std::vector<uint8_t> encode_xm(const Module& module) {
    if (module.order.empty() || module.order.size() > 256 || module.patterns.size() > 256 ||
        module.instruments.size() > 128 || module.channels == 0 || module.channels > 32 ||
        module.restart_position >= module.order.size()) {
        throw std::invalid_argument("the module does not fit the XM format");
    }
    Bytes out;
    out.text("Extended Module: ", 17);
    out.text(module.name, 20);
    out.u8(0x1A);
    out.text("retrace make_music", 20);
    out.u16(kVersion);
    out.u32(kHeaderSize);
    out.u16(static_cast<uint16_t>(module.order.size()));
    out.u16(module.restart_position);
    out.u16(module.channels);
    out.u16(static_cast<uint16_t>(module.patterns.size()));
    out.u16(static_cast<uint16_t>(module.instruments.size()));
    out.u16(kLinearFrequencies);
    out.u16(module.speed);
    out.u16(module.bpm);
    for (size_t i = 0; i < 256; ++i) out.u8(i < module.order.size() ? module.order[i] : 0);

    for (const Pattern& pattern : module.patterns) {
        if (pattern.channels != module.channels || pattern.rows == 0 || pattern.rows > 256) {
            throw std::invalid_argument("a pattern does not fit the module's channels");
        }
        const std::vector<uint8_t> packed = pack(pattern);
        if (packed.size() > 0xFFFF) throw std::invalid_argument("a pattern packs to over 64 KiB");
        out.u32(kPatternHeaderSize);
        out.u8(0);  // packing type
        out.u16(pattern.rows);
        out.u16(static_cast<uint16_t>(packed.size()));
        out.append(packed);
    }
    for (const Instrument& instrument : module.instruments) write_instrument(out, instrument);
    return out.take();
}

}  // namespace retrace::music
