#include "host/record/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "host/run/refusal.h"

namespace retrace::host::record {
namespace {

constexpr double kRedrawSeconds = 0.1;
constexpr int kBarWidth = 30;

std::string clock_time(double seconds) {
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

Progress::Progress(std::ostream& err, ProgressStyle style, uint64_t total, double seconds)
    : err_(err), style_(style), total_(std::max<uint64_t>(total, 1)), seconds_(seconds),
      start_(std::chrono::steady_clock::now()) {}

double Progress::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::describe(uint64_t done, uint64_t total, double speed, double seconds_left,
                               int bar_width) {
    std::string line;
    if (bar_width > 0) {
        const int filled =
            static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * bar_width);
        line = "[" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(bar_width - filled), '.') + "] ";
    }
    char figures[128];
    std::snprintf(figures, sizeof figures, "%llu/%llu refreshes, %.1fx real time, %s left",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  speed, clock_time(seconds_left).c_str());
    return line + figures;
}

void Progress::draw(uint64_t done) {
    const double wall = elapsed();
    const double share = static_cast<double>(done) / static_cast<double>(total_);
    const double speed = wall > 0 ? share * seconds_ / wall : 0;
    const double left = share > 0 ? wall / share - wall : 0;
    if (style_ == ProgressStyle::bar) {
        note(err_ << "\r") << describe(done, total_, speed, left, kBarWidth) << std::flush;
        drawn_ = true;
    } else {
        note(err_) << std::lround(share * 100) << "%, " << describe(done, total_, speed, left, 0)
                   << "\n";
    }
}

void Progress::update(uint64_t done) {
    done_ = done;
    if (style_ == ProgressStyle::quiet) return;
    if (style_ == ProgressStyle::bar) {
        const double now = elapsed();
        if (now - last_drawn_ < kRedrawSeconds) return;
        last_drawn_ = now;
        draw(done);
        return;
    }
    if (done * 10 < next_tenth_ * total_) return;
    while (done * 10 >= next_tenth_ * total_) ++next_tenth_;
    draw(done);
}

void Progress::finish() {
    if (style_ == ProgressStyle::bar) {
        if (done_ == total_) draw(done_);
        if (drawn_) err_ << "\n";
    }
}

}  // namespace retrace::host::record
