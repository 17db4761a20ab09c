// How far a recording has come: on a terminal one line drawn over itself (a bar, the
// refreshes done of all, the speed against real time, the time left); otherwise a
// plain line at every tenth; nothing when quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace retrace::host::record {

enum class ProgressStyle { bar, lines, quiet };

class Progress {
public:
    // total: the refreshes the recording will take; seconds: the emulated time they span.
    Progress(std::ostream& err, ProgressStyle style, uint64_t total, double seconds);

    // `done` refreshes are in the file.
    void update(uint64_t done);
    // The recording is whole (or given up: then the bar's line is ended as it stands).
    void finish();

    // "[#####.....] 377/754 refreshes, 12.3x real time, 0:04 left"
    static std::string describe(uint64_t done, uint64_t total, double speed, double seconds_left,
                                int bar_width);

private:
    double elapsed() const;
    void draw(uint64_t done);

    std::ostream& err_;
    ProgressStyle style_;
    uint64_t total_;
    double seconds_;
    std::chrono::steady_clock::time_point start_;
    double last_drawn_ = -1;
    uint64_t next_tenth_ = 1;
    uint64_t done_ = 0;
    bool drawn_ = false;
};

}  // namespace retrace::host::record
