// A program that reads the same value from the same port with nothing in between is
// polling. It reads that value again on every cycle until something changes, so the
// machine moves straight to its last such read: the one just before the port's next
// change or the next event of any device (a keyboard byte, a retrace start, and with
// them any interrupt). What it reads, and when, is what plain polling would give; only
// the identical reads in between are left out. Loops poll 3DAh for the retrace and 60h
// for a key.
#pragma once

#include <cstdint>

#include "pc/keyboard.h"
#include "pc/scheduler.h"
#include "pc/vga/raster.h"

namespace retrace::pc {

class PollSkipping {
public:
    PollSkipping(Scheduler& scheduler, const Raster& raster)
        : scheduler_(scheduler), raster_(raster) {}

    static bool polled(uint16_t port) { return port == kInputStatus1 || port == kKeyboardData; }

    // Off, every poll is carried out.
    void set_enabled(bool enabled) { enabled_ = enabled; }

    bool in_progress() const { return port_ != PolledPort::none; }

    // Something other than a read of a polled port, or a memory read, has happened.
    void break_off() { port_ = PolledPort::none; }

    // The program has just read `value` from the polled `port`. When that repeats the
    // read before it, time moves on to the loop's last such read and read_again() reads
    // the port there. Returns the value the program goes on with.
    template <class ReadAgain>
    uint8_t read(uint16_t port, uint8_t value, ReadAgain&& read_again) {
        if (enabled_ && port_ == PolledPort{port} && value_ == value && skip(port)) {
            value = read_again();
        }
        port_ = PolledPort{port};
        value_ = value;
        return value;
    }

private:
    // Moves to the last poll before a change; false when the next read may see one.
    bool skip(uint16_t port);

    Scheduler& scheduler_;
    const Raster& raster_;
    bool enabled_ = true;
    // The port of the poll in progress. Its own type, not a plain word: every memory
    // write breaks a poll off, and a store of a word could be a store into the caller's
    // own words, which the compiler would then read again after each write.
    enum class PolledPort : uint16_t { none = 0 };
    PolledPort port_ = PolledPort::none;
    uint8_t value_ = 0;
};

}  // namespace retrace::pc
