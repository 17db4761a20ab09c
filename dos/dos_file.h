// Files through DOS (INT 21h functions 3Ch, 40h and 3Eh). Used by the test build to
// leave its record of a run.
#pragma once

#include <cstdint>

namespace retrace::dos {

class DosFile {
public:
    // Creates the file, or empties it if it exists. False when DOS refuses.
    bool create(const char* path);
    // Bytes from segment:offset; a short or refused write marks the file failed.
    void write(uint16_t segment, uint16_t offset, uint16_t count);
    // Bytes in the program's own data segment.
    void write(const void* bytes, uint16_t count);
    void close();
    bool failed() const { return failed_; }

private:
    uint16_t handle_ = 0;
    bool open_ = false;
    bool failed_ = false;
};

}  // namespace retrace::dos
