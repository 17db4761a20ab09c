// The storyboard and the timeline of a short custom image (sound offered, the exit
// screen scrolled in and held for its time): the moments they choose, told from the
// run's own trace, and what they show of them.
#include <regex>

#include "host/display/screen_picture.h"
#include "image/embedded_image.h"
#include "model/flags.h"
#include "model/image_layout.h"
#include "tests/record/expected_frames.h"
#include "tests/record/record_fixture.h"

namespace retrace::record_test {
namespace {

struct Expected {
    uint64_t fade_in_done = 0, reveal_done = 0, space_seen = 0;
    uint64_t exit_hold = 0, exit = 0;  // refreshes
    size_t passes = 0, sound_calls = 0, timer_events = 0;
    std::vector<size_t> runs, marks;  // per EffectFlags bit
};

Expected expected_from(const std::vector<nlohmann::json>& trace) {
    Expected e;
    e.runs.assign(8, 0);
    e.marks.assign(8, 0);
    uint8_t before = 0;
    for (const nlohmann::json& line : trace) {
        if (line.contains("pass")) {
            const uint8_t snapshot = line["snapshot"], flags = line["flags"];
            const uint64_t pass = line["pass"];
            const auto first = [&](uint64_t& at, bool now) {
                if (at == 0 && now) at = pass;
            };
            first(e.fade_in_done, (snapshot & FADE_IN) && !(flags & FADE_IN));
            first(e.reveal_done, (snapshot & PICTURE_REVEAL) && !(flags & PICTURE_REVEAL));
            first(e.space_seen, !(snapshot & FADE_OUT) && (flags & FADE_OUT));
            for (int bit = 0; bit < 8; ++bit) {
                const uint8_t mask = static_cast<uint8_t>(1u << bit);
                if ((snapshot & mask) && !(before & mask)) ++e.runs[static_cast<size_t>(bit)];
                if ((snapshot & mask) != (flags & mask)) ++e.marks[static_cast<size_t>(bit)];
            }
            before = snapshot;
            ++e.passes;
        }
        const std::string event = line.value("event", "");
        if (event == "exit_hold") e.exit_hold = line["refresh"];
        if (event == "exit") e.exit = line["refresh"];
        if (event == "sound_call") ++e.sound_calls;
        if (event == "timer") ++e.timer_events;
    }
    return e;
}

size_t count(const std::string& text, const std::regex& pattern) {
    return static_cast<size_t>(std::distance(
        std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

class Study : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        const std::span<const uint8_t> stored = image::embedded_image();
        std::vector<uint8_t> bytes(stored.begin(), stored.end());
        bytes[layout::kSoundIrq] = 7;
        bytes[layout::kExitOptions] = EXIT_TIMED;
        std::ofstream(path("custom.img"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> run(const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args{path(out), "--image", path("custom.img"), "--press",
                                      "1@0.3,space@pass:420"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Study, TimelineDrawsEveryPassStepAndEvent) {
    ASSERT_EQ(command("timeline", run("run.svg", {"--trace", path("trace.jsonl")})), 0) << err_;
    const Expected e = expected_from(read_trace(path("trace.jsonl")));
    const std::string svg = read("run.svg");
    ASSERT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 100);
    ASSERT_NE(svg.find("</svg>"), std::string::npos);
    for (int bit = 0; bit < 8; ++bit) {
        // The lane's group, up to its end: a rectangle for each run of passes that ran the
        // step, a mark where a pass set or cleared the bit.
        const std::string open = "<g class=\"steps\" data-bit=\"" + std::to_string(bit) + "\">";
        const size_t start = svg.find(open);
        ASSERT_NE(start, std::string::npos) << bit;
        const std::string lane = svg.substr(start, svg.find("</g>", start) - start);
        EXPECT_EQ(count(lane, std::regex("<rect ")), e.runs[static_cast<size_t>(bit)]) << bit;
        EXPECT_EQ(count(lane, std::regex("<path ")), e.marks[static_cast<size_t>(bit)]) << bit;
    }
    const std::smatch points = [&] {
        std::smatch m;
        std::regex_search(svg, m, std::regex("class=\"brightness\"[^>]*points=\"([^\"]*)\""));
        return m;
    }();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(count(points[1].str(), std::regex(",")), e.passes);
    const auto group = [&](const std::string& name) {
        const size_t start = svg.find("<g class=\"" + name + "\">");
        return start == std::string::npos ? std::string()
                                          : svg.substr(start, svg.find("</g>", start) - start);
    };
    EXPECT_GT(e.sound_calls, 500u);
    EXPECT_EQ(count(group("sound"), std::regex("<rect ")), e.sound_calls);
    EXPECT_EQ(count(group("timer"), std::regex("<rect ")), e.timer_events);
    EXPECT_NE(svg.find("class=\"scroll-in\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"hold\""), std::string::npos);
    for (const char* moment : {"first refresh", "fade-in complete", "reveal complete", "Space seen",
                               "exit screen scrolling in", "exit screen held", "screen cleared"})
        EXPECT_NE(svg.find(">" + std::string(moment) + "<title>"), std::string::npos) << moment;
}

TEST_F(Study, StoryboardShowsTheRunsMomentsLabelled) {
    ASSERT_EQ(command("timeline", run("first.svg", {"--trace", path("trace.jsonl")})), 0) << err_;
    const Expected e = expected_from(read_trace(path("trace.jsonl")));
    const std::string reveal = "pass:" + std::to_string(e.reveal_done);
    const std::string after = "pass:" + std::to_string(e.reveal_done + 1);
    ASSERT_EQ(command("storyboard", run("board.png", {"--dump", path("dumps"), "--dump-at",
                                                      reveal + "," + after + ",exit-hold"})),
              0)
        << err_;
    // The moments, in the run's order, each in the pass or refresh the trace names.
    for (const std::string& line : {std::string("  refresh 0, 0.00 s: first refresh\n"),
                                    "  pass " + std::to_string(e.fade_in_done) + ", ",
                                    "  pass " + std::to_string(e.reveal_done) + ", ",
                                    "  pass " + std::to_string(e.space_seen) + ", ",
                                    "  refresh " + std::to_string(e.exit_hold) + ", ",
                                    "  refresh " + std::to_string(e.exit) + ", "}) {
        EXPECT_NE(out_.find(line), std::string::npos) << line << " in\n" << out_;
    }
    const std::regex moment_line("\n  (pass|refresh) \\d+, [0-9.]+ s: ");
    const size_t moments = count(out_, moment_line);
    EXPECT_EQ(moments, 14u) << out_;
    EXPECT_NE(out_.find(": reveal complete\n"), std::string::npos);
    EXPECT_NE(out_.find(": exit screen scrolling in\n"), std::string::npos);

    // Four to a row, each picture the refresh at the window's 4:3 shape.
    const std::optional<DumpPicture> board = read_dump(path("board.png"));
    ASSERT_TRUE(board);
    constexpr int kCell = 320 + 16, kRow = 240 + 40 + 16, kTop = 16 + 32;
    EXPECT_EQ(board->width, 16 + 4 * kCell);
    EXPECT_EQ(board->height, kTop + static_cast<int>((moments + 3) / 4) * kRow);
    const auto picture_at = [&](size_t index) {
        std::vector<uint8_t> rgb;
        const int x = 16 + static_cast<int>(index % 4) * kCell;
        const int y = kTop + static_cast<int>(index / 4) * kRow;
        for (int row = 0; row < 240; ++row) {
            const uint8_t* line =
                &board->rgb[(static_cast<size_t>(y + row) * board->width + x) * 3];
            rgb.insert(rgb.end(), line, line + 320 * 3);
        }
        return rgb;
    };
    const std::optional<DumpPicture> uploaded =
        read_dump(path("dumps/pass-" + std::to_string(e.reveal_done) + ".png"));
    const std::optional<DumpPicture> drawn =
        read_dump(path("dumps/pass-" + std::to_string(e.reveal_done + 1) + ".png"));
    const std::optional<DumpPicture> held = read_dump(path("dumps/exit-hold.png"));
    ASSERT_TRUE(uploaded && drawn && held);
    // "reveal complete" is the seventh moment, the exit hold the second to last.
    EXPECT_EQ(picture_at(6), scaled_frame(refresh_pixels(*uploaded, *drawn), host::kGraphicsSize,
                                          {320, 240}, host::Scaling::sharp));
    EXPECT_EQ(picture_at(moments - 2), scaled_frame(picture_pixels(*held), host::kTextSize,
                                                    {320, 240}, host::Scaling::sharp));
}

TEST_F(Study, RefusesWhatItCannotWrite) {
    EXPECT_EQ(command("storyboard", {path("board.jpg")}), 2);
    EXPECT_NE(err_.find("extension .png"), std::string::npos) << err_;
    EXPECT_EQ(command("timeline", {path("missing/run.svg")}), 2);
    EXPECT_NE(err_.find("run.svg: No such file or directory"), std::string::npos) << err_;
    EXPECT_EQ(command("timeline", {path("run.svg"), "--audio-out", path("a.wav")}), 2);
    EXPECT_NE(err_.find("--audio-out"), std::string::npos) << err_;
    EXPECT_TRUE(files().empty() || files() == std::vector<std::string>{"custom.img"});
}

}  // namespace
}  // namespace retrace::record_test
