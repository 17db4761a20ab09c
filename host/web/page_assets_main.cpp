// Writes the C++ source of what the browser build puts inside the page
// (host/web/page_assets.h): the stored intro image, the showcase image's differences
// from it and the text screen's 256 glyphs of 8 x 16 from the console font. The browser
// build has no font file to read and none of the libraries that read one or pack an
// image, so the native build does it.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/display/psf_font.h"
#include "image/embedded_image.h"
#include "image/showcase.h"
#include "output/output_file.h"

namespace {

void write_bytes(std::ostream& out, const char* name, std::span<const uint8_t> bytes) {
    out << "const uint8_t " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        out << (i % 16 == 0 ? "\n" : "") << hex;
    }
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: retrace_page_assets FILE.cpp\n";
        return 2;
    }
    const retrace::Result<retrace::pc::TextFont> font =
        retrace::host::load_psf_font(RETRACE_DEFAULT_FONT);
    if (!font) {
        std::cerr << "retrace_page_assets: " << font.refusal().message << "\n";
        return 1;
    }
    const retrace::Result<std::vector<uint8_t>> built =
        retrace::image::build_image(retrace::image::showcase_options());
    if (!built) {
        std::cerr << "retrace_page_assets: " << built.refusal().message << "\n";
        return 1;
    }
    try {
        const std::span<const uint8_t> image = retrace::image::embedded_image();
        const std::vector<uint8_t>& showcase = *built;
        std::ostringstream out;
        out << "// Written by retrace_page_assets (host/web/page_assets_main.cpp).\n"
               "#include \"host/web/page_assets.h\"\n\nnamespace retrace::host::web {\nnamespace "
               "{\n\n";
        write_bytes(out, "kImage", image);
        out << "const ImagePatch kShowcase[] = {";
        for (size_t i = 0; i < showcase.size() && i < image.size(); ++i) {
            if (showcase[i] != image[i]) out << "\n{" << i << ", " << unsigned{showcase[i]} << "},";
        }
        out << "\n};\n";
        write_bytes(out, "kFontRows", font->rows);
        out << "\n}  // namespace\n\n"
               "std::span<const uint8_t> page_image() { return kImage; }\n"
               "std::span<const ImagePatch> page_showcase_patches() { return kShowcase; }\n"
               "std::span<const uint8_t> page_font_rows() { return kFontRows; }\n\n"
               "}  // namespace retrace::host::web\n";
        if (const auto failure = retrace::output::write_file(argv[1], out.str())) {
            std::cerr << "retrace_page_assets: " << failure->message() << "\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "retrace_page_assets: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
