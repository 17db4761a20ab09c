// An assets folder watched for changes: the files `retrace image build --assets` reads,
// looked at (size, time of change, inode) a few times a second. A change counts once the
// files have stayed as they are for a moment, so that a program that writes a file in
// steps, or several files one after another, is not caught halfway.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace retrace::host {

class AssetWatch {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kLookInterval = std::chrono::milliseconds(100);
    static constexpr Clock::duration kSettleTime = std::chrono::milliseconds(200);

    // Takes the files as they are now.
    explicit AssetWatch(std::string folder);

    // Whether the files changed since they were last taken (at construction or at the
    // last true) and have stayed as they are for kSettleTime; looks at them only when
    // kLookInterval has passed since the last look.
    bool changed(Clock::time_point now);

    const std::string& folder() const { return folder_; }

private:
    struct Stamp {
        bool present = false;
        uint64_t size = 0, inode = 0;
        int64_t changed_ns = 0, modified_ns = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> look() const;

    std::string folder_;
    std::vector<Stamp> taken_;  // the files as the last run had them
    std::vector<Stamp> seen_;   // as the last look found them
    Clock::time_point last_look_{};
    Clock::time_point seen_since_{};  // when the last look's stamps were first seen
};

}  // namespace retrace::host
