// image/png_codec.h in the program: libpng's decoder and encoders from the PNG plugin
// (host/command_line/plugin_file), loaded at the first call.
#include "host/plugin/png_plugin.h"

#include <array>
#include <optional>
#include <span>
#include <stdexcept>

#include "host/command_line/plugin_file.h"
#include "image/png_codec.h"

namespace retrace::host {
namespace {

// Loaded at the first call, once: a plugin that cannot be loaded is tried again at the
// next, and says so again.
Result<PngPluginEntry> plugin_entry() {
    static PngPluginEntry entry = nullptr;
    if (entry != nullptr) return entry;
    const Result<void*> loaded = load_plugin_entry(
        {kPngPluginFile, kPngPluginEntry, kPngPluginInterfaceSymbol, kPngPluginInterface},
        "PNG reader and writer");
    if (!loaded) return loaded.refusal();
    entry = reinterpret_cast<PngPluginEntry>(*loaded);
    return entry;
}

// The plugin's refusal comes back as a refusal, a caller's fault as it was thrown there.
std::optional<Refusal> call_plugin(PngPluginCall& call) {
    const Result<PngPluginEntry> entry = plugin_entry();
    if (!entry) return entry.refusal();
    if ((*entry)(call)) return std::nullopt;
    if (call.failure == PngFailure::invalid_argument) throw std::invalid_argument(call.reason);
    return Refusal{call.reason};
}

void append_file(void* file, const uint8_t* bytes, size_t size) {
    static_cast<std::string*>(file)->append(reinterpret_cast<const char*>(bytes), size);
}

// The call of a job on width x height pixels, from `bytes`.
PngPluginCall job_call(PngJob job, uint32_t width, uint32_t height,
                       std::span<const uint8_t> bytes) {
    PngPluginCall call;
    call.job = job;
    call.width = width;
    call.height = height;
    call.bytes = bytes.data();
    call.size = bytes.size();
    return call;
}

Result<std::string> encoded(PngPluginCall& call) {
    std::string file;
    call.take_file = append_file;
    call.file = &file;
    if (auto refusal = call_plugin(call)) return *std::move(refusal);
    return file;
}

}  // namespace
}  // namespace retrace::host

namespace retrace::image {

Result<IndexedPng> decode_indexed_png(std::string_view bytes, const std::string& name,
                                      uint32_t width, uint32_t height) {
    IndexedPng png;
    png.pixels.resize(size_t{width} * height);
    std::array<uint8_t, 256 * 3> palette{};
    host::PngPluginCall call =
        host::job_call(host::PngJob::decode_indexed, width, height,
                       {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    call.name = name.c_str();
    call.pixels_found = png.pixels.data();
    call.palette_found = palette.data();
    if (auto refusal = host::call_plugin(call)) return *std::move(refusal);
    for (size_t i = 0; i < call.palette_entries; ++i)
        png.palette.push_back({palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]});
    return png;
}

Result<std::string> encode_indexed_png(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> pixels,
                                       std::span<const std::array<uint8_t, 3>> palette) {
    host::PngPluginCall call = host::job_call(host::PngJob::encode_indexed, width, height, pixels);
    // std::array<uint8_t, 3> holds its three bytes and nothing else.
    static_assert(sizeof(std::array<uint8_t, 3>) == 3);
    call.palette = reinterpret_cast<const uint8_t*>(palette.data());
    call.palette_entries = palette.size();
    return host::encoded(call);
}

Result<std::string> encode_rgb_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
    host::PngPluginCall call = host::job_call(host::PngJob::encode_rgb, width, height, rgb);
    return host::encoded(call);
}

}  // namespace retrace::image
