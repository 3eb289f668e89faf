// The name checks of the set group, called directly: each rule on both
// checks, and the count that bounds the service names looked at.
#include <gtest/gtest.h>

#include <iterator>

#include "commands/set.h"

namespace {

TEST(SetNames, CheckedByTheGroupRules) {
  char const* const good[] = {"web", "", "current", "a.b", "-x", "with space", "caf\xc3\xa9"};
  EXPECT_EQ(set_check_service_names(good, 7), 1);
  EXPECT_EQ(set_check_service_names(nullptr, 0), 1);
  char const* const bad[] = {"ok", "a\nb", ".x"};
  EXPECT_EQ(set_check_service_names(bad, 1), 1);
  EXPECT_EQ(set_check_service_names(bad, 2), 0);
  EXPECT_FALSE(set_check_set_name("current"));
  EXPECT_TRUE(set_check_set_name("current2"));
  EXPECT_TRUE(set_check_set_name(""));
  EXPECT_FALSE(set_check_set_name("."));
}

// Every rule, where in the name it may bite, for one name alone and as the
// last of several.
TEST(SetNames, EachRuleOnBothChecks) {
  struct {
    char const* name;
    bool service, set;
  } const rows[] = {
      {.name = "x.", .service = true, .set = true},
      {.name = "..x", .service = false, .set = false},
      {.name = "..", .service = false, .set = false},
      {.name = "/", .service = false, .set = false},
      {.name = "/x", .service = false, .set = false},
      {.name = "a/b", .service = false, .set = false},
      {.name = "x/", .service = false, .set = false},
      {.name = "\n", .service = false, .set = false},
      {.name = "x\n", .service = false, .set = false},
      {.name = "current\n", .service = false, .set = false},
      {.name = "current/", .service = false, .set = false},
      {.name = "Current", .service = true, .set = true},
      {.name = "curren", .service = true, .set = true},
      {.name = "xcurrent", .service = true, .set = true},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.name));
    EXPECT_EQ(set_check_service_names(&r.name, 1), r.service ? 1 : 0);
    char const* const several[] = {"a", "b", r.name};
    EXPECT_EQ(set_check_service_names(several, std::size(several)), r.service ? 1 : 0);
    EXPECT_EQ(set_check_set_name(r.name), r.set);
  }
}

}  // namespace
