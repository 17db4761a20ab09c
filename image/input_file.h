// Reading a file the image tool takes in: at most as many bytes as its format can use,
// refused before it is read when it is larger, so that a huge file or a device that
// never ends (/dev/zero) cannot fill memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "refusal/refusal.h"

namespace retrace::image {

// The most a kind of file may hold, and its name in messages: "a scroller text file".
struct InputLimit {
    size_t bytes;
    std::string_view kind;
};

// The whole file; refused naming it when it is missing, a folder, unreadable or past
// the limit: "PATH: 3000000000 bytes; a scroller text file is at most 16,384
// bytes". A regular file's size is checked before it is read; anything else (a pipe, a
// device) is read up to one byte past the limit, a pipe nobody writes as empty.
Result<std::string> read_input_file(const std::string& path, const InputLimit& limit);

// Opens a file to read without waiting for a pipe's writer (a pipe nobody writes then
// reads as empty); -1 and errno when it cannot be.
int open_to_read(const std::string& path);

}  // namespace retrace::image
