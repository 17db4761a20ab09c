#include "host/trace/trace_writer.h"

#include <array>
#include <filesystem>

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

TEST(TraceLines, PassLineHasItsFieldsInOrder) {
    PassRecord record;
    record.number = 1;
    record.refresh = 2;
    record.time = 0.5;
    record.snapshot = 0xBA;
    record.steps = {1, 3, 4, 5, 7};
    record.flags = 0xBA;
    record.framebuffer_crc = 0xDEADBEEF;
    record.palette_crc = 7;
    EXPECT_EQ(pass_line(record),
              R"({"pass":1,"refresh":2,"snapshot":186,"steps":["picture_reveal_step",)"
              R"("palette_cycle_step","scroller_step","fade_in_step","sound_poll"],)"
              R"("flags":186,"fb":3735928559,"palette":7,"time":0.5})");
}

TEST(TraceLines, StepNamesByBit) {
    const std::array<const char*, 8> names = {
        "star_streaks_step", "picture_reveal_step", "space_poll",    "palette_cycle_step",
        "scroller_step",     "fade_in_step",        "fade_out_step", "sound_poll"};
    for (uint8_t bit = 0; bit < 8; ++bit) EXPECT_EQ(step_name(bit), names[bit]);
    EXPECT_EQ(step_name(8), "unknown_step");
}

TEST(TraceLines, EventLines) {
    using Kind = pc::MachineEvent::Kind;
    EXPECT_EQ(event_line({Kind::video_mode, 0x13}, {0.25, 3}),
              R"({"event":"video_mode","mode":19,"time":0.25,"refresh":3})");
    EXPECT_EQ(
        event_line({Kind::vector, 0, 9, {0x0300, 0x2000}}, {1, 4}),
        R"({"event":"vector","vector":9,"segment":8192,"offset":768,"time":1.0,"refresh":4})");
    EXPECT_EQ(event_line({Kind::preset_row_scan, 0x11}, {2, 5}),
              R"({"event":"preset_row_scan","value":17,"time":2.0,"refresh":5})");
    EXPECT_EQ(event_line({Kind::exit, 0}, {3, 6}),
              R"({"event":"exit","code":0,"time":3.0,"refresh":6})");
    EXPECT_EQ(exit_hold_line({4, 7}), R"({"event":"exit_hold","time":4.0,"refresh":7})");
}

TEST(TraceWriterFile, UnwritablePathIsAnErrorNamingIt) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "retrace-no-such-folder" / "t.jsonl").string();
    TraceWriter writer{output::OutputFile(path)};
    ASSERT_TRUE(writer.problem()) << "opened " << path;
    EXPECT_EQ(writer.problem()->message, "cannot create " + path + ": No such file or directory");
}

}  // namespace
}  // namespace retrace::host
