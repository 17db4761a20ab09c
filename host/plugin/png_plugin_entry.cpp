// The PNG plugin's two exported symbols, its interface version and its entry
// (host/plugin/png_plugin.h); everything else in retrace-png.so is hidden, the codec and
// libpng included.
#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/plugin/png_plugin.h"
#include "image/png_codec.h"

namespace {

bool fail(retrace::host::PngPluginCall& call, retrace::host::PngFailure failure, const char* why) {
    call.failure = failure;
    std::snprintf(call.reason, sizeof call.reason, "%s", why);
    return false;
}

bool refused(retrace::host::PngPluginCall& call, const retrace::Refusal& refusal) {
    return fail(call, retrace::host::PngFailure::refused, refusal.message.c_str());
}

bool decode(retrace::host::PngPluginCall& call) {
    const retrace::Result<retrace::image::IndexedPng> png = retrace::image::decode_indexed_png(
        {reinterpret_cast<const char*>(call.bytes), call.size}, call.name, call.width, call.height);
    if (!png) return refused(call, png.refusal());
    std::copy(png->pixels.begin(), png->pixels.end(), call.pixels_found);
    const size_t entries = std::min<size_t>(png->palette.size(), 256);
    for (size_t i = 0; i < entries; ++i)
        std::copy(png->palette[i].begin(), png->palette[i].end(), call.palette_found + i * 3);
    call.palette_entries = entries;
    return true;
}

retrace::Result<std::string> encoded(const retrace::host::PngPluginCall& call) {
    const std::span<const uint8_t> pixels(call.bytes, call.size);
    if (call.job == retrace::host::PngJob::encode_rgb)
        return retrace::image::encode_rgb_png(call.width, call.height, pixels);
    std::vector<std::array<uint8_t, 3>> palette(call.palette_entries);
    for (size_t i = 0; i < palette.size(); ++i)
        std::copy_n(call.palette + i * 3, 3, palette[i].begin());
    return retrace::image::encode_indexed_png(call.width, call.height, pixels, palette);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const uint32_t retrace_png_interface =
    retrace::host::kPngPluginInterface;

extern "C" __attribute__((visibility("default"))) bool retrace_png_call(
    retrace::host::PngPluginCall& call) {
    if (call.interface_version != retrace::host::kPngPluginInterface)
        return fail(call, retrace::host::PngFailure::refused,
                    "the PNG plugin comes from another build of retrace");
    // Nothing thrown crosses the C interface: a caller's fault and a failure of the
    // library's own go over as text, as a refusal does.
    try {
        if (call.job == retrace::host::PngJob::decode_indexed) return decode(call);
        const retrace::Result<std::string> file = encoded(call);
        if (!file) return refused(call, file.refusal());
        call.take_file(call.file, reinterpret_cast<const uint8_t*>(file->data()), file->size());
        return true;
    } catch (const std::invalid_argument& error) {
        return fail(call, retrace::host::PngFailure::invalid_argument, error.what());
    } catch (const std::exception& error) {
        return fail(call, retrace::host::PngFailure::refused, error.what());
    }
}
