#include "tests/likeness/music_likeness.h"

#include <algorithm>
#include <cmath>

namespace retrace::likeness {

namespace {

constexpr double kHop = 0.010;  // the envelope's step
constexpr double kGapHop = 0.005;
// Quieter than this (of full scale, once the levels are matched) is silence: -50 dB.
constexpr double kSilence = 0.00316;
// The stretches at either end whose alignment gives the tempo.
constexpr double kTempoWindow = 3.0;
constexpr double kTempoEndGap = 1.0;
// How far each second may lie off the line of the tempo, and that second in hops.
constexpr double kWander = 0.06;
constexpr size_t kWindowHops = 100;

// Root mean square of every `hop` seconds.
std::vector<double> envelope(const Recording& r, double hop) {
    const auto step = static_cast<size_t>(std::lround(r.rate * hop));
    std::vector<double> out;
    for (size_t at = 0; at + step <= r.samples.size(); at += step) {
        double sum = 0;
        for (size_t i = at; i < at + step; ++i) sum += double(r.samples[i]) * r.samples[i];
        out.push_back(std::sqrt(sum / double(step)));
    }
    return out;
}

double pearson(std::span<const double> a, std::span<const double> b) {
    const size_t n = std::min(a.size(), b.size());
    if (n < 2) return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The shift in hops, within [first, last], at which `part` (from hop `from` of the
// reference) best matches `other`, with a parabola through the best three.
double best_shift(const std::vector<double>& reference, size_t from, size_t length,
                  const std::vector<double>& other, long first, long last) {
    const std::span<const double> part(reference.data() + from, length);
    std::vector<double> scores;
    for (long shift = first; shift <= last; ++shift) {
        const long at = long(from) + shift;
        if (at < 0 || size_t(at) + length > other.size()) {
            scores.push_back(-2);
            continue;
        }
        scores.push_back(pearson(part, std::span<const double>(other.data() + at, length)));
    }
    const auto best = size_t(std::max_element(scores.begin(), scores.end()) - scores.begin());
    double refined = double(best);
    if (best > 0 && best + 1 < scores.size()) {
        const double l = scores[best - 1], c = scores[best], r = scores[best + 1];
        const double denominator = l - 2 * c + r;
        if (denominator < 0) refined += 0.5 * (l - r) / denominator;
    }
    return double(first) + refined;
}

double peak(const std::vector<double>& e) {
    return e.empty() ? 0 : *std::max_element(e.begin(), e.end());
}

}  // namespace

Recording mono_of_stereo(std::span<const int16_t> frames, double rate) {
    Recording r{.samples = {}, .rate = rate};
    r.samples.reserve(frames.size() / 2);
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        r.samples.push_back((float(frames[i]) + float(frames[i + 1])) / 65536.0f);
    return r;
}

Recording stretch(const Recording& recording, double from_seconds, double seconds) {
    const auto from = std::min(recording.samples.size(), size_t(from_seconds * recording.rate));
    const auto to = std::min(recording.samples.size(), from + size_t(seconds * recording.rate));
    return {{recording.samples.begin() + long(from), recording.samples.begin() + long(to)},
            recording.rate};
}

MusicLikeness compare_music(const Recording& reference, const Recording& other,
                            double earliest_offset, double latest_offset) {
    MusicLikeness result;
    const std::vector<double> a = envelope(reference, kHop);
    const std::vector<double> b = envelope(other, kHop);
    const auto window = std::min(a.size(), size_t(kTempoWindow / kHop));
    if (window < 2) return result;
    const long first = std::lround(earliest_offset / kHop);
    const long last = std::lround(latest_offset / kHop);
    const double start_shift = best_shift(a, 0, window, b, first, last);
    // The end window stops short of the end, where a recording that is stopped at a
    // moment, not after a length, would align on the stop.
    const size_t end_gap = std::min(a.size() - window, size_t(kTempoEndGap / kHop));
    const size_t end_from = a.size() - window - end_gap;
    const long around = std::lround(start_shift);
    const long slack = std::max(long(end_from / 50), 10L);  // 2% of the stretch either way
    const double end_shift = best_shift(a, end_from, window, b, around - slack, around + slack);
    result.offset_seconds = start_shift * kHop;
    result.tempo_ratio = end_from > 0 ? 1 + (end_shift - start_shift) / double(end_from) : 1;

    // Each second of the reference then finds its own place within kWander of that
    // line: a recording's clock may waver against the other's (DOSBox paces its mixer by
    // the host's sound device), which neither a wrong tempo nor a missing voice
    // resembles. The envelopes aligned so, for the correlations and the gaps.
    const long wander = std::lround(kWander / kHop);
    std::vector<double> shifts;  // in hops, one a window
    for (size_t from = 0; from < a.size(); from += kWindowHops) {
        const size_t length = std::min(kWindowHops, a.size() - from);
        const long line = std::lround(start_shift + double(from) * (result.tempo_ratio - 1));
        shifts.push_back(length < 2 ? double(line)
                                    : best_shift(a, from, length, b, line - wander, line + wander));
    }
    std::vector<double> aligned(a.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        const double at = double(i) + shifts[i / kWindowHops];
        const auto j = size_t(std::max(0.0, std::floor(at)));
        const double t = at - std::floor(at);
        if (j + 1 < b.size()) aligned[i] = b[j] * (1 - t) + b[j + 1] * t;
    }
    result.correlation = pearson(a, aligned);
    std::vector<double> onsets_a, onsets_b;
    for (size_t i = 1; i < a.size(); ++i) {
        onsets_a.push_back(std::max(0.0, a[i] - a[i - 1]));
        onsets_b.push_back(std::max(0.0, aligned[i] - aligned[i - 1]));
    }
    result.onset_correlation = pearson(onsets_a, onsets_b);

    const std::vector<double> fine_a = envelope(reference, kGapHop);
    const std::vector<double> fine_b = envelope(other, kGapHop);
    const double scale_a = peak(fine_a), scale_b = peak(fine_b);
    const double fine_per_hop = kHop / kGapHop;
    size_t gap = 0, longest = 0;
    for (size_t i = 0; i < fine_a.size(); ++i) {
        const size_t second =
            std::min(shifts.size() - 1, size_t(double(i) / fine_per_hop) / kWindowHops);
        const auto j = size_t(std::max(0L, std::lround(double(i) + shifts[second] * fine_per_hop)));
        const bool sounds = scale_a > 0 && fine_a[i] / scale_a > kSilence;
        const bool silent = j >= fine_b.size() || scale_b == 0 || fine_b[j] / scale_b <= kSilence;
        gap = sounds && silent ? gap + 1 : 0;
        if (gap > longest) {
            longest = gap;
            result.longest_gap_at = double(i + 1 - gap) * kGapHop;
        }
    }
    result.longest_gap_seconds = double(longest) * kGapHop;
    return result;
}

}  // namespace retrace::likeness
