#include "host/plugin/plugin_output.h"

namespace retrace::host {

PluginOutput plugin_output(std::ostream& stream) {
    return {&stream,
            [](void* to, const char* bytes, size_t count) {
                static_cast<std::ostream*>(to)->write(bytes, static_cast<std::streamsize>(count));
            },
            [](void* to) { static_cast<std::ostream*>(to)->flush(); }};
}

PluginOutputStream::PluginOutputStream(PluginOutput output)
    : std::ostream(nullptr), passing_(output) {
    rdbuf(&passing_);
}

std::streamsize PluginOutputStream::Passing::xsputn(const char* bytes, std::streamsize count) {
    output_.write(output_.stream, bytes, static_cast<size_t>(count));
    return count;
}

int PluginOutputStream::Passing::sync() {
    output_.flush(output_.stream);
    return 0;
}

PluginOutputStream::Passing::int_type PluginOutputStream::Passing::overflow(int_type byte) {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    const char written = traits_type::to_char_type(byte);
    output_.write(output_.stream, &written, 1);
    return byte;
}

}  // namespace retrace::host
