#include "pc/poll_skipping.h"

#include <algorithm>

namespace retrace::pc {

bool PollSkipping::skip(uint16_t port) {
    const Time now = scheduler_.now();
    Time change = scheduler_.next_event();
    if (port == kInputStatus1) change = std::min(change, raster_.next_status_change(now));
    if (change == kNever || change <= now + kIoCycle) return false;
    const uint64_t cycles = (change - 1 - now) / kIoCycle;
    scheduler_.advance_to(now + cycles * kIoCycle);
    return true;
}

}  // namespace retrace::pc
