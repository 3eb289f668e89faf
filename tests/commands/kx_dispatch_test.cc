// The group dispatch called directly: a handler that returns, against the
// rule that each ends the process, still ends it, with 101.
#include <gtest/gtest.h>

#include "commands/dispatch.h"
#include "support/child.h"

namespace {

void returns(char const* const*) {}

TEST(KxDispatch, HandlerThatReturnsEndsTheRunWith101) {
  static constexpr command table[] = {{"word", &returns}};
  auto r = orvtest::in_child(
      [] {
        char const* const argv[] = {"word", "operand", nullptr};
        kx_dispatch(argv, table, "group word");
      },
      {.prog = "orvctl"});
  EXPECT_EQ(r.code, 101);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

}  // namespace
