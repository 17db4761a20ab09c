// The program's output streams as a plugin writes to them: everything written, in order
// and at once, text, numbers and single characters alike, and every flush passed on.
#include "host/plugin/plugin_output.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace retrace::host {
namespace {

// A stream of the program's that counts its flushes.
class CountedFlushes final : public std::stringbuf {
public:
    int flushes = 0;

protected:
    int sync() override {
        ++flushes;
        return 0;
    }
};

TEST(PluginOutput, WhatThePluginWritesReachesTheProgramsStreamAtOnceAndItsFlushesToo) {
    CountedFlushes buffer;
    std::ostream program(&buffer);
    PluginOutputStream plugin(plugin_output(program));
    plugin << "retrace: " << 42 << ' ' << std::setw(5) << 1.5 << '%';
    EXPECT_EQ(buffer.str(), "retrace: 42   1.5%");
    EXPECT_EQ(buffer.flushes, 0);
    plugin << "\r" << std::string(3, '=') << std::endl;
    EXPECT_EQ(buffer.str(), "retrace: 42   1.5%\r===\n");
    EXPECT_EQ(buffer.flushes, 1);
    plugin << std::flush;
    EXPECT_EQ(buffer.flushes, 2);
    EXPECT_TRUE(plugin.good());
}

}  // namespace
}  // namespace retrace::host
