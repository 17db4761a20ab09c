#include "host/display/png_writer.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "host/display/dac_colours.h"
#include "tests/scratch_folder.h"

namespace retrace::host {
namespace {

// A PNG as libpng's own reader sees it, without any transformation.
struct ReadPng {
    // Stays false when the file cannot be opened, so tests check it before they look at the other
    // fields.
    bool ok = false;
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;  // rows as stored
};

ReadPng read_png(const std::string& path) {
    ReadPng result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero and the
    // reader and file are released. The reading calls must therefore come after this point.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        result.ok = false;
        return result;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.bit_depth = png_get_bit_depth(png, info);
    result.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // An RGB file without a palette leaves the vector empty. The entries belong to libpng's info
    // structure, so they are copied before it is destroyed.
    if (png_get_PLTE(png, info, &palette, &entries) != 0)
        result.palette.assign(palette, palette + entries);
    // Rows are stored end to end without padding: 320 bytes each for the indexed picture, 7 * 3 =
    // 21 for the RGB one. That lets the tests compare the whole buffer with their input. Reading
    // each row once suits a file that is not interlaced.
    const size_t row_bytes = png_get_rowbytes(png, info);
    result.pixels.resize(row_bytes * result.height);
    for (uint32_t y = 0; y < result.height; ++y)
        png_read_row(png, result.pixels.data() + y * row_bytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    result.ok = true;
    return result;
}

class PngWriterTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::scratch_folder("png-" + testing_support::current_test_label());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

// Every six-bit level appears in the palette in every channel; the file must carry
// the exact expansion and every index unchanged.
TEST_F(PngWriterTest, IndexedRoundTripKeepsPaletteAndIndices) {
    std::array<uint8_t, 768> dac{};
    for (size_t entry = 0; entry < 256; ++entry) {
        dac[entry * 3 + 0] = static_cast<uint8_t>(entry % 64);
        dac[entry * 3 + 1] = static_cast<uint8_t>((entry * 7 + 3) % 64);
        dac[entry * 3 + 2] = static_cast<uint8_t>(63 - entry % 64);
    }
    std::vector<uint8_t> pixels(320 * 200);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31 + i / 320);

    const std::optional<Refusal> refusal =
        write_indexed_png(path("a.png"), 320, 200, pixels, palette_rgb8(dac));
    ASSERT_FALSE(refusal) << refusal->message;
    const ReadPng png = read_png(path("a.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 8);
    ASSERT_EQ(png.palette.size(), 256u);
    for (size_t entry = 0; entry < 256; ++entry) {
        for (int channel = 0; channel < 3; ++channel) {
            const uint8_t v = dac[entry * 3 + channel];
            const uint8_t stored = channel == 0   ? png.palette[entry].red
                                   : channel == 1 ? png.palette[entry].green
                                                  : png.palette[entry].blue;
            EXPECT_EQ(stored, static_cast<uint8_t>((v << 2) | (v >> 4)))
                << "entry " << entry << " channel " << channel;
        }
    }
    EXPECT_EQ(png.pixels, pixels);
}

// Each channel keeps its place: a swap would turn the exit screen's cyan to yellow.
TEST(DacLevels, TextColoursKeepTheirChannels) {
    std::array<pc::DacColour, 16> levels{};
    // Entry 1 holds 1, 62 and 4. From there on the three levels of an entry differ, so any swap
    // shows, and i * 4 stops at 60, within six bits.
    for (uint8_t i = 0; i < 16; ++i)
        levels[i] = {i, static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i * 4)};
    const std::array<pc::Rgb, 16> colours = text_colours_rgb8(levels);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(colours[i].r, expand_dac_level(levels[i].red)) << i;
        EXPECT_EQ(colours[i].g, expand_dac_level(levels[i].green)) << i;
        EXPECT_EQ(colours[i].b, expand_dac_level(levels[i].blue)) << i;
    }
}

TEST_F(PngWriterTest, RgbRoundTrip) {
    std::vector<uint8_t> rgb(7 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13);
    const std::optional<Refusal> refusal = write_rgb_png(path("b.png"), 7, 3, rgb);
    ASSERT_FALSE(refusal) << refusal->message;
    const ReadPng png = read_png(path("b.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.pixels, rgb);
}

TEST_F(PngWriterTest, FailuresNameTheFile) {
    std::array<uint8_t, 768> palette{};
    std::vector<uint8_t> pixels(4);
    const std::string nowhere = path("missing-folder/c.png");
    const std::optional<Refusal> unwritten = write_indexed_png(nowhere, 2, 2, pixels, palette);
    ASSERT_TRUE(unwritten);
    EXPECT_NE(unwritten->message.find(nowhere), std::string::npos) << unwritten->message;

    // A picture whose bytes do not match its size is refused, not read past.
    const std::optional<Refusal> wrong_size = write_rgb_png(path("d.png"), 2, 2, pixels);
    ASSERT_TRUE(wrong_size);
    EXPECT_NE(wrong_size->message.find("d.png"), std::string::npos) << wrong_size->message;
}

}  // namespace
}  // namespace retrace::host
