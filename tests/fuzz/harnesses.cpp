#include "tests/fuzz/harnesses.h"

#include <algorithm>

#include "image/embedded_image.h"

namespace retrace::fuzz {

namespace {

constexpr Harness kHarnesses[] = {
    {"image_check", check_and_describe_image},
    {"headless_run", run_image_briefly},
    {"indexed_png", read_indexed_png},
    {"text_assets", read_text_assets},
    {"intro_json", read_intro_json},
    {"console_font", read_console_font},
    {"xm_module", play_xm_module},
};

}  // namespace

std::span<const Harness> harnesses() { return kHarnesses; }

const Harness* find_harness(std::string_view name) {
    for (const Harness& harness : kHarnesses) {
        if (harness.name == name) return &harness;
    }
    return nullptr;
}

std::vector<uint8_t> image_from(std::span<const uint8_t> input) {
    const std::span<const uint8_t> stored = image::embedded_image();
    std::vector<uint8_t> bytes(stored.begin(), stored.end());
    std::copy_n(input.begin(), std::min(input.size(), bytes.size()), bytes.begin());
    return bytes;
}

}  // namespace retrace::fuzz
