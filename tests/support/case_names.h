// Readable names for parameterised test cases. GoogleTest prints a case's
// parameter with PrintTo (a hex dump when there is none) and names the case
// by a generator (a number when there is none): each case type here gets a
// PrintTo that says what the case is, and CaseName makes that its name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// The printed parameter as a test name: letters and digits kept, every run of
// anything else one '_', none at either end.
inline std::string CaseNameOf(const std::string& printed) {
  std::string name;
  for (const char c : printed) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return CaseNameOf(::testing::PrintToString(info.param));
  }
};
