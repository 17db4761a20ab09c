// A GIF counts time in hundredths of a second, and players show no frame for less than
// two of them. Pictures are placed on that grid by rounding where each begins, so the
// delays add up to the recording's length without drift; a picture whose rounded span
// is shorter than two hundredths gives way to the one after it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace retrace::host::record {

inline constexpr int kGifTicksPerSecond = 100;

struct GifFrame {
    uint64_t picture = 0;  // the caller's number for it
    int64_t start = 0;     // hundredths from the recording's start
    int64_t delay = 0;     // hundredths it is shown
    bool operator==(const GifFrame&) const = default;
};

class GifTiming {
public:
    // Picture `picture` is shown from `seconds` into the recording until the next one.
    // Returns the frame that is now settled, if any.
    std::optional<GifFrame> begin(uint64_t picture, double seconds);
    // The recording ends at `seconds`: the frames still held, in order. The last picture
    // is always among them, shown at least the shortest delay.
    std::vector<GifFrame> finish(double seconds);
    // Whether the picture is still held, to be handed out later.
    bool holds(uint64_t picture) const;

private:
    std::optional<GifFrame> settled_;  // kept back in case the last one needs its time
    std::optional<GifFrame> showing_;  // begun, its delay not yet known
};

}  // namespace retrace::host::record
