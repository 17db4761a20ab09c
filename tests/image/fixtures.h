// Test fixtures for image files: a temporary folder, a copy of data/ that a test may
// break one asset of, and a writer of indexed PNG files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "image/indexed_png.h"

namespace retrace::image::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    std::vector<std::string> names() const;  // the files in the folder, sorted
    static std::vector<std::string> names_in(const std::filesystem::path& folder);

private:
    std::filesystem::path path_;
};

// A copy of the project's data/ folder.
class AssetFolder : public TempFolder {
public:
    AssetFolder();

    std::string read_text(std::string_view name) const;
    void write_text(std::string_view name, std::string_view text) const;
    void write_bytes(std::string_view name, const std::vector<uint8_t>& bytes) const;
};

struct PngFormat {
    int bit_depth = 8;
    int colour_type = 3;  // PNG_COLOR_TYPE_PALETTE
};

// Writes pixels (one byte per sample) as a PNG; palette is written as PLTE for colour type 3.
void write_png(const std::string& path, uint32_t width, uint32_t height,
               const std::vector<uint8_t>& pixels,
               const std::vector<std::array<uint8_t, 3>>& palette, PngFormat format = {});

void write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                       const IndexedPng& png);

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Text checks that show the whole text when they fail.
::testing::AssertionResult contains(std::string_view text, std::string_view part);
::testing::AssertionResult starts_with(std::string_view text, std::string_view start);
::testing::AssertionResult ends_with(std::string_view text, std::string_view end);

}  // namespace retrace::image::testing
