// Intro image files: reading, checking against the data model, describing and packing
// from the editable assets in data/.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_file.h"
#include "refusal/refusal.h"

namespace retrace::image {

// What the readers, packers and writers below refuse (refusal/refusal.h) is a file that
// cannot be used, told in one line that names it.

// Reads an image file of exactly 108,944 bytes; refuses anything else.
Result<std::vector<uint8_t>> read_image_file(const std::string& path);

// What read_image_file says of a file whose size is not an image's: "FILE: SIZE bytes;
// an intro image is exactly 108,944 bytes". size is the size in words ("more than ...").
std::string describe_wrong_size(const std::string& file, const std::string& size);

// Writes the image as every output is written (output/output_file.h): a file through a
// temporary file renamed into place, so that a failure leaves no file behind and an
// older file whole; a device, a pipe or "-" (standard output) directly. Gives the
// refusal when it cannot be written.
std::optional<Refusal> write_image_file(const std::string& path, std::span<const uint8_t> image);

// The first value of an image that lies outside the data model.
struct Problem {
    std::string field;    // "ScrollText[17]", "RevealState.RowsRemaining", ...
    uint32_t offset = 0;  // image offset of the field
    std::string found;    // the value found, in words
    std::string allowed;  // what is allowed, in words
};

std::optional<Problem> check_image(std::span<const uint8_t> image);

// "FILE: FIELD at OFFSETh is FOUND; allowed: ALLOWED"
std::string describe_problem(const std::string& file, const Problem& problem);

// The configuration and state of an image in words, for `retrace image show`. The
// scroller text is shown as glyph indices.
std::string describe_image(std::span<const uint8_t> image);

// The same, with the scroller text shown as characters: charset[i] is what glyph i writes
// (data/font-charset.txt).
std::string describe_image(std::span<const uint8_t> image, std::u32string_view charset);

struct CycleEntry {
    uint16_t byte_count = 0;  // 0 to 7FFFh
    uint16_t entry_offset = 0;
    bool down = false;

    friend bool operator==(const CycleEntry&, const CycleEntry&) = default;
};

// The files of an assets folder that build_image reads and extract_image writes.
inline constexpr std::array<std::string_view, 7> kAssetFiles = {
    "picture.png",     "font.png",       "font-charset.txt", "scroll-text.txt",
    "exit-screen.txt", "sound-menu.txt", "intro.json"};

struct BuildOptions {
    std::string assets_dir;  // a folder laid out as data/; empty: the project's data/
    std::optional<uint8_t> effect_flags;
    std::optional<uint8_t> exit_options;
    std::optional<uint8_t> sound_irq;
    std::optional<std::vector<CycleEntry>> cycle_table;  // 1 to 16 entries
};

// Packs the assets into an image, or refuses naming the asset, the position and the rule
// an asset breaks. The image always passes check_image.
Result<std::vector<uint8_t>> build_image(const BuildOptions& options);

// The characters of the scroller font's glyphs, from font-charset.txt: 40 characters,
// all different, the last a space.
Result<std::u32string> read_font_charset(const std::string& path);

// The same rules for the charset's text in UTF-8; name stands for the file in messages.
Result<std::u32string> parse_font_charset(std::string_view text, const std::string& name);

struct ExtractOptions {
    std::u32string charset;  // the character of each glyph, as read_font_charset gives it
    bool force = false;      // write into a folder that holds other files, replacing the assets
    // The files the command read (the image, the charset), which no asset file may be.
    std::vector<output::RunFile> inputs;
};

// Writes the assets of an image back into folder in the forms build_image reads
// (docs/image-format.md), so that building from the folder gives the image again, byte
// for byte: picture.png, font.png, font-charset.txt, scroll-text.txt, exit-screen.txt,
// sound-menu.txt and intro.json. The folder is new or empty unless options.force is set.
// An image that check_image refuses, or one holding something the asset files cannot
// carry (a picture pixel in the black band, a CurrentPalette of more than one colour,
// effect state other than the stored values, ...), is refused naming image_name, the
// field and its offset; then nothing is written. All or nothing: every
// file is written and checked in a staging folder (inside the folder when it exists, so
// on its own file system), and only then moved into place; with force, a place that
// holds anything but a file, or one that is an input, is refused before the folder is
// touched.
std::optional<Refusal> extract_image(std::span<const uint8_t> image, const std::string& image_name,
                                     const std::string& folder, const ExtractOptions& options);

}  // namespace retrace::image
