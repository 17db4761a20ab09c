// The times at which a host whose key events come in batches (a window's or a page's,
// taken once a refresh) hands a key's press and release to the PC. The intro looks at
// the keyboard once a pass, and port 60h shows the last byte the keyboard sent, so a key
// that goes down and up within one refresh (a quick tap, an on-screen keyboard, a remote
// desktop, a program typing) would leave only its break code where the intro looks: its
// release is held until it has been down a refresh and a quarter. A press that comes
// while its key's release is still held follows that release, so that every press
// reaches the intro once. Scripted keys (host/run/key_script) keep their own times.
#pragma once

#include <unordered_map>

#include "pc/time/clock.h"

namespace retrace::host {

class ShortPressHold {
public:
    // When the press of `key` (the host's own number for it) at `now` goes to the PC.
    pc::Time press(int key, pc::Time now);
    // When its release at `now` goes, the display refreshing every `refresh_period`.
    pc::Time release(int key, pc::Time now, pc::Time refresh_period);

private:
    std::unordered_map<int, pc::Time> pressed_at_, released_at_;
};

}  // namespace retrace::host
