#include "tools/artwork/text_file.h"

#include <fstream>
#include <stdexcept>

namespace retrace::artwork {

namespace {

bool continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The byte length of the first count characters.
size_t prefix_bytes(std::string_view utf8, size_t count) {
    size_t bytes = 0;
    for (size_t characters = 0; bytes < utf8.size(); ++bytes) {
        if (!continuation_byte(utf8[bytes]) && characters++ == count) break;
    }
    return bytes;
}

// Characters, not bytes: "▄" is one character of three bytes.
size_t character_count(std::string_view utf8) {
    size_t count = 0;
    for (char byte : utf8) count += continuation_byte(byte) ? 0 : 1;
    return count;
}

}  // namespace

std::string pad_to(std::string_view utf8, size_t width) {
    const size_t length = character_count(utf8);
    if (length > width)
        throw std::length_error("\"" + std::string(utf8) + "\" is longer than " +
                                std::to_string(width) + " characters");
    return std::string(utf8) + std::string(width - length, ' ');
}

std::string repeat_to(std::string_view utf8, size_t count) {
    const size_t length = character_count(utf8);
    if (length == 0) throw std::invalid_argument("nothing to repeat");
    std::string text;
    for (size_t whole = 0; whole < count / length; ++whole) text += utf8;
    text += utf8.substr(0, prefix_bytes(utf8, count % length));
    return text;
}

void write_text_file(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream file(path, std::ios::binary);
    file.write(contents.data(), std::streamsize(contents.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace retrace::artwork
