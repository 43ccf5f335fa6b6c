#include <gtest/gtest.h>

#include "run_helper.h"

namespace arbora::vbscript {
namespace {

using testing::RunScript;

struct Case {
  const char* source;
  const char* output;
};

class Language : public ::testing::TestWithParam<Case> {};

TEST_P(Language, PrintsExpectedOutput) {
  const auto o = RunScript(GetParam().source);
  EXPECT_EQ(o.number, 0) << o.description << " at line " << o.line;
  EXPECT_EQ(o.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Basics, Language,
                         ::testing::Values(Case{"Print 1 + 2", "3"}, Case{"Print \"1\" + 2", "3"},
                                           Case{"Print \"1\" & 2", "12"},
                                           Case{"x = 5 : y = x * 2 : Print y", "10"}));

}  // namespace
}  // namespace arbora::vbscript
