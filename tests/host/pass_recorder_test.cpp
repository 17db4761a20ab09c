#include "host/trace/pass_recorder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "checksum/crc32.h"
#include "image/embedded_image.h"

namespace retrace::host {
namespace {

// Keeps copies of what the recorder reports, in order of arrival. events and event_moments grow
// together, so one index serves both.
struct Records final : RecordListener {
    void pass_recorded(pc::Machine&, const PassRecord& record) override {
        passes.push_back(record);
    }
    void event_recorded(pc::Machine&, const pc::MachineEvent& event, const Moment& at) override {
        events.push_back(event);
        event_moments.push_back(at);
    }
    void exit_hold_recorded(pc::Machine&, const Moment& at) override { exit_holds.push_back(at); }

    std::vector<PassRecord> passes;
    std::vector<pc::MachineEvent> events;
    std::vector<Moment> event_moments;
    std::vector<Moment> exit_holds;
};

class PassRecorderTest : public testing::Test {
protected:
    // The members are built before this body runs, so the recorder exists when the machine is
    // given its address. records_ must stay declared above recorder_, which is constructed from
    // it.
    PassRecorderTest() { machine_.add_observer(&recorder_); }

    pc::Machine machine_{pc::MachineConfig{}, image::embedded_image()};
    Records records_;
    PassRecorder recorder_{records_};
};

TEST_F(PassRecorderTest, RecordsEachFinishedPassAsTheMachineShowsIt) {
    machine_.bios_set_video_mode(pc::kModeGraphics);
    machine_.checkpoint(Checkpoint::pass_begin, 0xBA);
    machine_.checkpoint(Checkpoint::step, 1);
    machine_.checkpoint(Checkpoint::step, 3);
    machine_.checkpoint(Checkpoint::pass_end, 0xBE);
    // Taken before the poke below, while the framebuffer still holds what the first pass ended
    // with.
    const uint32_t first_fb = crc32_of(machine_.framebuffer());

    machine_.poke8(pc::kGraphicsSegment, 100, 0x2A);
    // Port 0x3C8 selects DAC entry 0, and three writes to 0x3C9 set its red, green and blue to 63,
    // the highest six-bit level. The palette checksum must then differ from the first pass's.
    machine_.out(0x3C8, 0);
    for (int i = 0; i < 3; ++i) machine_.out(0x3C9, 63);
    machine_.checkpoint(Checkpoint::pass_begin, 0x20);
    machine_.checkpoint(Checkpoint::step, 5);
    machine_.checkpoint(Checkpoint::pass_end, 0x00);
    const pc::Time second_end = machine_.now();

    // Counts towards passes_begun(), which reaches 3, but yields no record, so two passes are
    // kept.
    machine_.checkpoint(Checkpoint::pass_begin, 0x00);  // never finished

    ASSERT_EQ(records_.passes.size(), 2u);
    const PassRecord& first = records_.passes[0];
    const PassRecord& second = records_.passes[1];
    EXPECT_EQ(first.number, 1u);
    EXPECT_EQ(first.snapshot, 0xBA);
    EXPECT_EQ(first.steps, (std::vector<uint8_t>{1, 3}));
    EXPECT_EQ(first.flags, 0xBE);
    EXPECT_EQ(first.framebuffer_crc, first_fb);

    EXPECT_EQ(second.number, 2u);
    EXPECT_EQ(second.snapshot, 0x20);
    EXPECT_EQ(second.steps, (std::vector<uint8_t>{5})) << "the steps of one pass only";
    EXPECT_EQ(second.flags, 0x00);
    EXPECT_NE(second.framebuffer_crc, first.framebuffer_crc);
    EXPECT_EQ(second.framebuffer_crc, crc32_of(machine_.framebuffer()));
    EXPECT_NE(second.palette_crc, first.palette_crc);
    EXPECT_EQ(second.palette_crc, crc32_of(machine_.dac()));
    // Compared without a tolerance, so the record must carry the clock as it stood at pass_end.
    EXPECT_EQ(second.time, pc::to_seconds(second_end));
    EXPECT_EQ(second.refresh, machine_.refresh_count());
    EXPECT_EQ(recorder_.passes_begun(), 3u);
}

// The first wait lifts the refresh count above zero, so a moment left unfilled would show; the
// second sets the exit hold apart from the mode change.
TEST_F(PassRecorderTest, EventsAndTheExitHoldCarryTheirMoment) {
    machine_.bios_wait(100'000);
    machine_.bios_set_video_mode(pc::kModeText);
    const Moment mode_set{pc::to_seconds(machine_.now()), machine_.refresh_count()};
    machine_.bios_wait(50'000);
    machine_.checkpoint(Checkpoint::exit_hold, 0);

    ASSERT_EQ(records_.events.size(), 1u);
    EXPECT_EQ(records_.events[0].kind, pc::MachineEvent::Kind::video_mode);
    EXPECT_EQ(records_.events[0].value, pc::kModeText);
    EXPECT_EQ(records_.event_moments[0].time, mode_set.time);
    EXPECT_EQ(records_.event_moments[0].refresh, mode_set.refresh);
    EXPECT_GT(mode_set.refresh, 0u);
    ASSERT_EQ(records_.exit_holds.size(), 1u);
    EXPECT_EQ(records_.exit_holds[0].time, pc::to_seconds(machine_.now()));
    EXPECT_EQ(records_.exit_holds[0].refresh, machine_.refresh_count());
    EXPECT_GT(records_.exit_holds[0].refresh, mode_set.refresh);
    EXPECT_TRUE(records_.passes.empty());
}

TEST(Crc32, IsZlibs) {
    const std::string check = "123456789";
    // The span takes size(), 9 bytes, and so leaves out the string's terminating zero.
    EXPECT_EQ(crc32_of({reinterpret_cast<const uint8_t*>(check.data()), check.size()}),
              0xCBF43926u);
    EXPECT_EQ(crc32_of({}), 0u);
}

// The lengths a trace takes (the framebuffer, the DAC) and the ragged ones around a
// word-at-a-time loop, from aligned and unaligned starts, against zlib itself: the
// host's and the table form the page and the DOS build use, whole and in two pieces.
TEST(Crc32, IsZlibsForEveryLengthAndStart) {
    std::vector<uint8_t> bytes(64'000 + 64);
    uint32_t seed = 12345;
    for (uint8_t& byte : bytes) {
        seed = seed * 1'103'515'245u + 12'345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    for (const size_t length : {1u, 3u, 7u, 8u, 15u, 16u, 31u, 64u, 255u, 768u, 4'097u, 64'000u}) {
        for (const size_t start : {0u, 1u, 5u, 13u}) {
            SCOPED_TRACE(::testing::Message() << length << " bytes from " << start);
            const std::span<const uint8_t> part(bytes.data() + start, length);
            const auto zlib_crc = static_cast<uint32_t>(
                crc32(crc32(0, nullptr, 0), part.data(), static_cast<uInt>(part.size())));
            EXPECT_EQ(crc32_of(part), zlib_crc);
            checksum::Crc32 table;
            table.add(part.data(), static_cast<uint32_t>(length / 2));
            table.add(part.data() + length / 2, static_cast<uint32_t>(length - length / 2));
            EXPECT_EQ(table.value(), zlib_crc);
        }
    }
}

// Bytes taken again after changes where the blocks begin and end, in the short last
// block, everywhere or nowhere, a change undone, and at a new length: each time the
// CRC of the bytes as they stand, as zlib gives it.
TEST(ChangingBytesCrc, IsTheCrcOfTheBytesAsTheyStand) {
    constexpr size_t kBlock = ChangingBytesCrc::kBlockBytes;
    std::vector<uint8_t> bytes(64'000 + kBlock / 2);
    uint32_t seed = 777;
    for (uint8_t& byte : bytes) {
        seed = seed * 1'103'515'245u + 12'345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    struct Change {
        const char* what;
        size_t from, count;
    };
    const Change changes[] = {
        {"nothing", 0, 0},
        {"the first byte", 0, 1},
        {"the first byte back as it was", 0, 1},
        {"the last byte of a block", kBlock - 1, 1},
        {"across a block's end", 2 * kBlock - 3, 6},
        {"inside the short last block", bytes.size() - 2, 2},
        {"every byte", 0, bytes.size()},
    };
    ChangingBytesCrc crc;
    const auto zlib_crc = [](std::span<const uint8_t> part) {
        return crc32(crc32(0, nullptr, 0), part.data(), static_cast<uInt>(part.size()));
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        for (size_t i = change.from; i < change.from + change.count; ++i) bytes[i] ^= 0xA5;
        EXPECT_EQ(crc(bytes), zlib_crc(bytes));
    }
    const std::span<const uint8_t> shorter(bytes.data(), 768);
    EXPECT_EQ(crc(shorter), zlib_crc(shorter));
    EXPECT_EQ(crc({}), 0u);
}

}  // namespace
}  // namespace retrace::host
