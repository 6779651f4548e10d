// Table tests whose cases carry their own names.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace price::testing {

// Names each case of a table by its `name`, in letters, digits and underscores.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace price::testing
