// libpng as a plugin: the program's PNG decoder and encoders (image/png_codec.h) live in
// retrace-png.so beside it, with libpng and zlib, loaded only when a picture is first
// read or written. What crosses over is plain bytes: the file or the pixels in, the
// pixels and palette or the file's bytes out (through the program's own callback, into
// its own memory), and the text of a failure, never an exception.
#pragma once

#include <cstddef>
#include <cstdint>

namespace retrace::host {

inline constexpr const char* kPngPluginFile = "retrace-png.so";
inline constexpr const char* kPngPluginEntry = "retrace_png_call";
// The plugin's kPngPluginInterface, which the program reads before calling it.
inline constexpr const char* kPngPluginInterfaceSymbol = "retrace_png_interface";
// Raised whenever PngPluginCall or what it points to changes, so that a plugin of another
// build is refused instead of misread.
inline constexpr uint32_t kPngPluginInterface = 1;

enum class PngJob : uint32_t { decode_indexed, encode_indexed, encode_rgb };

// Why a call failed: the codec refused (its refusal's message is the reason), or the
// caller gave it pixels of the wrong size (std::invalid_argument's text).
enum class PngFailure : uint32_t { none, refused, invalid_argument };

struct PngPluginCall {
    uint32_t interface_version = kPngPluginInterface;
    PngJob job = PngJob::decode_indexed;
    uint32_t width = 0;
    uint32_t height = 0;
    // decode_indexed: the file, named `name` in messages; encode_indexed: the palette
    // indices; encode_rgb: the red, green, blue bytes.
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    const char* name = nullptr;
    // encode_indexed: `palette_entries` entries of red, green, blue.
    const uint8_t* palette = nullptr;
    size_t palette_entries = 0;
    // decode_indexed: room for the width x height pixels and for 256 entries of the PLTE,
    // which gives the entries it had in palette_entries.
    uint8_t* pixels_found = nullptr;
    uint8_t* palette_found = nullptr;
    // encode_*: receives the file's bytes, once, into `file`.
    void (*take_file)(void* file, const uint8_t* bytes, size_t size) = nullptr;
    void* file = nullptr;
    PngFailure failure = PngFailure::none;
    char reason[512] = {};  // the failure's text
};

// The plugin's entry: true when the job was done.
using PngPluginEntry = bool (*)(PngPluginCall& call);

}  // namespace retrace::host
