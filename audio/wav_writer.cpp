#include "audio/wav_writer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace audio {

namespace {

constexpr uint16_t kPcmFormat = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBlockAlign = kChannels * kBitsPerSample / 8;
// RIFF sizes are 32 bits; the RIFF size counts everything after its own field.
constexpr uint64_t kLargestData = std::numeric_limits<uint32_t>::max() - (kWavHeaderBytes - 8);

void put16(std::array<char, kWavHeaderBytes>& header, size_t at, uint16_t value) {
    header[at] = static_cast<char>(value & 0xFF);
    header[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::array<char, kWavHeaderBytes>& header, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) header[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::array<char, kWavHeaderBytes> header_for(uint32_t data_bytes) {
    std::array<char, kWavHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    put32(header, 4, data_bytes + kWavHeaderBytes - 8);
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

}  // namespace

WavWriter::WavWriter(const std::string& path) : path_(path) {
    out_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) {
        throw AudioOutputError("cannot create the audio file " + path + ": " +
                               std::strerror(errno));
    }
    const auto header = header_for(0);
    out_.write(header.data(), header.size());
    if (!out_) throw AudioOutputError("cannot write the audio file " + path);
}

void WavWriter::write(std::span<const int16_t> samples) {
    // Little-endian on disk whatever the host's order.
    std::vector<char> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto value = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(value & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(value >> 8);
    }
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    data_bytes_ += bytes.size();
}

bool WavWriter::finish() {
    if (!out_.is_open()) return false;
    const bool fits = data_bytes_ <= kLargestData;
    const auto header = header_for(static_cast<uint32_t>(fits ? data_bytes_ : 0));
    out_.seekp(0);
    out_.write(header.data(), header.size());
    out_.close();
    return fits && !out_.fail();
}

}  // namespace audio
