#include "audio/wav_writer.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace retrace::audio {

namespace {

constexpr uint16_t kPcmFormat = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBlockAlign = kChannels * kBitsPerSample / 8;
// The sizes of a file whose length is not known when its header is written.
constexpr uint32_t kUnknownSize = 0xFFFF'FFFF;

void put16(std::array<char, kWavHeaderBytes>& header, size_t at, uint16_t value) {
    header[at] = static_cast<char>(value & 0xFF);
    header[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::array<char, kWavHeaderBytes>& header, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) header[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// data_bytes of kUnknownSize: a file streamed into a pipe.
std::array<char, kWavHeaderBytes> header_for(uint32_t data_bytes) {
    std::array<char, kWavHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    put32(header, 4, data_bytes == kUnknownSize ? kUnknownSize : data_bytes + kWavHeaderBytes - 8);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(header, 16, 16);
    put16(header, 20, kPcmFormat);
    put16(header, 22, kChannels);
    put32(header, 24, kSampleRate);
    put32(header, 28, kSampleRate * kBlockAlign);
    put16(header, 32, kBlockAlign);
    put16(header, 34, kBitsPerSample);
    std::memcpy(header.data() + 36, "data", 4);
    put32(header, 40, data_bytes);
    return header;
}

std::string_view as_chars(const std::array<char, kWavHeaderBytes>& header) {
    return {header.data(), header.size()};
}

// "6 h 12 min 49 s": how long an audio file of this many data bytes plays.
std::string playing_time(uint64_t data_bytes) {
    const uint64_t seconds = data_bytes / kWavFrameBytes / kSampleRate;
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min " +
           std::to_string(seconds % 60) + " s";
}

}  // namespace

WavWriter::WavWriter(output::OutputFile file, uint64_t largest_data)
    : file_(std::move(file)), largest_data_(largest_data / kWavFrameBytes * kWavFrameBytes) {
    file_.write(as_chars(header_for(file_.can_rewrite() ? 0 : kUnknownSize)));
    if (file_.failed()) fail(file_.error()->message());
}

void WavWriter::write(std::span<const int16_t> samples) {
    if (problem_) return;
    if (file_.failed()) {
        fail(file_.error()->message());
        return;
    }
    size_t count = samples.size();
    if (data_bytes_ + count * 2 > largest_data_) {
        count = static_cast<size_t>((largest_data_ - data_bytes_) / 2);
        fail("the audio file " + output::display_name(path()) +
             " is full: a WAV file holds at most 4 GiB, " + playing_time(kLargestWavData) +
             " of 48,000 Hz 16-bit stereo");
    }
    // Little-endian on disk whatever the host's order.
    std::vector<char> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const auto value = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(value & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(value >> 8);
    }
    file_.write({bytes.data(), bytes.size()});
    data_bytes_ += bytes.size();
    if (file_.failed()) fail(file_.error()->message());
}

bool WavWriter::finish() {
    if (file_.can_rewrite())
        file_.rewrite(0, as_chars(header_for(static_cast<uint32_t>(data_bytes_))));
    const bool written = file_.commit();
    if (!written) fail(file_.error()->message());
    return written;
}

void WavWriter::fail(std::string why) {
    if (!problem_) problem_ = Refusal{std::move(why), kExitWriteFailed};
}

}  // namespace retrace::audio
