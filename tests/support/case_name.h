// Names parameterised test cases after the `name` field of their row.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

struct ByName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

}  // namespace testing_support
