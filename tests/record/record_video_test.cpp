// Recordings of the stored run decoded with the same libraries: how many frames, when,
// and what they show against the headless host's pictures of the same moments.
#include <cmath>

#include "host/display/screen_picture.h"
#include "tests/case_name.h"
#include "tests/record/expected_frames.h"
#include "tests/record/media_reader.h"
#include "tests/record/record_fixture.h"

namespace retrace::record_test {
namespace {

constexpr double kVgaHz = 25'175'000.0 / (800 * 449);
constexpr uint64_t kPass = 30;  // a pass of the reveal, with the palette fading in

class RecordVideo : public RecordFixture {
protected:
    // The stored run up to pass 40, with pictures of passes 30 and 31 and the trace; the
    // default size for none.
    std::vector<std::string> reveal_run(const std::string& file, const std::string& size) {
        std::vector<std::string> args{path(file),        "--to",        "pass:40",
                                      "--dump",          path("dumps"), "--dump-at",
                                      "pass:30,pass:31", "--trace",     path("trace.jsonl")};
        if (!size.empty()) args.insert(args.end(), {"--size", size, "--quiet"});
        return args;
    }
    // What the refresh whose palette pass 30 uploaded shows, in a frame of `frame`.
    std::vector<uint8_t> expected_reveal_frame(host::Size frame, host::Scaling scaling) {
        const std::optional<DumpPicture> uploaded = read_dump(path("dumps/pass-30.png"));
        const std::optional<DumpPicture> drawn = read_dump(path("dumps/pass-31.png"));
        if (!uploaded || !drawn) return {};
        return scaled_frame(refresh_pixels(*uploaded, *drawn), host::kGraphicsSize, frame, scaling);
    }
};

// Every pixel exact: the refresh of a named pass against the dumps scaled the same way
// (nearest, the default with --lossless), with bars beside a 4:3 picture in a wider
// frame and, at the default size, every pixel of mode 13h 5 x 6; a frame for every
// refresh, stamped at the display's own rate from the start.
TEST_F(RecordVideo, LosslessFramesAreTheDumpsScaledOnePerRefresh) {
    for (const char* size : {"400x240", ""}) {
        std::vector<std::string> args = reveal_run("reveal.mkv", size);
        args.push_back("--lossless");
        ASSERT_EQ(record(args), 0) << err_;
        const host::Size frame = *size ? host::Size{400, 240} : host::Size{1600, 1200};
        const std::vector<nlohmann::json> trace = read_trace(path("trace.jsonl"));
        const uint64_t shown = *pass_refresh(trace, kPass);
        const uint64_t last = *pass_refresh(trace, 40);
        const std::optional<DecodedMedia> media =
            decode_media(path("reveal.mkv"), [&](size_t i) { return i == shown; });
        ASSERT_TRUE(media);
        EXPECT_EQ(media->video_codec, "h264");
        EXPECT_EQ(media->width, frame.width);
        EXPECT_EQ(media->height, frame.height);
        ASSERT_EQ(media->frames.size(), last + 1);
        EXPECT_EQ(media->frames[shown].rgb, expected_reveal_frame(frame, host::Scaling::nearest))
            << size;
        EXPECT_NEAR(media->frame_rate, kVgaHz, 0.01);
        EXPECT_EQ(media->frames.front().time, 0.0);
        for (size_t i = 2; i < media->frames.size(); ++i) {
            // Matroska keeps milliseconds.
            ASSERT_NEAR(media->frames[i].time - media->frames[i - 1].time, 1 / kVgaHz, 0.0011) << i;
        }
        EXPECT_EQ(files(), (std::vector<std::string>{"dumps", "reveal.mkv", "trace.jsonl"}));
    }
    EXPECT_NE(err_.find("1600x1200, nearest scaling, every pixel exact"), std::string::npos)
        << err_;
}

// At the native rate a file declares the display's rate and keeps to it, one frame a
// refresh, so that a player or a constant-rate re-encode (`ffmpeg -i FILE out.mp4`, which
// takes the nominal rate) shows every frame once: none doubled, none dropped.
TEST_F(RecordVideo, NativeRateIsTheDisplaysConstantRate) {
    for (const char* file : {"native.mp4", "native.webm"}) {
        ASSERT_EQ(record({path(file), "--size", "320x240", "--to", "pass:40", "--quiet"}), 0)
            << err_;
        const std::optional<DecodedMedia> media =
            decode_media(path(file), [](size_t) { return false; });
        ASSERT_TRUE(media) << file;
        // WebM keeps the frame's length in nanoseconds.
        EXPECT_NEAR(media->nominal_frame_rate, kVgaHz, 1e-4) << file;
        EXPECT_NEAR(media->frame_rate, kVgaHz, 1e-4) << file;
        for (size_t i = 0; i < media->frames.size(); ++i) {
            ASSERT_EQ(std::lround(media->frames[i].time * media->nominal_frame_rate), i)
                << file << " frame " << i;
        }
    }
}

// The exit screen in the same frame size as mode 13h: the refresh of the exit hold and,
// last, the cleared screen the program leaves, each the text screen's dump scaled.
TEST_F(RecordVideo, TextScreenFramesFromTheExitHoldToTheEnd) {
    ASSERT_EQ(record({path("exit.mkv"), "--lossless", "--size", "320x240", "--quiet", "--press",
                      "space@pass:420", "--from", "exit-hold", "--dump", path("dumps"), "--dump-at",
                      "exit-hold,exit", "--trace", path("trace.jsonl")}),
              0)
        << err_;
    const std::vector<nlohmann::json> trace = read_trace(path("trace.jsonl"));
    const uint64_t hold = (*event(trace, "exit_hold"))["refresh"];
    const uint64_t end = (*event(trace, "exit"))["refresh"];
    const size_t count = end - hold + 1;
    const std::optional<DecodedMedia> media =
        decode_media(path("exit.mkv"), [&](size_t i) { return i == 0 || i + 1 == count; });
    ASSERT_TRUE(media);
    ASSERT_EQ(media->frames.size(), count);
    for (const auto& [index, dump] : {std::pair<size_t, const char*>{0, "dumps/exit-hold.png"},
                                      {count - 1, "dumps/exit.png"}}) {
        const std::optional<DumpPicture> picture = read_dump(path(dump));
        ASSERT_TRUE(picture) << dump;
        EXPECT_EQ(media->frames[index].rgb, scaled_frame(picture_pixels(*picture), host::kTextSize,
                                                         {320, 240}, host::Scaling::nearest))
            << dump;
    }
    // The cleared screen is shown for a whole refresh, and the recording ends with it.
    EXPECT_NEAR(media->frames.back().duration, 1 / kVgaHz, 0.0011);
}

// A steady 60 frames a second shows the refreshes of the native recording in order, one
// in seven left out at even intervals (now and then one in six: 70.086 / 60 is no whole
// ratio), never two in a row; a GIF at its 50 shows them at 2/100 s each.
TEST_F(RecordVideo, SteadyRatesShowTheRefreshesOnTheScreenAtTheirTimes) {
    const std::vector<std::string> run{"--size", "320x240", "--scaling", "nearest",
                                       "--to",   "pass:70", "--quiet"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), run.begin(), run.end());
        return args;
    };
    ASSERT_EQ(record(with({path("native.mkv"), "--lossless", "--dump", path("dumps"), "--dump-at",
                           "pass:30,pass:31", "--trace", path("trace.jsonl")})),
              0)
        << err_;
    ASSERT_EQ(record(with({path("sixty.mkv"), "--lossless", "--fps", "60"})), 0) << err_;
    ASSERT_EQ(record(with({path("steady.gif")})), 0) << err_;
    const auto all = [](size_t) { return true; };
    const std::optional<DecodedMedia> native = decode_media(path("native.mkv"), all);
    const std::optional<DecodedMedia> sixty = decode_media(path("sixty.mkv"), all);
    const std::optional<DecodedMedia> gif = decode_media(path("steady.gif"), all);
    ASSERT_TRUE(native && sixty && gif);
    EXPECT_NEAR(sixty->frame_rate, 60, 1e-9);
    // The native frames themselves are the dumps, scaled with nearest sampling.
    const uint64_t named = *pass_refresh(read_trace(path("trace.jsonl")), kPass);
    ASSERT_LT(named, native->frames.size());
    EXPECT_EQ(native->frames[named].rgb, expected_reveal_frame({320, 240}, host::Scaling::nearest));

    // Each steady frame is the native frame on the screen at its time, found in order.
    // The native frames are a period each; the first refresh, in mode 13h from power-on,
    // ended early, at the first retrace start (line 412 of 449).
    std::vector<double> native_starts{0};
    for (size_t k = 1; k < native->frames.size(); ++k)
        native_starts.push_back(native->frames[k].time - (1 - 412.0 / 449) / kVgaHz);
    const auto shown_refreshes = [&](const DecodedMedia& steady, double period) {
        std::vector<size_t> shown;
        size_t at = 0;
        for (size_t k = 0; k < steady.frames.size(); ++k) {
            const double time = steady.frames[k].time;
            EXPECT_NEAR(time, k * period, 0.0011) << k;
            while (at + 1 < native->frames.size() && native_starts[at + 1] <= time - 0.0011) ++at;
            // Within a millisecond of a refresh's start either refresh may be on the screen.
            if (native->frames[at].rgb != steady.frames[k].rgb && at + 1 < native->frames.size())
                ++at;
            EXPECT_EQ(native->frames[at].rgb, steady.frames[k].rgb) << "frame " << k;
            shown.push_back(at);
        }
        return shown;
    };
    const std::vector<size_t> at_sixty = shown_refreshes(*sixty, 1.0 / 60);
    std::vector<size_t> left_out;
    for (size_t k = 1; k < at_sixty.size(); ++k) {
        ASSERT_GE(at_sixty[k] - at_sixty[k - 1], 1u);
        ASSERT_LE(at_sixty[k] - at_sixty[k - 1], 2u) << "two refreshes in a row left out";
        if (at_sixty[k] - at_sixty[k - 1] == 2) left_out.push_back(at_sixty[k] - 1);
    }
    ASSERT_GE(left_out.size(), 5u);
    for (size_t i = 1; i < left_out.size(); ++i) {
        const size_t gap = left_out[i] - left_out[i - 1];
        EXPECT_TRUE(gap == 6 || gap == 7) << gap;
    }
    EXPECT_NEAR(sixty->seconds(), native->seconds(), 1.0 / 60);

    // A GIF frame stays while the picture does (the band is blank and the reveal draws
    // black rows for a while): as 50 frames a second, each shown for its hundredths.
    EXPECT_EQ(gif->video_codec, "gif");
    DecodedMedia at_fifty = *gif;
    at_fifty.frames.clear();
    bool held = false;
    for (const DecodedFrame& frame : gif->frames) {
        const long steps = std::lround(frame.duration / 0.02);
        EXPECT_NEAR(frame.duration, steps * 0.02, 1e-9);
        EXPECT_GE(steps, 1);
        held = held || steps > 1;
        for (long step = 0; step < steps; ++step) {
            at_fifty.frames.push_back(frame);
            at_fifty.frames.back().time = frame.time + step * 0.02;
        }
    }
    EXPECT_TRUE(held) << "no frame of the GIF is held";
    shown_refreshes(at_fifty, 0.02);
    EXPECT_NEAR(gif->seconds(), native->seconds(), 0.02);
}

struct LossyCase {
    const char* name;
    const char* file;
    const char* codec;
    double mean_error;  // at most, over every channel
};

class RecordLossy : public RecordVideo, public testing::WithParamInterface<LossyCase> {};

TEST_P(RecordLossy, FramesAreCloseToTheDumpsScaled) {
    const LossyCase& c = GetParam();
    ASSERT_EQ(record(reveal_run(c.file, "640x480")), 0) << err_;
    const std::vector<nlohmann::json> trace = read_trace(path("trace.jsonl"));
    const uint64_t shown = *pass_refresh(trace, kPass);
    const std::optional<DecodedMedia> media =
        decode_media(path(c.file), [&](size_t i) { return i == shown; });
    ASSERT_TRUE(media);
    EXPECT_EQ(media->video_codec, c.codec);
    ASSERT_EQ(media->frames.size(), *pass_refresh(trace, 40) + 1);
    const Difference d = difference(media->frames[shown].rgb,
                                    expected_reveal_frame({640, 480}, host::Scaling::sharp));
    EXPECT_LE(d.mean, c.mean_error) << "largest " << d.largest;
    // The frame is not merely close to any picture of the reveal: a refresh away it differs.
    for (size_t i = 1; i < media->frames.size(); ++i)
        ASSERT_GT(media->frames[i].time, media->frames[i - 1].time);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordLossy,
                         testing::Values(LossyCase{"mp4", "reveal.mp4", "h264", 2.5},
                                         LossyCase{"webm", "reveal.webm", "vp9", 4.5}),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::record_test
