// Names each case of a parameterised test after its own `name` member.
// GoogleTest's default names are the case's index, or under CTest a dump of
// its bytes, which holds addresses: they change from build to build, so
// `ctest -R` and a test's history would not find the same case twice.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace zelk_test {

// For INSTANTIATE_TEST_SUITE_P's last argument. Names may hold letters,
// digits and underscores only; GoogleTest refuses others and repeats.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace zelk_test
