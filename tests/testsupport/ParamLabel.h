// The name of a parameterised test case: the `label` member of its parameter, so a failing
// row is reported by its label. Pass `testsupport::ByLabel()` as the last argument of
// INSTANTIATE_TEST_SUITE_P.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct ByLabel {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& testCase) const
    {
        return std::string(testCase.param.label);
    }
};

}  // namespace testsupport
