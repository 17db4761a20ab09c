// Writing the text assets, and measuring UTF-8 text the way they count it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace retrace::artwork {

// The text followed by spaces up to width characters; throws std::length_error when the
// text is already longer.
std::string pad_to(std::string_view utf8, size_t width);

// The text repeated for exactly count characters, the last copy cut where it ends.
std::string repeat_to(std::string_view utf8, size_t count);

// Writes the bytes as they are; throws std::runtime_error on failure.
void write_text_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace retrace::artwork
