// RETRACET.EXE, the DOS test build, played in DOSBox (an emulator this project did not
// write) with keys typed into its window, and compared with the emulated PC given the
// same keys (the sound menu's answer, and Space seen in the same pass) and the image
// loaded at the same segment. Each scenario is one DOSBox run that serves all of its
// cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "dos_record.h"
#include "emulated_run.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "model/flags.h"
#include "platform/pc.h"

namespace dos_test {
namespace {

constexpr int kToolMissing = 77;  // run_in_dosbox.sh: DOSBox, Xvfb or xdotool absent
// Where the image lies in the .EXE file: after the 32-byte MZ header and the sound
// driver's 4,128 bytes (dos/exe_layout.inc).
constexpr size_t kImageFileOffset = 32 + 4128;

// The stored image, as RETRACE.EXE ships it.
struct StoredImage {
    static constexpr const char* kName = "StoredImage";
    static constexpr const char* kMenuKey = "";
    static constexpr bool kSoundOn = false;
    static constexpr bool kScrollIn = false;
    static std::optional<pc::Key> menu_key() { return std::nullopt; }
    static std::vector<uint8_t> image() {
        const auto stored = image::embedded_image();
        return {stored.begin(), stored.end()};
    }
};

// Everything the stored configuration leaves off: star streaks, palette cycling, the
// scrolled-in exit screen held until Space, and the sound menu, answered "1" (IRQ 7):
// the timer is taken over and the intro calls the driver, which in the test build is
// the stand-in that logs the calls and plays nothing, and on the emulated PC none.
struct ShowcaseWithSound {
    static constexpr const char* kName = "ShowcaseWithSound";
    static constexpr const char* kMenuKey = "1";
    static constexpr bool kSoundOn = true;
    static constexpr bool kScrollIn = true;
    static std::optional<pc::Key> menu_key() { return pc::Key{0x02, false}; }
    static std::vector<uint8_t> image() {
        image::BuildOptions options;
        options.effect_flags = 0xBB;
        options.exit_options = 0x00;
        options.sound_irq = 1;
        options.cycle_table = std::vector<image::CycleEntry>{{9, 30, false}, {6, 300, true}};
        return image::build_image(options);
    }
};

// An image from elsewhere, the file RETRACE_DOSBOX_IMAGE names (the page's tests give
// the one its editor made), played as the stored one is: no sound, the exit screen
// copied. Without the variable the scenario is skipped; ctest does not run it alone.
struct GivenImage {
    static constexpr const char* kName = "GivenImage";
    static constexpr const char* kMenuKey = "";
    static constexpr bool kSoundOn = false;
    static constexpr bool kScrollIn = false;
    static std::optional<pc::Key> menu_key() { return std::nullopt; }
    static std::string unavailable() {
        return std::getenv("RETRACE_DOSBOX_IMAGE") ? "" : "RETRACE_DOSBOX_IMAGE names no image";
    }
    static std::vector<uint8_t> image() {
        return image::read_image_file(std::getenv("RETRACE_DOSBOX_IMAGE"));
    }
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes work/RETRACET.EXE: the test build with this image in the stored image's place.
// Returns what went wrong, or nothing.
std::string exe_with_image(const std::filesystem::path& work, const std::vector<uint8_t>& image) {
    std::vector<uint8_t> exe = read_file(RETRACE_DOS_TEST_EXE);
    const auto stored = image::embedded_image();
    if (exe.size() < kImageFileOffset + stored.size() ||
        !std::equal(stored.begin(), stored.end(), exe.begin() + kImageFileOffset)) {
        return "the stored image is not at offset " + std::to_string(kImageFileOffset) + " of " +
               std::string(RETRACE_DOS_TEST_EXE);
    }
    std::copy(image.begin(), image.end(), exe.begin() + kImageFileOffset);
    std::ofstream out(work / "RETRACET.EXE", std::ios::binary);
    out.write(reinterpret_cast<const char*>(exe.data()), static_cast<std::streamsize>(exe.size()));
    return out ? "" : "cannot write " + (work / "RETRACET.EXE").string();
}

template <typename Scenario>
class DosboxRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::string(RETRACE_DOS_TEST_EXE).empty()) {
            skip_reason_ = "RETRACET.EXE was not built: gcc-multilib, g++-multilib or nasm missing";
            return;
        }
        if constexpr (requires { Scenario::unavailable(); }) {
            skip_reason_ = Scenario::unavailable();
            if (!skip_reason_.empty()) return;
        }
        const auto work = std::filesystem::path(RETRACE_DOSBOX_WORK_DIR) / Scenario::kName;
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work / "c");
        std::vector<uint8_t> image;
        try {
            image = Scenario::image();
        } catch (const image::ImageError& e) {
            error_ = e.what();
            return;
        }
        error_ = exe_with_image(work, image);
        if (!error_.empty()) return;

        std::string command = std::string(RETRACE_DOSBOX_SCRIPT) + " " +
                              quoted((work / "RETRACET.EXE").string()) + " " +
                              quoted((work / "c").string());
        if (*Scenario::kMenuKey) command += " " + quoted(Scenario::kMenuKey);
        const int status = std::system(command.c_str());
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == kToolMissing) {
            skip_reason_ = "DOSBox, Xvfb or xdotool is not installed";
            return;
        }
        if (code != 0) {
            error_ = "the DOSBox run failed (" + std::to_string(code) + "); see " +
                     (work / "dosbox.log").string();
            return;
        }
        try {
            dos_ = new DosRecord(read_dos_record(work / "c" / "TEST"));
        } catch (const std::exception& e) {
            error_ = e.what();
            return;
        }
        const auto& passes = dos_->run.passes;
        const auto seen = std::find_if(passes.begin(), passes.end(), [](const PassRecord& p) {
            return (p.flags & retrace::FADE_OUT) != 0;
        });
        if (seen == passes.end()) {
            error_ = "no pass of the DOSBox run saw Space";
            return;
        }
        space_pass_ = seen->number;
        emulated_ = new EmulatedRun(
            run_emulated({image, dos_->image_segment, Scenario::menu_key(), space_pass_}));
    }

    static void TearDownTestSuite() {
        delete dos_;
        delete emulated_;
        dos_ = nullptr;
        emulated_ = nullptr;
    }

    void SetUp() override {
        if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
        ASSERT_TRUE(error_.empty()) << error_;
        ASSERT_TRUE(emulated_->exited) << "the emulated run did not end";
    }

    static const std::vector<std::string>& result(const std::string& key) {
        static const std::vector<std::string> none;
        const auto found = dos_->result.find(key);
        return found == dos_->result.end() ? none : found->second;
    }

    static inline std::string skip_reason_;
    static inline std::string error_;
    static inline DosRecord* dos_ = nullptr;
    static inline EmulatedRun* emulated_ = nullptr;
    static inline uint32_t space_pass_ = 0;
};

class ScenarioNames {
public:
    template <typename Scenario>
    static std::string GetName(int) {
        return Scenario::kName;
    }
};

using Scenarios = ::testing::Types<StoredImage, ShowcaseWithSound, GivenImage>;
TYPED_TEST_SUITE(DosboxRun, Scenarios, ScenarioNames);

std::string describe(const PassRecord& p) {
    std::ostringstream out;
    out << std::hex << std::uppercase << "snapshot " << int{p.snapshot} << ", steps ";
    for (uint8_t step : p.steps) out << int{step};
    out << ", flags " << int{p.flags} << ", fb " << p.framebuffer_crc << ", palette "
        << p.palette_crc;
    return out.str();
}

std::string far_text(retrace::FarPtr p) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return text;
}

TYPED_TEST(DosboxRun, EveryPassMatchesTheEmulatedPc) {
    const auto& dos = this->dos_->run.passes;
    const auto& emulated = this->emulated_->run.passes;
    EXPECT_EQ(dos.size(), emulated.size()) << "Space seen in pass " << this->space_pass_;
    const size_t common = std::min(dos.size(), emulated.size());
    size_t differing = 0;
    for (size_t i = 0; i < common; ++i) {
        if (dos[i] == emulated[i]) continue;
        if (differing++ == 0) {
            ADD_FAILURE() << "pass " << i + 1 << " differs first\n  DOSBox:   " << describe(dos[i])
                          << "\n  emulated: " << describe(emulated[i]);
        }
    }
    EXPECT_EQ(differing, 0u) << "passes that differ, of " << common;
}

TYPED_TEST(DosboxRun, ExitScreensMatchTheEmulatedPc) {
    EXPECT_EQ(this->dos_->run.text_at_exit_hold, this->emulated_->run.text_at_exit_hold)
        << "text memory as the exit hold begins";
    EXPECT_EQ(this->dos_->run.text_at_exit, this->emulated_->run.text_at_exit)
        << "text memory at exit";
}

// The calls into the sound driver, in order, with AX to DX and the driver's word as the
// intro set them; on DOS also as the calling convention gives them (DS the program's,
// ES the framebuffer, the direction flag clear), and none lost for want of room in the
// stand-in's log.
TYPED_TEST(DosboxRun, DriverCallsMatchTheEmulatedPc) {
    const auto& dos = this->dos_->run.driver_calls;
    const auto& emulated = this->emulated_->run.driver_calls;
    EXPECT_EQ(emulated.empty(), !TypeParam::kSoundOn) << emulated.size() << " emulated calls";
    EXPECT_EQ(this->dos_->driver_log.lost, 0u) << "calls the stand-in had no room for";
    EXPECT_EQ(dos.size(), emulated.size()) << "calls";
    const auto differs = std::mismatch(dos.begin(), dos.end(), emulated.begin(), emulated.end());
    if (differs.first != dos.end() && differs.second != emulated.end()) {
        EXPECT_EQ(*differs.first, *differs.second)
            << "call " << differs.first - dos.begin() << " differs first (DOSBox, emulated)";
    }
    for (const LoggedCall& entry : this->dos_->driver_log.entries) {
        EXPECT_EQ(entry.ds, this->dos_->program_segment) << testing::PrintToString(entry);
        EXPECT_EQ(entry.es, 0xA000) << testing::PrintToString(entry);
        EXPECT_EQ(entry.flags, 0) << "the direction flag: " << testing::PrintToString(entry);
    }
}

// The exit screen's scroll-in, told by its Preset Row Scan writes; none for the plain
// copy.
TYPED_TEST(DosboxRun, PresetRowScanWritesMatchTheEmulatedPc) {
    const auto& dos = this->dos_->run.preset_row_scans;
    const auto& emulated = this->emulated_->run.preset_row_scans;
    EXPECT_EQ(emulated.empty(), !TypeParam::kScrollIn) << emulated.size() << " emulated writes";
    EXPECT_EQ(this->result("preset-row-scan-writes"),
              std::vector<std::string>{std::to_string(emulated.size())});
    EXPECT_EQ(dos, emulated);
}

// The timer's reload is twice the frame measured through the PIT, less a 256th, so it
// compares DOSBox's VGA and PIT timing too; without sound it stays 0 on both. The frame
// is measured between port writes, whose length is the bus's: DOSBox charges 0.75 us a
// write and counts from the write itself, the emulated PC one 1 us bus cycle and the
// 8254's load at the next clock pulse, so DOSBox measures about two clocks more
// (docs/faithfulness.md). Four clocks either way are allowed.
TYPED_TEST(DosboxRun, TimerReloadAgreesWithTheEmulatedPcWithinBusTiming) {
    constexpr long kAllowedReloadCounts = 8;
    const auto& reload = this->result("timer-reload");
    ASSERT_EQ(reload.size(), 1u);
    const long dosbox = std::stol(reload[0], nullptr, 16);
    EXPECT_LE(std::labs(dosbox - long{this->emulated_->timer_reload}), kAllowedReloadCounts)
        << "DOSBox " << dosbox << ", emulated " << this->emulated_->timer_reload;
}

// Vectors: [at start, after pass 1, at exit]. The keyboard's is the intro's during the
// run, the timer's only with sound on; both are back at exit.
TYPED_TEST(DosboxRun, EndsWithCodeZeroAndTheVectorsItFound) {
    EXPECT_EQ(this->result("return"), std::vector<std::string>{"0"});
    EXPECT_EQ(this->result("trace"), std::vector<std::string>{"written"});
    const auto& keyboard = this->result("vector-09");
    const auto& timer = this->result("vector-08");
    ASSERT_EQ(keyboard.size(), 3u);
    ASSERT_EQ(timer.size(), 3u);
    EXPECT_NE(keyboard[1], keyboard[0]) << "key_discard_isr installed";
    EXPECT_EQ(keyboard[2], keyboard[0]) << "keyboard vector at exit";
    EXPECT_EQ(timer[1] != timer[0], TypeParam::kSoundOn) << "timer_isr installed: " << timer[1];
    EXPECT_EQ(timer[2], timer[0]) << "timer vector at exit";
    EXPECT_EQ(timer[0], far_text({0xFEA5, 0xF000})) << "the BIOS's own timer handler";
}

// The keys typed during the run reached the keyboard controller, were thrown away by
// the intro's handler, and left nothing for DOS.
TYPED_TEST(DosboxRun, TypedKeysReachTheControllerButNeverDos) {
    const auto& port_bytes = this->result("port-60");
    const struct {
        const char* key;
        const char* make_code;
    } typed[] = {
        {"a", "1E"},    {"b", "30"},  {"c", "2E"},   {"Return", "1C"}, {"Escape", "01"},
        {"Ctrl", "1D"}, {"F1", "3B"}, {"1", "02"},   {"x", "2D"},      {"y", "15"},
        {"z", "2C"},    {"q", "10"},  {"Tab", "0F"},
    };
    for (const auto& key : typed) {
        EXPECT_NE(std::find(port_bytes.begin(), port_bytes.end(), key.make_code), port_bytes.end())
            << key.key << " (" << key.make_code << ") never reached port 60h";
    }
    const auto& buffer = this->result("keyboard-buffer");
    ASSERT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer[0], buffer[1]) << "the BIOS keyboard buffer holds keys at exit (head, tail)";
}

}  // namespace
}  // namespace dos_test
