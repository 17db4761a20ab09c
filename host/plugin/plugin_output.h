// The program's output streams as its plugins write to them. The program carries its own
// copy of the C++ runtime (linked in, for a quicker start) and each plugin uses the
// shared one, so no stream of one copy may be worked by the other's code: the program
// hands over each stream with a function of its own that writes bytes to it, and the
// plugin writes through a stream of its own that calls that function.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>

namespace retrace::host {

struct PluginOutput {
    void* stream = nullptr;  // the program's std::ostream
    void (*write)(void* stream, const char* bytes, size_t count) = nullptr;
    void (*flush)(void* stream) = nullptr;
};

// The program's side: `stream` as a plugin may write to it.
PluginOutput plugin_output(std::ostream& stream);

// The plugin's side: a stream that passes on every write at once, unbuffered, so that
// what goes to standard error is seen as soon as it is written, and a flush (std::endl,
// std::flush) on to the program's stream, which may buffer.
class PluginOutputStream final : public std::ostream {
public:
    explicit PluginOutputStream(PluginOutput output);

private:
    class Passing final : public std::streambuf {
    public:
        explicit Passing(PluginOutput output) : output_(output) {}

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int_type overflow(int_type byte) override;
        int sync() override;

    private:
        PluginOutput output_;
    };
    Passing passing_;
};

}  // namespace retrace::host
