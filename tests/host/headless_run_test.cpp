// Whole runs of the built-in intro and of altered images through the headless host.
#include "host/run/headless_run.h"

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio/embedded_music.h"
#include "host/command_line/command_line.h"
#include "host/run/run_lifecycle.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "model/image_layout.h"
#include "tests/host/headless_fixture.h"
#include "tests/refusal_checks.h"

namespace retrace::host {
namespace {

namespace fs = std::filesystem;
using testing_support::done;
using testing_support::value_of;

class HeadlessRunTest : public HeadlessFixture {
protected:
    std::string write_image(std::vector<uint8_t> bytes, const std::string& name) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    static std::vector<uint8_t> stored_image() {
        const std::span<const uint8_t> image = image::embedded_image();
        return {image.begin(), image.end()};
    }

    // The stored image's assets, as `retrace image extract` writes them, in `name`.
    std::string extract_stored(const std::string& name) const {
        image::ExtractOptions options;
        options.charset = value_of(image::read_font_charset(RETRACE_DATA_DIR "/font-charset.txt"));
        done(
            image::extract_image(image::embedded_image(), "the stored image", path(name), options));
        return path(name);
    }
};

std::vector<nlohmann::json> read_lines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST_F(HeadlessRunTest, TraceHasOneLinePerPassAndTheRunsEvents) {
    RunOptions options = space_run();
    options.trace_path = path("t.jsonl");
    ASSERT_EQ(run(options), 0) << err_;

    uint64_t passes = 0;
    bool graphics_mode = false, text_mode = false, exit_hold = false, exit = false;
    uint64_t last_refresh = 0;
    for (const nlohmann::json& line : read_lines(*options.trace_path)) {
        ASSERT_TRUE(line.contains("time") && line.contains("refresh")) << line;
        EXPECT_GE(line["refresh"].get<uint64_t>(), last_refresh) << line;
        last_refresh = line["refresh"].get<uint64_t>();
        if (line.contains("pass")) {
            EXPECT_EQ(line["pass"], ++passes);
            EXPECT_EQ(line["steps"].size(),
                      static_cast<size_t>(__builtin_popcount(line["snapshot"].get<int>())));
            continue;
        }
        const std::string event = line["event"];
        if (event == "video_mode") (line["mode"] == 0x13 ? graphics_mode : text_mode) = true;
        if (event == "exit_hold") exit_hold = true;
        if (event == "exit") {
            exit = true;
            EXPECT_EQ(line["code"], 0);
        }
    }
    // The reveal hands over at pass 398; Space then ends the loop 191 passes after
    // the pass that sees it.
    EXPECT_GE(passes, 400u + 191u);
    EXPECT_LE(passes, 401u + 191u);
    EXPECT_TRUE(graphics_mode && text_mode && exit_hold && exit);

    const std::vector<nlohmann::json> lines = read_lines(*options.trace_path);
    const auto first_pass =
        std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.contains("pass"); });
    ASSERT_NE(first_pass, lines.end());
    EXPECT_EQ((*first_pass)["snapshot"], layout::kStoredEffectFlags);
    EXPECT_EQ((*first_pass)["steps"],
              nlohmann::json({"picture_reveal_step", "palette_cycle_step", "scroller_step",
                              "fade_in_step", "sound_poll"}));
}

// A picture as libpng reads it back: size, colour type and palette length.
struct PngShape {
    uint32_t width = 0, height = 0;
    int colour_type = -1;
    int palette_entries = 0;
};

PngShape png_shape(const std::string& path) {
    PngShape shape;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return shape;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        shape.width = png_get_image_width(png, info);
        shape.height = png_get_image_height(png, info);
        shape.colour_type = png_get_color_type(png, info);
        png_colorp palette = nullptr;
        png_get_PLTE(png, info, &palette, &shape.palette_entries);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return shape;
}

TEST_F(HeadlessRunTest, DumpsTheDefaultMomentsAndNamesOneThatNeverCame) {
    RunOptions options = space_run();
    options.dump_dir = path("pictures");
    for (const char* moment : {"pass:1", "pass:398", "exit-hold", "exit", "pass:99999"}) {
        options.dump_moments.push_back(*parse_dump_moment(moment));
    }
    // A picture asked for and not taken is a failure, said with the errors.
    ASSERT_EQ(run(options), kExitWriteFailed) << err_;
    EXPECT_NE(out_.find("wrote 4 pictures to " + *options.dump_dir), std::string::npos) << out_;
    EXPECT_EQ(err_, "retrace: no picture of pass:99999: the run never came to that moment\n");

    for (const char* name : {"pass-1.png", "pass-398.png"}) {
        const PngShape shape = png_shape(path("pictures/") + name);
        EXPECT_EQ(shape.width, 320u) << name;
        EXPECT_EQ(shape.height, 200u) << name;
        EXPECT_EQ(shape.colour_type, PNG_COLOR_TYPE_PALETTE) << name;
        EXPECT_EQ(shape.palette_entries, 256) << name;
    }
    for (const char* stem : {"exit-hold", "exit"}) {
        const PngShape shape = png_shape(path("pictures/") + stem + ".png");
        EXPECT_EQ(shape.width, 720u) << stem;
        EXPECT_EQ(shape.height, 400u) << stem;
        EXPECT_EQ(shape.colour_type, PNG_COLOR_TYPE_RGB) << stem;
        EXPECT_EQ(fs::file_size(path("pictures/") + stem + ".text"), 4000u) << stem;
    }
    // The hold shows the exit screen copied whole; the exit comes after it is cleared.
    std::ifstream text(path("pictures/exit-hold.text"), std::ios::binary);
    std::vector<char> cells(4000);
    text.read(cells.data(), 4000);
    const std::span<const uint8_t> image = image::embedded_image();
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), image.begin() + layout::kExitScreen,
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
}

// Space at a time after the reveal, by press or by hold, ends the run; a press
// during the reveal is thrown away and the run waits on.
TEST_F(HeadlessRunTest, TimedKeysReachTheIntro) {
    struct Case {
        std::vector<const char*> presses;
        const char* hold;
        int code;
    };
    const std::vector<Case> cases = {{{"space@7.5"}, nullptr, 0},
                                     {{}, "space@6-6.2", 0},
                                     {{"enter@7", "a@pass:450"}, nullptr, kExitTimeLimit},
                                     {{"space@2"}, nullptr, kExitTimeLimit}};
    for (const Case& c : cases) {
        RunOptions options = space_run();
        options.presses.clear();
        options.max_seconds = 15;
        for (const char* press : c.presses) options.presses.push_back(*parse_key_press(press));
        if (c.hold != nullptr) options.holds.push_back(*parse_key_hold(c.hold));
        EXPECT_EQ(run(options), c.code)
            << (c.presses.empty() ? c.hold : c.presses[0]) << ": " << err_;
    }
}

TEST_F(HeadlessRunTest, TimeLimitSaysWhatTheIntroWaitsFor) {
    RunOptions options = space_run();
    options.presses.clear();
    options.max_seconds = 10;
    EXPECT_EQ(run(options), kExitTimeLimit);
    EXPECT_EQ(err_,
              "retrace: stopped after 10 emulated seconds (--max-seconds): the intro is waiting "
              "for Space\n");

    // Before the reveal ends, nothing is awaited yet.
    options.max_seconds = 2.5;
    EXPECT_EQ(run(options), kExitTimeLimit);
    EXPECT_NE(err_.find("the frame loop is still running the picture reveal, palette cycling, the "
                        "scroller and the sound poll (EffectFlags 9Ah)"),
              std::string::npos)
        << err_;
}

// Each of these is found before the machine starts: one line, exit code 2, no trace.
TEST_F(HeadlessRunTest, ProblemsBeforeTheRun) {
    std::vector<uint8_t> broken = stored_image();
    broken[layout::kScrollText] = 0xFE;
    std::ofstream(path("blocker")) << "x";

    struct Case {
        const char* what;
        RunOptions options;
        std::string said;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change, const std::string& said) {
        RunOptions options = space_run();
        options.trace_path = path("t.jsonl");
        change(options);
        cases.push_back({what, options, said});
    };
    add(
        "missing image", [&](RunOptions& o) { o.image_path = path("none.img"); }, "none.img");
    add(
        "short image",
        [&](RunOptions& o) {
            o.image_path = write_image({1, 2, 3}, "short.img");
        },
        "short.img");
    add(
        "image outside the data model",
        [&](RunOptions& o) { o.image_path = write_image(broken, "broken.img"); }, "broken.img");
    add(
        "assets folder missing", [&](RunOptions& o) { o.assets_dir = path("no-assets"); },
        "no-assets");
    const std::string unbuilt = extract_stored("unbuilt");
    std::ofstream(unbuilt + "/intro.json") << "{}";
    add(
        "assets that do not build", [&](RunOptions& o) { o.assets_dir = unbuilt; }, "intro.json");
    // A pipe in an asset's place would hold the run (or the window, under --watch).
    const std::string piped = extract_stored("piped");
    std::filesystem::remove(piped + "/scroll-text.txt");
    ::mkfifo((piped + "/scroll-text.txt").c_str(), 0600);
    add(
        "a pipe among the assets", [&](RunOptions& o) { o.assets_dir = piped; },
        "scroll-text.txt: not a regular file");
    const std::string built = extract_stored("built");
    add(
        "trace over an asset",
        [&](RunOptions& o) {
            o.assets_dir = built;
            o.trace_path = built + "/picture.png";
        },
        "picture.png");
    add(
        "trace folder missing", [&](RunOptions& o) { o.trace_path = path("no/t.jsonl"); },
        "no/t.jsonl");
    add(
        "dump folder blocked",
        [&](RunOptions& o) {
            o.dump_dir = path("blocker/pictures");
            o.dump_moments = {{DumpMoment::Kind::pass, 1}};
        },
        "blocker/pictures");
    add(
        "font named but needed by nothing",
        [&](RunOptions& o) {
            o.font_path = path("none.psf");
            o.font_given = true;
        },
        "retrace: --font " + path("none.psf") + ": ");
    add(
        "audio file for an image without sound",
        [&](RunOptions& o) { o.audio_out_path = path("a.wav"); },
        "--audio-out " + path("a.wav") + ": the built-in image offers no sound");
    add(
        "music for an image without sound",
        [&](RunOptions& o) {
            o.image_path = write_image(stored_image(), "silent.img");
            const std::span<const uint8_t> tune = audio::embedded_music();
            std::ofstream(path("tune.xm"), std::ios::binary)
                .write(reinterpret_cast<const char*>(tune.data()),
                       static_cast<std::streamsize>(tune.size()));
            o.music_path = path("tune.xm");
        },
        "add --sound");
    add(
        "font missing",
        [&](RunOptions& o) {
            o.dump_dir = path("pictures");
            o.dump_moments = {{DumpMoment::Kind::exit, 0}};
            o.font_path = path("none.psf");
        },
        "none.psf");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("t.jsonl"));
        EXPECT_EQ(run(c.options), 2);
        EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
        EXPECT_FALSE(fs::exists(path("t.jsonl")));
        EXPECT_FALSE(fs::exists(path("a.wav")));
    }
}

// An extracted assets folder runs as the image it came from, pass for pass.
TEST_F(HeadlessRunTest, AssetsFolderRunsAsItsImage) {
    RunOptions from_image = space_run();
    from_image.trace_path = path("image.jsonl");
    ASSERT_EQ(run(from_image), 0) << err_;
    RunOptions from_assets = space_run();
    from_assets.assets_dir = extract_stored("assets");
    from_assets.trace_path = path("assets.jsonl");
    ASSERT_EQ(run(from_assets), 0) << err_;
    EXPECT_EQ(read_lines(path("assets.jsonl")), read_lines(path("image.jsonl")));
}

// Pictures of the frame loop need no font, so a missing one does not stop the run.
TEST_F(HeadlessRunTest, PassPicturesNeedNoFont) {
    RunOptions options = space_run();
    options.dump_dir = path("pictures");
    options.dump_moments = {{DumpMoment::Kind::pass, 64}};
    options.font_path = path("none.psf");
    EXPECT_EQ(run(options), 0) << err_;
    EXPECT_TRUE(fs::exists(path("pictures/pass-64.png")));
}

// --sound offers sound with an image that has it off: the menu is answered, the driver
// plays into the WAV, and the image file stays as it was.
TEST_F(HeadlessRunTest, SoundOfferedForTheRunOnly) {
    const std::string image_path = write_image(stored_image(), "silent.img");
    RunOptions options = space_run();
    options.image_path = image_path;
    options.sound = true;
    options.presses.insert(options.presses.begin(), *parse_key_press("1@0.5"));
    options.audio_out_path = path("run.wav");
    options.trace_path = path("t.jsonl");
    ASSERT_EQ(run(options), 0) << err_;
    EXPECT_EQ(err_, "");

    int driver_calls = 0;
    for (const nlohmann::json& line : read_lines(*options.trace_path)) {
        if (line.value("event", "") == "sound_call") ++driver_calls;
    }
    EXPECT_GT(driver_calls, 500);  // start-up's four, then one a pass
    // About 8.5 s of 48,000 Hz 16-bit stereo, with its 44-byte header.
    EXPECT_GT(fs::file_size(*options.audio_out_path), 44u + 8 * 48000 * 4);
    std::ifstream file(image_path, std::ios::binary);
    const std::vector<uint8_t> after{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    EXPECT_TRUE(after == stored_image());
}

// Text memory as it was dumped, 80 x 25 cells of character and attribute.
std::vector<uint8_t> read_cells(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How many exit-screen rows stand at the bottom of the text screen with the rows above
// black, as in the scroll-in's frames; 0 when the cells show something else.
int rows_scrolled_in(const std::vector<uint8_t>& cells) {
    const std::span<const uint8_t> exit_screen =
        image::embedded_image().subspan(layout::kExitScreen, 4000);
    constexpr size_t kRow = 160;
    if (cells.size() != 4000) return 0;
    for (int rows = 1; rows < 24; ++rows) {
        const size_t top = (25 - rows) * kRow;
        if (std::all_of(cells.begin(), cells.begin() + static_cast<long>(top),
                        [](uint8_t byte) { return byte == 0; }) &&
            std::equal(cells.begin() + static_cast<long>(top), cells.end(), exit_screen.begin()))
            return rows;
    }
    return 0;
}

// Moments told by refresh and by time, and every Nth refresh: the sound menu on the DOS
// console and the exit screen's scroll-in, which no pass shows, are captured too.
TEST_F(HeadlessRunTest, DumpsByRefreshAndTime) {
    std::vector<uint8_t> scrolled = stored_image();
    scrolled[layout::kExitOptions] = 0x02;  // scrolled in, timed hold
    RunOptions options = space_run();
    options.image_path = write_image(scrolled, "scrolled.img");
    options.sound = true;
    options.presses.insert(options.presses.begin(), *parse_key_press("4@1"));
    options.dump_dir = path("pictures");
    options.dump_moments = {*parse_dump_moment("refresh:10"), *parse_dump_moment("2.5")};
    options.dump_every = 40;
    ASSERT_EQ(run(options), 0) << err_;

    // The menu, waiting on the DOS console at refresh 10.
    const std::vector<uint8_t> menu = read_cells(path("pictures/refresh-10.text"));
    std::string characters;
    for (size_t i = 0; i < menu.size(); i += 2) characters += static_cast<char>(menu[i]);
    EXPECT_NE(characters.find("SoundBlaster Option"), std::string::npos);
    const PngShape shape = png_shape(path("pictures/time-2.5s.png"));
    EXPECT_EQ(shape.width, 320u);
    EXPECT_EQ(shape.colour_type, PNG_COLOR_TYPE_PALETTE);

    // Every 40th refresh from 0, the scroll-in's frames among them.
    int pictures = 0, partly_in = 0;
    for (const auto& entry : fs::directory_iterator(path("pictures"))) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("refresh-") || !name.ends_with(".png")) continue;
        ++pictures;
        const uint64_t refresh = std::stoull(name.substr(8));
        EXPECT_EQ(refresh % 40 == 0 || refresh == 10, true) << name;
        const std::string text =
            entry.path().parent_path() / (entry.path().stem().string() + ".text");
        if (fs::exists(text) && rows_scrolled_in(read_cells(text)) > 0) ++partly_in;
    }
    EXPECT_GE(pictures, 15);
    EXPECT_GE(partly_in, 5);  // 385 refreshes of scroll-in
    EXPECT_NE(out_.find("wrote " + std::to_string(pictures + 1) + " pictures"), std::string::npos)
        << out_;
}

// A key that came where the intro was not listening for it is said after the run, with
// when the intro was listening, as the run showed it.
TEST_F(HeadlessRunTest, KeysNothingListenedForAreSaid) {
    ASSERT_EQ(run(space_run()), 0);
    EXPECT_EQ(err_, "");

    RunOptions options = space_run();
    options.presses.insert(options.presses.begin(), *parse_key_press("space@pass:300"));
    options.presses.push_back(*parse_key_press("1@2"));
    ASSERT_EQ(run(options), 0);
    EXPECT_NE(err_.find("retrace: --press space@pass:300 came at 4.2"), std::string::npos) << err_;
    EXPECT_NE(err_.find("not listening for Space; it listened from 5.6"), std::string::npos)
        << err_;
    EXPECT_NE(err_.find("(pass 399) to "), std::string::npos) << err_;
    EXPECT_NE(err_.find("retrace: --press 1@2 came at 2.00 s, but the intro showed no sound menu"),
              std::string::npos)
        << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 2) << err_;
}

TEST_F(HeadlessRunTest, NoDisplayPointsToHeadless) {
    // Without a display to open a window on, the window host refuses at once; a build
    // without the window says so the same way.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const char* argv[] = {"retrace"};
    std::ostringstream out, err;
    EXPECT_EQ(run_command_line(1, argv, out, err), 2);
    const std::string said = err.str();
    EXPECT_NE(said.find("--headless"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The program itself, as a shell runs it.
int run_binary(const std::string& arguments, const std::string& err_path) {
    const std::string command =
        std::string(RETRACE_BINARY) + " " + arguments + " >/dev/null 2>" + err_path;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HeadlessRunTest, ProgramExitCodes) {
    const std::string err = path("err");
    EXPECT_EQ(run_binary("--headless --press space@pass:400 --trace " + path("t.jsonl"), err), 0);
    uint64_t passes = 0;
    for (const nlohmann::json& line : read_lines(path("t.jsonl"))) {
        if (line.contains("pass")) {
            EXPECT_EQ(line["pass"], ++passes);
        }
    }
    EXPECT_GE(passes, 400u + 191u);
    EXPECT_EQ(run_binary("--headless --press space@never", err), 2);
    EXPECT_EQ(run_binary("", err), 2);
    EXPECT_EQ(run_binary("--help", err), 0);
    EXPECT_EQ(run_binary("--headless --max-seconds 1", err), 3);
}

}  // namespace
}  // namespace retrace::host
