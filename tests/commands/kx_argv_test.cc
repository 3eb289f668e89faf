// The commands' one diagnostic for an argument vector that could not be
// built, whether its storage was refused or a run-time part did not fit.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "commands/kx.h"
#include "support/child.h"

namespace {

TEST(KxArgv, VectorNotBuiltEndsTheRunWith111AndTheError) {
  for (int const e : {E2BIG, ENOMEM}) {
    auto r = orvtest::in_child(
        [e] {
          errno = e;
          kx_argv(nullptr);
        },
        {.prog = "orvctl"});
    EXPECT_EQ(r.code, 111) << e;
    EXPECT_FALSE(r.returned) << e;
    EXPECT_EQ(r.out, "") << e;
    EXPECT_EQ(r.err,
              std::string("orvctl: fatal: unable to build argument vector: ") + strerror(e) + "\n");
  }
  char const* const v[] = {"tool", nullptr};
  EXPECT_EQ(kx_argv(v), v);
}

}  // namespace
