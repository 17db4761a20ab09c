// RETRACET.EXE, the DOS test build, played in DOSBox (an emulator this project did not
// write) with keys typed into its window, and compared with the emulated PC given the
// same keys (the sound menu's answer, and Space seen in the same pass) and the image
// loaded at the same segment. Each scenario is one DOSBox run that serves all of its
// cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "tests/likeness/music_likeness.h"

namespace retrace::dos_test {
namespace {

constexpr int kToolMissing = 77;  // run_in_dosbox.sh: DOSBox, Xvfb or xdotool absent
// Where the image lies in the .EXE file: after the 32-byte MZ header and the sound
// driver's 4,128 bytes (dos/exe_layout.inc).
constexpr size_t kImageFileOffset = 32 + 4128;

// The stored image, as RETRACE.EXE ships it, with no sound card.
struct StoredImage {
    static constexpr const char* kName = "StoredImage";
    static constexpr const char* kMenuKey = "";
    static constexpr bool kSoundOn = false;
    static constexpr bool kScrollIn = false;
    static constexpr const char* kConf = "";
    static constexpr double kSpaceAt = 8;
    static constexpr bool kCapture = false;
    static constexpr bool kPlays = false;
    static constexpr uint8_t kCardVector = 0;
    static constexpr long kAllowedReloadCounts = 8;
    static constexpr bool kEndsBySpace = true;
    static std::optional<pc::Key> menu_key() { return std::nullopt; }
    static Result<std::vector<uint8_t>> image() {
        const auto stored = image::embedded_image();
        return std::vector<uint8_t>(stored.begin(), stored.end());
    }
};

// Everything the stored configuration leaves off: star streaks, palette cycling, the
// scrolled-in exit screen held until Space, and the sound menu. The runs with it differ
// in the card DOSBox has and the menu's answer; the driver's calls are the same in
// every one, logged by the test build's driver, and on the emulated PC, which has none
// fitted, events all the same.
Result<std::vector<uint8_t>> showcase_with_sound() {
    image::BuildOptions options;
    options.effect_flags = 0xBB;
    options.exit_options = 0x00;
    options.sound_irq = 1;
    options.cycle_table = std::vector<image::CycleEntry>{{9, 30, false}, {6, 300, true}};
    return image::build_image(options);
}

// The README's sound configuration (a Sound Blaster 16 on IRQ 7) and the menu answered
// "1": the tune plays. Space comes late, at 16 s, so that the capture holds the intro's
// first pattern, the groove after it and the theme's start, more than 16 s of music.
struct ShowcaseWithSound {
    static constexpr const char* kName = "ShowcaseWithSound";
    static constexpr const char* kMenuKey = "1";
    static constexpr bool kSoundOn = true;
    static constexpr bool kScrollIn = true;
    static constexpr const char* kConf = "";
    static constexpr double kSpaceAt = 16;
    static constexpr bool kCapture = true;
    static constexpr bool kPlays = true;
    static constexpr uint8_t kCardVector = 0x0F;
    static constexpr long kAllowedReloadCounts = 8;
    static constexpr bool kEndsBySpace = true;
    static std::optional<pc::Key> menu_key() { return pc::Key{0x02, false}; }
    static Result<std::vector<uint8_t>> image() { return showcase_with_sound(); }
};

// The card on IRQ 5, answered "2", at about a fast 386's speed: the fade-out alone with
// the sound's poll, 191 passes, then the exit screen held for its time. The test build's
// record of each pass (two CRC-32s of 64,000 and 768 bytes) makes every pass last some
// refreshes here, so a whole run would take minutes; and its music is not compared, as
// the driver keeps the ring full through passes of several refreshes, where the
// emulated PC plays one a pass. The frame is measured through slower code here, a few
// dozen clocks short.
struct SoundOnIrq5At20000Cycles : ShowcaseWithSound {
    static constexpr const char* kName = "SoundOnIrq5At20000Cycles";
    static constexpr const char* kMenuKey = "2";
    static constexpr bool kScrollIn = false;
    static constexpr const char* kConf =
        "[sblaster]\nirq=5\n[cpu]\ncore=normal\ncycles=fixed 20000\n";
    static constexpr double kSpaceAt = 4;
    static constexpr bool kEndsBySpace = false;
    static constexpr bool kCapture = false;
    static constexpr uint8_t kCardVector = 0x0D;
    static constexpr long kAllowedReloadCounts = 80;
    static std::optional<pc::Key> menu_key() { return pc::Key{0x03, false}; }
    static Result<std::vector<uint8_t>> image() {
        image::BuildOptions options;
        options.effect_flags = 0xC0;  // FADE_OUT and SOUND_POLL
        options.sound_irq = 1;
        return image::build_image(options);
    }
};

// The card on IRQ 2, answered "3": the driver takes INT 0Ah, where DOSBox raises it and
// where an AT's BIOS passes on the second controller's line 9.
struct SoundOnIrq2 : ShowcaseWithSound {
    static constexpr const char* kName = "SoundOnIrq2";
    static constexpr const char* kMenuKey = "3";
    static constexpr const char* kConf = "[sblaster]\nirq=2\n";
    static constexpr double kSpaceAt = 8;
    static constexpr uint8_t kCardVector = 0x0A;
    static std::optional<pc::Key> menu_key() { return pc::Key{0x04, false}; }
};

// The card on IRQ 5 and the menu answered "1" (IRQ 7): the line never comes, the
// driver gives it back and the intro runs silent.
struct CardOnAnotherLine : ShowcaseWithSound {
    static constexpr const char* kName = "CardOnAnotherLine";
    static constexpr const char* kConf = "[sblaster]\nirq=5\n";
    static constexpr double kSpaceAt = 8;
    static constexpr bool kPlays = false;
};

// No card at 220h, answered "1": no DSP answers its reset.
struct NoCard : ShowcaseWithSound {
    static constexpr const char* kName = "NoCard";
    static constexpr const char* kConf = "[sblaster]\nsbtype=none\n";
    static constexpr double kSpaceAt = 8;
    static constexpr bool kCapture = false;
    static constexpr bool kPlays = false;
};

// An image from elsewhere, the file RETRACE_DOSBOX_IMAGE names (the page's tests give
// the one its editor made), played as the stored one is: no sound, the exit screen
// copied. Without the variable the scenario is skipped; ctest does not run it alone.
struct GivenImage : StoredImage {
    static constexpr const char* kName = "GivenImage";
    static std::string unavailable() {
        return std::getenv("RETRACE_DOSBOX_IMAGE") ? "" : "RETRACE_DOSBOX_IMAGE names no image";
    }
    static Result<std::vector<uint8_t>> image() {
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

struct PassTiming {
    uint32_t pass = 0;
    uint32_t work = 0;   // from the pass's start to the end of the driver's poll
    uint32_t poll = 0;   // the poll alone
    uint32_t mixed = 0;  // the samples it mixed
};

// A refresh of mode 13h in PIT input clocks: 1,193,182 Hz x 800 x 449 / 25.175 MHz.
constexpr double kRefreshClocks = 1'193'182.0 * 800 * 449 / 25'175'000;

// A WAV of 16-bit stereo as DOSBox and retrace write it, as mono.
likeness::Recording read_wav(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    const auto u16 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        throw std::runtime_error(path.string() + " is not a WAV");
    double rate = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            if (u16(at + 8) != 1 || u16(at + 10) != 2 || u16(at + 22) != 16)
                throw std::runtime_error(path.string() + " is not 16-bit stereo PCM");
            rate = u32(at + 12);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            const size_t length = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            std::vector<int16_t> frames(length);
            std::memcpy(frames.data(), &bytes[at + 8], length * 2);
            return likeness::mono_of_stereo(frames, rate);
        }
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error(path.string() + " has no data");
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
        Result<std::vector<uint8_t>> built = Scenario::image();
        if (!built) {
            error_ = built.refusal().message;
            return;
        }
        const std::vector<uint8_t> image = std::move(*built);
        error_ = exe_with_image(work, image);
        if (!error_.empty()) return;

        std::string command = std::string(RETRACE_DOSBOX_SCRIPT);
        if (Scenario::kSoundOn) {
            command += " --conf " + quoted(RETRACE_DOSBOX_SOUND_CONF);
            std::ofstream(work / "scenario.conf") << Scenario::kConf;
            command += " --conf " + quoted((work / "scenario.conf").string());
        }
        if (Scenario::kCapture) command += " --capture " + quoted((work / "capture.wav").string());
        command += " --space-at " + std::to_string(Scenario::kSpaceAt);
        command +=
            " " + quoted((work / "RETRACET.EXE").string()) + " " + quoted((work / "c").string());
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
        if (seen == passes.end() && Scenario::kEndsBySpace) {
            error_ = "no pass of the DOSBox run saw Space";
            return;
        }
        space_pass_ = seen == passes.end() ? 0 : seen->number;
        emulated_ = new EmulatedRun(
            run_emulated({image, dos_->image_segment, Scenario::menu_key(), space_pass_}));
        try {
            timing_ = read_timing(work / "c" / "TEST" / "TIMING.TXT");
            if (Scenario::kCapture) capture_ = read_wav(work / "capture.wav");
            if (Scenario::kCapture && Scenario::kPlays)
                native_ = render_natively(work, image, space_pass_);
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }

    // The same run on the emulated PC through retrace's command line, its sound into a
    // WAV (--audio-out): the menu answered as in DOSBox, Space seen in the same pass,
    // and Space again for the exit hold.
    static likeness::Recording render_natively(const std::filesystem::path& work,
                                               const std::vector<uint8_t>& image,
                                               uint32_t space_pass) {
        std::ofstream(work / "image.img", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        const auto wav = work / "native.wav";
        const std::string command = quoted(RETRACE_BINARY) + " --headless --image " +
                                    quoted((work / "image.img").string()) + " --press " +
                                    std::string(Scenario::kMenuKey) +
                                    "@0.5 --press space@pass:" + std::to_string(space_pass - 1) +
                                    " --press space@90 --audio-out " + quoted(wav.string()) +
                                    " > " + quoted((work / "native.log").string()) + " 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the native render failed: see " +
                                     (work / "native.log").string());
        return read_wav(wav);
    }

    static void TearDownTestSuite() {
        delete dos_;
        delete emulated_;
        dos_ = nullptr;
        emulated_ = nullptr;
    }

    // TIMING.TXT: pass, work and poll in PIT input clocks, and the samples mixed.
    static std::vector<PassTiming> read_timing(const std::filesystem::path& path) {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot read " + path.string());
        std::vector<PassTiming> passes;
        for (PassTiming t; in >> t.pass >> t.work >> t.poll >> t.mixed;) passes.push_back(t);
        return passes;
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
    static inline std::vector<PassTiming> timing_;
    static inline likeness::Recording capture_;
    static inline likeness::Recording native_;
};

class ScenarioNames {
public:
    template <typename Scenario>
    static std::string GetName(int) {
        return Scenario::kName;
    }
};

using Scenarios = ::testing::Types<StoredImage, ShowcaseWithSound, SoundOnIrq5At20000Cycles,
                                   SoundOnIrq2, CardOnAnotherLine, NoCard, GivenImage>;
TYPED_TEST_SUITE(DosboxRun, Scenarios, ScenarioNames);

std::string describe(const PassRecord& p) {
    std::ostringstream out;
    out << std::hex << std::uppercase << "snapshot " << int{p.snapshot} << ", steps ";
    for (uint8_t step : p.steps) out << int{step};
    out << ", flags " << int{p.flags} << ", fb " << p.framebuffer_crc << ", palette "
        << p.palette_crc;
    return out.str();
}

std::string far_text(FarPtr p) {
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
// driver's log.
TYPED_TEST(DosboxRun, DriverCallsMatchTheEmulatedPc) {
    const auto& dos = this->dos_->run.driver_calls;
    const auto& emulated = this->emulated_->run.driver_calls;
    EXPECT_EQ(emulated.empty(), !TypeParam::kSoundOn) << emulated.size() << " emulated calls";
    EXPECT_EQ(this->dos_->driver_log.lost, 0u) << "calls the log had no room for";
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
// (docs/faithfulness.md). Four clocks either way are allowed at cycles=max.
TYPED_TEST(DosboxRun, TimerReloadAgreesWithTheEmulatedPcWithinBusTiming) {
    constexpr long kAllowedReloadCounts = TypeParam::kAllowedReloadCounts;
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

// The sound card's vectors and both controllers' masks: the line's own changed during
// the run only when the driver plays, and everything as it was at exit.
TYPED_TEST(DosboxRun, TheCardsLinesAndMasksAreGivenBack) {
    for (const char* key : {"vector-0A", "vector-0D", "vector-0F", "mask-21", "mask-A1"}) {
        const auto& values = this->result(key);
        ASSERT_EQ(values.size(), 3u) << key;
        EXPECT_EQ(values[2], values[0]) << key << " at exit";
        const std::string line = std::string(key);
        char vector[10];
        std::snprintf(vector, sizeof vector, "vector-%02X", TypeParam::kCardVector);
        const bool the_cards = TypeParam::kPlays && line == vector;
        if (line.rfind("vector", 0) == 0) {
            EXPECT_EQ(values[1] != values[0], the_cards) << key << " during the run: " << values[1];
        }
    }
    // Line 2 is the cascade, open already; line 9 is opened on the second controller.
    const bool line_9 = TypeParam::kCardVector == 0x0A;
    const bool master_changed = this->result("mask-21")[1] != this->result("mask-21")[0];
    const bool slave_changed = this->result("mask-A1")[1] != this->result("mask-A1")[0];
    EXPECT_EQ(master_changed, TypeParam::kPlays && !line_9) << "the first controller's mask";
    EXPECT_EQ(slave_changed, TypeParam::kPlays && line_9) << "the second controller's mask";
}

// The poll's cost against the frame: at no pass does it carry the pass's work past a
// refresh that the work without it would have kept to. Where this build's own record
// between passes makes a pass last several refreshes (at 20,000 cycles), the poll
// mixes several refreshes of music to keep the ring full; it is taken at the cost of
// the one refresh it mixes when each pass lasts one, as in RETRACE.EXE. The figures
// are printed.
TYPED_TEST(DosboxRun, NoPollMakesAFrameLastLonger) {
    if (!TypeParam::kPlays) return;  // a silent driver's poll returns at once
    const auto& timing = this->timing_;
    ASSERT_FALSE(timing.empty());
    constexpr double kRefreshSamples = 16'000 / 70.086;
    double longest_poll = 0, polls = 0;
    uint32_t longest_work = 0;
    size_t polled = 0;
    for (const PassTiming& t : timing) {
        if (t.poll == 0 || t.mixed == 0) continue;
        const double poll = std::min(1.0, kRefreshSamples / t.mixed) * t.poll;
        const auto refreshes = [](double clocks) { return 1 + int(clocks / kRefreshClocks); };
        const double without = double(t.work - t.poll);
        EXPECT_EQ(refreshes(without + poll), refreshes(without))
            << "pass " << t.pass << ": work " << t.work << ", poll " << t.poll << " for " << t.mixed
            << " samples";
        longest_poll = std::max(longest_poll, poll);
        longest_work = std::max(longest_work, t.work);
        polls += poll;
        ++polled;
    }
    ASSERT_GT(polled, 0u) << "no poll mixed anything";
    std::printf(
        "%s: a refresh's poll %.0f clocks on average (%.1f%% of a refresh), %.0f at most "
        "(%.1f%%); the longest pass's work %u clocks\n",
        TypeParam::kName, polls / double(polled), 100 * polls / double(polled) / kRefreshClocks,
        longest_poll, 100 * longest_poll / kRefreshClocks, longest_work);
}

// The capture against the native render of the same run: found in it, at the same
// tempo within 0.5%, the envelopes alike (likeness::kSameMusic, which the tune without
// a channel fails: tests/sound/song_player_test), and never silent for more than 20 ms
// where the native render sounds. Where the notes strike is printed, not judged:
// DOSBox's mixer wavers by some milliseconds against its own clock.
TYPED_TEST(DosboxRun, MusicSoundsAsTheNativeRender) {
    if (!TypeParam::kPlays || !TypeParam::kCapture) return;  // nothing to compare
    // Up to 50 ms before the stop: the two stop at one moment of the run, which falls a
    // few milliseconds apart in the music as DOSBox's card clock runs a little off.
    const double seconds = double(this->native_.samples.size()) / this->native_.rate;
    const auto l = likeness::compare_music(likeness::stretch(this->native_, 0, seconds - 0.05),
                                           this->capture_, 0, 8);
    std::printf(
        "%s: %.1f s of music at %.3f s in the capture, tempo %.5f, envelope %.4f, onsets "
        "%.4f, longest gap %.3f s\n",
        TypeParam::kName, double(this->native_.samples.size()) / this->native_.rate,
        l.offset_seconds, l.tempo_ratio, l.correlation, l.onset_correlation, l.longest_gap_seconds);
    EXPECT_NEAR(l.tempo_ratio, 1, 0.005);
    EXPECT_GE(l.correlation, likeness::kSameMusic);
    EXPECT_LE(l.longest_gap_seconds, 0.02) << "at " << l.longest_gap_at << " s of the music";
}

// With the card on another line, nothing sounds at all.
TYPED_TEST(DosboxRun, SilentWhenTheCardDoesNotAnswerAsChosen) {
    if (TypeParam::kPlays || !TypeParam::kCapture) return;  // no silence to hear
    float loudest = 0;
    for (const float s : this->capture_.samples) loudest = std::max(loudest, std::abs(s));
    EXPECT_EQ(loudest, 0) << "of full scale";
    EXPECT_GT(this->capture_.samples.size(), size_t(this->capture_.rate * 8)) << "captured samples";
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
}  // namespace retrace::dos_test
