#include "dos/sound_driver.h"

#include "dos/services.h"

namespace retrace::dos {

namespace {

enum Function : uint16_t { kInit = 0, kStart = 1, kStop = 2, kMode = 3, kPoll = 4, kPrepare = 5 };

constexpr uint16_t kDriverDataParagraphs = 0x0B;
constexpr uint16_t kDriverWord = 0x000C;
constexpr uint8_t kDmaChannel = 1;
constexpr uint16_t kPlaceBytes = 0x102 * 16;
constexpr uint16_t kProgramEntry = kPlaceBytes - 4;  // sound_driver_place.asm
constexpr uint8_t kSilence = 0x80;

// A refresh of mode 13h, 800 dots a line and 449 lines at 25.175 MHz: in samples,
// rate x 359,200 / 25,175,000 = rate x 1,796 / 125,875.
constexpr uint32_t kRefreshNumerator = 1'796;
constexpr uint32_t kRefreshDenominator = 125'875;
// Refreshes a second, 70.086, as 35,043 / 500, and how many polls a measure of the
// card's rate takes; a measure stays within 0.5% of the rate asked for.
constexpr uint32_t kRefreshesPer500Seconds = 35'043;
constexpr uint16_t kMeasuredPolls = 256;
constexpr uint16_t kRateLeeway = 200;  // 1/200

// The fade at the stop call, (1 + cos(pi x k / 64)) / 2 in 1/256, k from 0 to 64.
constexpr double constexpr_cos(double x) {
    double term = 1, sum = 1;
    for (int n = 1; n < 30; ++n) {
        term *= -x * x / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}
struct FadeTable {
    uint16_t gain[65];
};
constexpr FadeTable make_fade_table() {
    FadeTable table{};
    for (int k = 0; k <= 64; ++k) {
        const double value = (1 + constexpr_cos(3.14159265358979323846 * k / 64)) / 2 * 256;
        table.gain[k] = static_cast<uint16_t>(value + 0.5);
    }
    return table;
}
constexpr FadeTable kFade = make_fade_table();

// Reads of the DMA controller's address while the stop call waits for the fade to be
// played, that may pass with no move before it gives up: the controller stands still.
// Only the wait's progress bounds it, not its length in reads, which a fast processor
// (or an emulator between two of its ticks) runs through long before the card has
// played a millisecond.
constexpr uint32_t kStallReads = 200'000;

SoundDriver* installed = nullptr;

}  // namespace

extern "C" void dos_sound_driver_entry();

// Called by driver_entry.asm on the driver's own stack.
extern "C" void dos_sound_driver_call(retrace::Registers* registers) {
    if (installed != nullptr) installed->call(*registers);
}

void install_sound_driver(Pc& pc, const ProgramSegments& segments) {
    static RealPc driver_pc(segments);
    const auto place = static_cast<uint16_t>(segments.image - kDriverPlaceParagraphs);
    static SoundDriver driver(driver_pc, segments.program, place,
                              static_cast<uint16_t>(segments.image + kImageParagraphs));
    installed = &driver;
    pc.poke16(place, kProgramEntry,
              offset_of(reinterpret_cast<const void*>(&dos_sound_driver_entry)));
    pc.poke16(place, kProgramEntry + 2, data_segment());
}

uint16_t sound_driver_rate() { return installed != nullptr ? installed->rate() : 0; }
uint16_t sound_driver_last_mixed() { return installed != nullptr ? installed->last_mixed() : 0; }

SoundDriver::SoundDriver(Pc& pc, uint16_t program_segment, uint16_t place, uint16_t song_segment)
    : pc_(pc), program_segment_(program_segment), place_(place), card_(pc), song_(song_segment) {
    // The DMA controller counts within one 64 KiB page of physical memory: the ring is
    // the half of its area that does not cross into the next.
    const uint32_t start = uint32_t{program_segment_} * 16 + offset_of(ring_area_);
    const uint32_t to_page_end = 0x10000 - (start & 0xFFFF);
    ring_ = to_page_end >= kRingBytes ? ring_area_ : ring_area_ + to_page_end;
}

void SoundDriver::call(Registers& registers) {
    switch (registers.ax) {
        case kInit: ready_ = init(registers); break;
        case kPrepare:
            if (ready_) player_.restart();
            break;
        case kMode:
            if (ready_) player_.set_looping(registers.bx == 1);
            break;
        case kStart:
            if (ready_ && !playing_) start();
            break;
        case kPoll:
            if (playing_) poll();
            break;
        case kStop: stop(); break;
        default: break;
    }
}

bool SoundDriver::init(const Registers& registers) {
    if (ready_) return true;
    const uint8_t irq = static_cast<uint8_t>(registers.bx >> 8);
    const uint8_t dma = static_cast<uint8_t>(registers.bx);
    if ((irq != 7 && irq != 5 && irq != 2) || dma != kDmaChannel || registers.dx == 0) return false;
    if (pc_.peek16(place_, kDriverWord) != static_cast<uint16_t>(place_ + kDriverDataParagraphs))
        return false;
    card_.use(registers.cx, irq);
    if (!card_.reset()) return false;
    rate_ = card_.set_rate(registers.dx);
    asked_rate_ = rate_;
    if (!player_.load(song_, rate_) || !card_.claim_interrupt_line()) {
        card_.reset();
        return false;
    }
    return true;
}

void SoundDriver::start() {
    fill_silence(0, kRingBytes);
    write_ = kTargetLead;
    refresh_remainder_ = 0;
    last_position_ = 0;
    measured_samples_ = 0;
    measured_polls_ = 0;
    card_.start_ring(program_segment_, offset_of(ring_), kRingBytes);
    card_.speaker(true);
    playing_ = true;
}

uint16_t SoundDriver::lead(uint16_t position) const {
    return static_cast<uint16_t>((write_ - position) & (kRingBytes - 1));
}

void SoundDriver::poll() {
    const uint32_t total = uint32_t{rate_} * kRefreshNumerator + refresh_remainder_;
    uint16_t count = static_cast<uint16_t>(total / kRefreshDenominator);
    refresh_remainder_ = total % kRefreshDenominator;
    const uint16_t position = card_.ring_position();
    measure_rate(position, count);
    uint16_t ahead = lead(position);
    if (ahead > kHighLead + kMaxRender / 2) {
        // The DMA controller has passed the writer: what lies before it is old. Start
        // again the lead ahead of it.
        fill_silence(0, kRingBytes);
        write_ = static_cast<uint16_t>((position + kTargetLead) & (kRingBytes - 1));
        ahead = kTargetLead;
    }
    if (ahead + count < kLowLead) {
        count = static_cast<uint16_t>(kTargetLead - ahead);
    } else if (ahead + count > kHighLead) {
        count = ahead >= kTargetLead ? 0 : static_cast<uint16_t>(kTargetLead - ahead);
    }
    if (count > kMaxRender) count = kMaxRender;
    last_mixed_ = count;
    render(count, false);
}

// Polls a refresh apart, told by what the card played between them, add up to the
// rate it plays at; others (a frame that lasted two) are left out.
void SoundDriver::measure_rate(uint16_t position, uint16_t nominal) {
    const auto played = static_cast<uint16_t>((position - last_position_) & (kRingBytes - 1));
    last_position_ = position;
    if (played < nominal - nominal / 8 || played > nominal + nominal / 8) return;
    measured_samples_ += played;
    if (++measured_polls_ < kMeasuredPolls) return;
    uint32_t rate = measured_samples_ * kRefreshesPer500Seconds / (uint32_t{measured_polls_} * 500);
    const uint32_t leeway = asked_rate_ / kRateLeeway;
    if (rate > asked_rate_ + leeway) rate = asked_rate_ + leeway;
    if (rate < asked_rate_ - leeway) rate = asked_rate_ - leeway;
    rate_ = static_cast<uint16_t>(rate);
    player_.set_output_hz(rate_);
    measured_samples_ = 0;
    measured_polls_ = 0;
}

void SoundDriver::render(uint16_t count, bool fade) {
    for (uint16_t done = 0; done < count;) {
        const uint16_t chunk = count - done < kMixChunk ? count - done : kMixChunk;
        for (uint16_t i = 0; i < chunk; ++i) mix_[i] = 0;
        player_.render(mix_, chunk);
        for (uint16_t i = 0; i < chunk; ++i, ++done) {
            int32_t value = mix_[i] >> 16;  // 1/256 of a 16-bit sample to 8 bits
            if (fade) value = value * kFade.gain[(uint32_t{done} + 1) * 64 / count] >> 8;
            if (value > 127) value = 127;
            if (value < -128) value = -128;
            ring_[write_] = static_cast<uint8_t>(value + kSilence);
            write_ = static_cast<uint16_t>((write_ + 1) & (kRingBytes - 1));
        }
    }
}

void SoundDriver::fill_silence(uint16_t from, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) ring_[(from + i) & (kRingBytes - 1)] = kSilence;
}

void SoundDriver::stop() {
    if (playing_) {
        // 5 ms of the song faded out, silence after it up to where the DMA controller
        // reads; then wait until it has played the fade.
        render(static_cast<uint16_t>(rate_ / 200), true);
        const uint16_t fade_end = write_;
        const uint16_t position = card_.ring_position();
        fill_silence(fade_end, static_cast<uint16_t>((position - fade_end) & (kRingBytes - 1)));
        uint16_t left = static_cast<uint16_t>((fade_end - position) & (kRingBytes - 1));
        for (uint32_t still = 0; still < kStallReads; ++still) {
            const auto now =
                static_cast<uint16_t>((fade_end - card_.ring_position()) & (kRingBytes - 1));
            if (now > left || now == 0) break;  // passed the fade's end
            if (now != left) still = 0;
            left = now;
        }
        card_.speaker(false);
        card_.stop_ring();
        playing_ = false;
    }
    if (ready_) {
        card_.release_interrupt_line();
        ready_ = false;
    }
}

}  // namespace retrace::dos
