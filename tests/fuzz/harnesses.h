// The fuzz harnesses: each takes one input's bytes and runs a reader, or the machine, on
// them. A bad input's answer is a refusal (the image readers and the font reader) or a
// reason (the XM player), never an exception; a crash, a sanitizer report, a hang or
// anything thrown is a finding. The fuzz preset builds each as a libFuzzer program
// (fuzz_NAME); fuzz_tests replays every committed corpus file and finding through them in
// every build.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace retrace::fuzz {

struct Harness {
    std::string_view name;  // also its folder under tests/fuzz: corpus/, findings/, NAME.dict
    void (*run)(std::span<const uint8_t> input);
};

std::span<const Harness> harnesses();
const Harness* find_harness(std::string_view name);

// An image from an input: the input's bytes over the start of the stored image, which
// gives the rest. Everything check_image reads lies in the first 7,813 bytes, so inputs
// of that length reach every field while staying small.
std::vector<uint8_t> image_from(std::span<const uint8_t> input);

void check_and_describe_image(std::span<const uint8_t> input);
void run_image_briefly(std::span<const uint8_t> input);
void read_indexed_png(std::span<const uint8_t> input);
void read_text_assets(std::span<const uint8_t> input);
void read_intro_json(std::span<const uint8_t> input);
void read_console_font(std::span<const uint8_t> input);
void play_xm_module(std::span<const uint8_t> input);

}  // namespace retrace::fuzz
