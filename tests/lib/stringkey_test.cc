/*
 * Checks stringkey_bcmp and stringkey_bcasecmp as bsearch comparators over rows that begin with a
 * name: exact hits, misses for a longer or an empty key, and a hit that ignores case.
 */
#include "lib/stringkey.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(Stringkey, SearchesSortedTables) {
  struct row {
    char const* name;
    int v;
  };
  // Sorted by byte value, so capitals come first; bsearch needs this order for stringkey_bcmp.
  row const table[] = {{"Live", 1}, {"help", 2}, {"live", 3}, {"set", 4}};
  auto find = [&](char const* k, auto cmp) {
    auto const* r = static_cast<row const*>(bsearch(k, table, 4, sizeof(row), cmp));
    return r ? r->v : 0;
  };
  EXPECT_EQ(find("live", stringkey_bcmp), 3);
  EXPECT_EQ(find("Live", stringkey_bcmp), 1);
  EXPECT_EQ(find("set", stringkey_bcmp), 4);
  EXPECT_EQ(find("lives", stringkey_bcmp), 0);
  EXPECT_EQ(find("", stringkey_bcmp), 0);
  // Ordered ignoring case.
  row const folded[] = {{"ABRT", 6}, {"hup", 1}, {"KILL", 9}};
  auto const* r =
      static_cast<row const*>(bsearch("Kill", folded, 3, sizeof(row), stringkey_bcasecmp));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->v, 9);
  EXPECT_EQ(bsearch("KIL", folded, 3, sizeof(row), stringkey_bcasecmp), nullptr);
}

}  // namespace
