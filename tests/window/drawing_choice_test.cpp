#include "host/window/drawing_choice.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

namespace retrace::host::window {
namespace {

struct ChoiceCase {
    const char* name;
    DrawingFacts facts;
    Drawing expected;
};

class DrawingChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DrawingChoiceTest, Table) {
    EXPECT_EQ(choose_drawing(GetParam().facts), GetParam().expected);
}

constexpr auto kGpu = Drawing::graphics_processor;
constexpr auto kCpu = Drawing::processor;

INSTANTIATE_TEST_SUITE_P(
    Facts, DrawingChoiceTest,
    testing::Values(
        // A desktop with a graphics processor, on X11 or elsewhere.
        ChoiceCase{"x_server_with_dri", {std::nullopt, false, true, true}, kGpu},
        ChoiceCase{"wayland_with_device", {std::nullopt, false, true, std::nullopt}, kGpu},
        // No device to draw with: Xvfb in a container, a virtual machine.
        ChoiceCase{"no_device", {std::nullopt, false, false, std::nullopt}, kCpu},
        // A device, but an X server its clients cannot render through (Xvfb, Xvnc, a
        // remote display).
        ChoiceCase{"x_server_without_dri", {std::nullopt, false, true, false}, kCpu},
        ChoiceCase{"software_gl_asked", {std::nullopt, true, true, true}, kCpu},
        // A renderer the person named is theirs, whatever the machine has.
        ChoiceCase{"named_software", {"software", false, true, true}, kCpu},
        ChoiceCase{"named_software_in_capitals", {"SOFTWARE", false, true, true}, kCpu},
        ChoiceCase{"named_opengl", {"opengl", true, false, false}, kGpu}),
    testing_support::CaseName());

}  // namespace
}  // namespace retrace::host::window
