// Parameterised cases are named after their `name` field, so that a failure names the case.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace retrace::testing_support {

struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& test) const {
        return std::string(test.param.name);
    }
};

}  // namespace retrace::testing_support
