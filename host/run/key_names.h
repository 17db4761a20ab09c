// Key names for scripted input: a PC keyboard's keys by name (host/run/key_table's), each
// with its scan code set 1 make code and whether the keyboard sends E0h before it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "pc/keyboard.h"

namespace retrace::host {

struct KeyName {
    std::string_view name;  // lower case
    pc::Key key;
};

// Every name the command line accepts, aliases included, in keyboard order.
std::span<const KeyName> key_names();

// The key of a name, ignoring case; nothing for a name no key has.
std::optional<pc::Key> find_key(std::string_view name);

}  // namespace retrace::host
