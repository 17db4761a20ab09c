// The program's output streams as a plugin writes to them: everything written, in order
// and at once, text, numbers and single characters alike.
#include "host/plugin_output.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace host {
namespace {

TEST(PluginOutput, WhatThePluginWritesReachesTheProgramsStreamAtOnce) {
    std::ostringstream program;
    PluginOutputStream plugin(plugin_output(program));
    plugin << "retrace: " << 42 << ' ' << std::setw(5) << 1.5 << '%';
    EXPECT_EQ(program.str(), "retrace: 42   1.5%");
    plugin << "\r" << std::string(3, '=') << std::endl;
    EXPECT_EQ(program.str(), "retrace: 42   1.5%\r===\n");
    EXPECT_TRUE(plugin.good());
}

}  // namespace
}  // namespace host
