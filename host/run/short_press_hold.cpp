#include "host/run/short_press_hold.h"

#include <algorithm>

namespace retrace::host {

pc::Time ShortPressHold::press(int key, pc::Time now) {
    const auto held = released_at_.find(key);
    const pc::Time at = held != released_at_.end() ? std::max(now, held->second) : now;
    pressed_at_[key] = at;
    return at;
}

pc::Time ShortPressHold::release(int key, pc::Time now, pc::Time refresh_period) {
    const auto pressed = pressed_at_.find(key);
    const pc::Time shortest = refresh_period + refresh_period / 4;
    const pc::Time at =
        pressed != pressed_at_.end() ? std::max(now, pressed->second + shortest) : now;
    released_at_[key] = at;
    return at;
}

}  // namespace retrace::host
