#include "host/record/frame_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "host/display/screen_picture.h"

namespace retrace::host::record {
namespace {

constexpr int kFractionBits = 16;
constexpr double kOne = 1 << kFractionBits;
constexpr double kRed = 0.2126, kBlue = 0.0722, kGreen = 1 - kRed - kBlue;
constexpr double kLumaScale = 219.0 / 255, kChromaScale = 224.0 / 255;

constexpr int fixed(double value) {
    return static_cast<int>(value * kOne + (value < 0 ? -0.5 : 0.5));
}

constexpr int kYr = fixed(kRed * kLumaScale), kYg = fixed(kGreen * kLumaScale),
              kYb = fixed(kBlue * kLumaScale);
constexpr int kCbr = fixed(-kRed / (2 * (1 - kBlue)) * kChromaScale),
              kCbg = fixed(-kGreen / (2 * (1 - kBlue)) * kChromaScale), kCbb = -kCbr - kCbg;
constexpr int kCrg = fixed(-kGreen / (2 * (1 - kRed)) * kChromaScale),
              kCrb = fixed(-kBlue / (2 * (1 - kRed)) * kChromaScale), kCrr = -kCrg - kCrb;
constexpr int kRound = 1 << (kFractionBits - 1);

constexpr uint32_t kBlackLevels = 16u << 16 | 128u << 8 | 128u;

// The calling thread's buffers of that kind, kept from frame to frame. Out of line, so
// that the painters look them up once: in a plugin every use of a thread_local the
// compiler can see is a call to find it.
template <typename Buffers>
[[gnu::noinline]] Buffers& this_threads() {
    thread_local Buffers buffers;
    return buffers;
}

struct VideoLevelBuffers {
    std::vector<uint32_t> levels, widened;
    std::vector<uint8_t> luma_rows, cb_rows, cr_rows, upper, lower;
};
// A source row taken as it is: the one row of a row's own scaling.
constexpr Tap kPlainRow{0, 0};

void fill(uint32_t* row, int count, uint32_t value) { std::fill(row, row + count, value); }

// Fills everything of a w x h image of 32-bit pixels outside `place` with `value`.
void fill_bars(uint32_t* image, int pitch, Size frame, Rect place, uint32_t value) {
    for (int y = 0; y < frame.height; ++y) {
        uint32_t* row = image + static_cast<size_t>(y) * pitch;
        if (y < place.y || y >= place.y + place.height) {
            fill(row, frame.width, value);
        } else {
            fill(row, place.x, value);
            fill(row + place.x + place.width, frame.width - place.x - place.width, value);
        }
    }
}

// Each level's Y `pair` times two, its Cb and Cr `pair` times; a constant kPair (0:
// not constant) lets the compiler write them without a loop.
template <size_t kPair>
void repeat_levels(const std::vector<uint32_t>& levels, size_t pair, uint8_t* __restrict luma,
                   uint8_t* __restrict cb, uint8_t* __restrict cr) {
    if constexpr (kPair != 0) pair = kPair;
    for (const uint32_t level : levels) {
        const auto y = static_cast<uint8_t>(level >> 16), blue = static_cast<uint8_t>(level >> 8),
                   red = static_cast<uint8_t>(level);
        for (size_t i = 0; i < 2 * pair; ++i) luma[i] = y;
        for (size_t i = 0; i < pair; ++i) cb[i] = blue;
        for (size_t i = 0; i < pair; ++i) cr[i] = red;
        luma += 2 * pair;
        cb += pair;
        cr += pair;
    }
}

// One source row of video levels widened, each column `repeat` (even) times from
// place.x (even), into a frame row of Y and its halved rows of Cb and Cr, the bars
// black; what widening to the frame's width and halving across give, at the source's
// width.
void widen_by_repetition(const std::vector<uint32_t>& levels, int repeat, const Rect& place,
                         size_t width, uint8_t* luma, uint8_t* cb, uint8_t* cr) {
    const size_t left = static_cast<size_t>(place.x), right = left + place.width;
    const size_t pair = static_cast<size_t>(repeat) / 2;
    std::memset(luma, kBlackLevels >> 16, left);
    std::memset(luma + right, kBlackLevels >> 16, width - right);
    std::memset(cb, kBlackLevels >> 8 & 0xFF, left / 2);
    std::memset(cb + right / 2, kBlackLevels >> 8 & 0xFF, width / 2 - right / 2);
    std::memset(cr, kBlackLevels & 0xFF, left / 2);
    std::memset(cr + right / 2, kBlackLevels & 0xFF, width / 2 - right / 2);
    luma += left;
    cb += left / 2;
    cr += left / 2;
    switch (pair) {
        case 1: repeat_levels<1>(levels, 1, luma, cb, cr); break;
        case 2: repeat_levels<2>(levels, 2, luma, cb, cr); break;
        case 3: repeat_levels<3>(levels, 3, luma, cb, cr); break;
        default: repeat_levels<0>(levels, pair, luma, cb, cr);
    }
}

}  // namespace

uint32_t video_levels(uint32_t xrgb) {
    const int r = static_cast<int>(xrgb >> 16 & 0xFF), g = static_cast<int>(xrgb >> 8 & 0xFF),
              b = static_cast<int>(xrgb & 0xFF);
    const int y = 16 + ((kYr * r + kYg * g + kYb * b + kRound) >> kFractionBits);
    const int cb = 128 + ((kCbr * r + kCbg * g + kCbb * b + kRound) >> kFractionBits);
    const int cr = 128 + ((kCrr * r + kCrg * g + kCrb * b + kRound) >> kFractionBits);
    return static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(cb) << 8 |
           static_cast<uint32_t>(cr);
}

FramePainter::FramePainter(Size frame, Scaling scaling, PixelLayout layout)
    : frame_(frame), scaling_(scaling), layout_(layout) {
    const Size sources[] = {kGraphicsSize, kTextSize};
    for (size_t i = 0; i < placements_.size(); ++i) {
        Placement& placement = placements_[i];
        placement.source = sources[i];
        placement.place = picture_rect(sources[i], frame, PictureShape{});
        placement.columns = scaling_taps(scaling, sources[i].width, placement.place.width);
        placement.rows = scaling_taps(scaling, sources[i].height, placement.place.height);
        placement.column_repetition = repetition_of(placement.columns, sources[i].width);
    }
}

bool FramePainter::blends() const {
    const auto mixes = [](const std::vector<Tap>& taps) {
        return std::any_of(taps.begin(), taps.end(),
                           [](const Tap& tap) { return tap.next_weight != 0; });
    };
    return std::any_of(placements_.begin(), placements_.end(), [&](const Placement& placement) {
        return mixes(placement.columns) || mixes(placement.rows);
    });
}

int FramePainter::pixel_format() const {
    switch (layout_) {
        case PixelLayout::yuv420p: return AV_PIX_FMT_YUV420P;
        case PixelLayout::bgr0: return AV_PIX_FMT_BGR0;
        case PixelLayout::pal8: return AV_PIX_FMT_PAL8;
    }
    return AV_PIX_FMT_NONE;
}

const FramePainter::Placement& FramePainter::placement_for(Size source) const {
    return source == placements_[0].source ? placements_[0] : placements_[1];
}

void FramePainter::paint(std::span<const uint32_t> pixels, Size source, AVFrame& frame) const {
    const Placement& placement = placement_for(source);
    switch (layout_) {
        case PixelLayout::yuv420p: paint_video_levels(pixels, placement, frame); break;
        case PixelLayout::bgr0: paint_rgb(pixels, placement, frame); break;
        case PixelLayout::pal8: paint_palette(pixels, placement, frame); break;
    }
}

void FramePainter::paint_video_levels(std::span<const uint32_t> pixels, const Placement& placement,
                                      AVFrame& frame) const {
    const Size source = placement.source;
    const Rect& place = placement.place;
    const size_t width = static_cast<size_t>(frame_.width);
    const size_t half_width = width / 2;
    // Each painting thread keeps its buffers from frame to frame: every source row
    // widened once to the frame's width, as Y and as Cb and Cr already halved across;
    // the frame's rows are then copies or blends of two of them.
    VideoLevelBuffers& buffers = this_threads<VideoLevelBuffers>();
    std::vector<uint32_t>& levels = buffers.levels;
    std::vector<uint32_t>& widened = buffers.widened;
    std::vector<uint8_t>& luma_rows = buffers.luma_rows;
    std::vector<uint8_t>& cb_rows = buffers.cb_rows;
    std::vector<uint8_t>& cr_rows = buffers.cr_rows;
    std::vector<uint8_t>& upper = buffers.upper;
    std::vector<uint8_t>& lower = buffers.lower;
    levels.resize(static_cast<size_t>(source.width));
    widened.resize(width);
    luma_rows.resize(width * static_cast<size_t>(source.height));
    cb_rows.resize(half_width * static_cast<size_t>(source.height));
    cr_rows.resize(half_width * static_cast<size_t>(source.height));
    upper.resize(2 * half_width);
    lower.resize(2 * half_width);

    uint32_t last_colour = ~0u, last_levels = 0;
    fill(widened.data(), frame_.width, kBlackLevels);
    const std::span<const Tap> one_row{&kPlainRow, 1};
    // Columns that repeat each source column an even number of times, from an even
    // column: every pair of frame columns lies within one source column, so its Cb and
    // Cr are that column's own, and the rows are widened by repetition.
    const int repeat = placement.column_repetition;
    const bool repeated = repeat % 2 == 0 && repeat > 0 && place.x % 2 == 0;
    for (int row = 0; row < source.height; ++row) {
        const uint32_t* colours = pixels.data() + static_cast<size_t>(row) * source.width;
        uint32_t* row_levels = levels.data();
        for (int x = 0; x < source.width; ++x) {
            const uint32_t colour = colours[x];
            if (colour != last_colour) {
                last_colour = colour;
                last_levels = video_levels(colour);
            }
            row_levels[x] = last_levels;
        }
        if (repeated) {
            widen_by_repetition(levels, repeat, place, width,
                                luma_rows.data() + static_cast<size_t>(row) * width,
                                cb_rows.data() + static_cast<size_t>(row) * half_width,
                                cr_rows.data() + static_cast<size_t>(row) * half_width);
            continue;
        }
        scale_pixels(levels, {source.width, 1}, placement.columns, one_row,
                     widened.data() + place.x, frame_.width);
        // Through plain pointers: a byte stored through a vector's element could be its
        // own pointer, which would then be loaded again for every byte.
        const uint32_t* wide = widened.data();
        uint8_t* luma = luma_rows.data() + static_cast<size_t>(row) * width;
        for (size_t x = 0; x < width; ++x) luma[x] = static_cast<uint8_t>(wide[x] >> 16);
        uint8_t* cb = cb_rows.data() + static_cast<size_t>(row) * half_width;
        uint8_t* cr = cr_rows.data() + static_cast<size_t>(row) * half_width;
        for (size_t x = 0; x < half_width; ++x) {
            const uint32_t a = wide[2 * x], b = wide[2 * x + 1];
            cb[x] = static_cast<uint8_t>(((a >> 8 & 0xFF) + (b >> 8 & 0xFF) + 1) >> 1);
            cr[x] = static_cast<uint8_t>(((a & 0xFF) + (b & 0xFF) + 1) >> 1);
        }
    }

    // One row of the frame from the widened rows: a bar or a blend of two of them, made
    // in `scratch`, or one of them as it is; where it is.
    const auto frame_row = [&](int line, const std::vector<uint8_t>& rows, size_t row_width,
                               uint8_t bar, uint8_t* scratch) -> const uint8_t* {
        if (line < place.y || line >= place.y + place.height) {
            std::memset(scratch, bar, row_width);
            return scratch;
        }
        const Tap& tap = placement.rows[static_cast<size_t>(line - place.y)];
        const uint8_t* first = rows.data() + static_cast<size_t>(tap.first) * row_width;
        if (tap.next_weight == 0) return first;
        const uint8_t* next = first + row_width;
        const unsigned keep = 256u - static_cast<unsigned>(tap.next_weight),
                       take = static_cast<unsigned>(tap.next_weight);
        for (size_t x = 0; x < row_width; ++x)
            scratch[x] = static_cast<uint8_t>((first[x] * keep + next[x] * take) >> 8);
        return scratch;
    };
    for (int y = 0; y < frame_.height; ++y) {
        uint8_t* const out = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
        const uint8_t* const row = frame_row(y, luma_rows, width, 16, out);
        if (row != out) std::memcpy(out, row, width);
    }
    // Each Cb and Cr row the average of two frame rows'; of one row twice, that row.
    for (int y = 0; y < frame_.height / 2; ++y) {
        const auto halve_down = [&](const std::vector<uint8_t>& rows, uint8_t* out) {
            const uint8_t* const up = frame_row(2 * y, rows, half_width, 128, upper.data());
            const uint8_t* const down = frame_row(2 * y + 1, rows, half_width, 128, lower.data());
            if (up == down) {
                std::memcpy(out, up, half_width);
                return;
            }
            for (size_t x = 0; x < half_width; ++x)
                out[x] = static_cast<uint8_t>((up[x] + down[x] + 1) >> 1);
        };
        halve_down(cb_rows, frame.data[1] + static_cast<ptrdiff_t>(y) * frame.linesize[1]);
        halve_down(cr_rows, frame.data[2] + static_cast<ptrdiff_t>(y) * frame.linesize[2]);
    }
}

void FramePainter::paint_rgb(std::span<const uint32_t> pixels, const Placement& placement,
                             AVFrame& frame) const {
    uint32_t* image = reinterpret_cast<uint32_t*>(frame.data[0]);
    const int pitch = frame.linesize[0] / 4;
    const Rect& place = placement.place;
    fill_bars(image, pitch, frame_, place, 0);
    scale_pixels(pixels, placement.source, placement.columns, placement.rows,
                 image + static_cast<ptrdiff_t>(place.y) * pitch + place.x, pitch);
}

void FramePainter::paint_palette(std::span<const uint32_t> pixels, const Placement& placement,
                                 AVFrame& frame) const {
    // The screen has at most 256 colours (mode 13h through its DAC) or 16 (the text
    // screen): each becomes a palette entry, in the order first seen.
    std::vector<uint32_t> palette;
    std::unordered_map<uint32_t, uint32_t> index_of;
    auto& [indices, scaled] =
        this_threads<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>();
    indices.resize(pixels.size());
    uint32_t last_colour = ~0u, last_index = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] != last_colour) {
            last_colour = pixels[i];
            const auto [entry, added] =
                index_of.try_emplace(last_colour, static_cast<uint32_t>(palette.size()));
            if (added) palette.push_back(last_colour);
            last_index = entry->second;
        }
        indices[i] = last_index;
    }
    // The bars are black; when the screen has 256 colours and black is not among them,
    // they take the darkest.
    const Rect& place = placement.place;
    uint32_t bar_index = 0;
    if (const auto black = index_of.find(0); black != index_of.end()) {
        bar_index = black->second;
    } else if (palette.size() < 256) {
        bar_index = static_cast<uint32_t>(palette.size());
        palette.push_back(0);
    } else {
        const auto brightness = [](uint32_t c) {
            return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
        };
        bar_index = static_cast<uint32_t>(std::min_element(palette.begin(), palette.end(),
                                                           [&](uint32_t a, uint32_t b) {
                                                               return brightness(a) < brightness(b);
                                                           }) -
                                          palette.begin());
    }

    scaled.resize(static_cast<size_t>(frame_.width) * frame_.height);
    fill_bars(scaled.data(), frame_.width, frame_, place, bar_index);
    scale_pixels(indices, placement.source, placement.columns, placement.rows,
                 scaled.data() + static_cast<size_t>(place.y) * frame_.width + place.x,
                 frame_.width);
    for (int y = 0; y < frame_.height; ++y) {
        const uint32_t* row = scaled.data() + static_cast<size_t>(y) * frame_.width;
        uint8_t* out = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < frame_.width; ++x) out[x] = static_cast<uint8_t>(row[x]);
    }
    uint32_t* colours = reinterpret_cast<uint32_t*>(frame.data[1]);
    for (size_t i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | (i < palette.size() ? palette[i] : 0);
}

}  // namespace retrace::host::record
