// A new folder of a test's own under the system's temporary folder, named after what it
// is for and made unique by mkdtemp, so that the same test run from two checkouts, or
// twice at once, never shares one.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace retrace::testing_support {

// `label` names it (a parameterised test's "/" becomes "-"); throws when none can be made.
inline std::filesystem::path scratch_folder(std::string label) {
    std::replace(label.begin(), label.end(), '/', '-');
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("retrace-" + label + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the test: " + pattern);
    return pattern;
}

// The running test's suite and name, for its folder's label.
inline std::string current_test_label() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "-" + test->name();
}

}  // namespace retrace::testing_support
