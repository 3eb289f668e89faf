// Growable strings and the allocation under them.
#include "lib/stralloc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/alloc.h"

namespace {

// Copies exactly len bytes from data. Unlike a null-checking helper, it is only called on strings
// that have storage.
std::string str(stralloc const& sa) {
  return std::string(sa.data, sa.len);
}

// An empty append still gets storage: a growth of 0 gives 0 + 0/8 + 8 = 8 bytes. stralloc_free
// then zeroes data, len and cap, so the struct is a fresh string again.
TEST(Stralloc, CatOfNothingOntoZeroAllocatesEightBytes) {
  stralloc sa = stralloc_zero;
  ASSERT_EQ(stralloc_catb(&sa, "", 0), 1);
  EXPECT_NE(sa.data, nullptr);
  EXPECT_EQ(sa.len, 0u);
  EXPECT_EQ(sa.cap, 8u);
  stralloc_free(&sa);
  EXPECT_EQ(sa.data, nullptr);
  EXPECT_EQ(sa.len, 0u);
  EXPECT_EQ(sa.cap, 0u);
}

// Each row follows cap = n + n/8 + 8, for example 100 + 12 + 8 = 120 and 4096 + 512 + 8 = 4616. A
// request that the current capacity already covers keeps that capacity.
TEST(Stralloc, GrowthIsNeededPlusAnEighthPlusEight) {
  struct row {
    size_t have_cap;  // 0: fresh string
    size_t n;
    size_t want_cap;
  } rows[] = {
      {0, 0, 8},        {0, 1, 9},       {0, 100, 120},
      {0, 4096, 4616},  {120, 100, 120},  // already big enough: unchanged
      {120, 121, 144},                    // 121 + 8 + 15
      {4616, 50, 4616},                   // never shrinks
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(std::to_string(r.have_cap) + "/" + std::to_string(r.n));
    stralloc sa = stralloc_zero;
    // The starting capacity is forced by resizing the first block to have_cap and setting cap by
    // hand. The row then starts from that exact capacity rather than one the growth rule would
    // choose.
    if (r.have_cap) {
      ASSERT_TRUE(stralloc_readyplus(&sa, 1));
      sa.data = static_cast<char*>(realloc(sa.data, r.have_cap));
      sa.cap = r.have_cap;
    }
    // With len 0, readyplus of n asks for n bytes in total, so want_cap follows from n alone.
    ASSERT_EQ(stralloc_readyplus(&sa, r.n), 1);  // len is 0: n in all
    EXPECT_EQ(sa.cap, r.want_cap);
    EXPECT_EQ(sa.len, 0u);
    stralloc_free(&sa);
  }
}

TEST(Stralloc, ReadyPlusCountsFromTheLength) {
  stralloc sa = stralloc_zero;
  // Ten bytes onto a fresh string give 10 + 10/8 + 8 = 19. Readyplus of 90 then counts from len
  // 10, so it asks for 100, which gives 120 with the contents kept.
  ASSERT_TRUE(stralloc_catb(&sa, "0123456789", 10));  // cap 10 + 8 + 1 = 19
  EXPECT_EQ(sa.cap, 19u);
  ASSERT_TRUE(stralloc_readyplus(&sa, 90));  // 100 in all
  EXPECT_EQ(sa.cap, 120u);
  EXPECT_EQ(str(sa), "0123456789");
  stralloc_free(&sa);
}

TEST(Stralloc, BadSizesFailAndLeaveTheStringUnchanged) {
  stralloc sa = stralloc_zero;
  ASSERT_TRUE(stralloc_catb(&sa, "abc", 3));
  stralloc const before = sa;
  // n is the size asked for. As the row comments describe, base is added to it, a multiplies it
  // and b divides. plus picks readyplus, which adds len (3 here) to n first.
  struct row {
    size_t n, base, a, b;
    bool plus;
    int want_errno;
  } rows[] = {
      {10, 8, 1, 0, false, EINVAL},            // divisor 0
      {SIZE_MAX - 4, 8, 1, 8, false, ERANGE},  // n + base wraps
      {SIZE_MAX / 2, 8, 4, 8, false, ERANGE},  // n * a wraps
      {SIZE_MAX - 8, 8, 1, 8, false, ERANGE},  // n + base fits, the growth on top wraps
      {SIZE_MAX - 1, 8, 1, 8, true, ERANGE},   // len + n wraps
  };
  for (auto const& r : rows) {
    // errno is cleared so that a value left over from an earlier row cannot make this row pass.
    errno = 0;
    int ok = r.plus ? stralloc_readyplus_tuned(&sa, r.n, r.base, r.a, r.b)
                    : stralloc_ready_tuned(&sa, r.n, r.base, r.a, r.b);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(errno, r.want_errno);
    EXPECT_EQ(sa.data, before.data);
    EXPECT_EQ(sa.len, before.len);
    EXPECT_EQ(sa.cap, before.cap);
  }
  stralloc_free(&sa);
}

TEST(Stralloc, RefusedGrowthLeavesTheStringUsable) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer aborts on impossible allocations";
#else
  stralloc sa = stralloc_zero;
  ASSERT_TRUE(stralloc_catb(&sa, "abc", 3));
  char* data = sa.data;
  // SIZE_MAX / 2 plus its eighth, 8 and len 3 does not wrap, so the request reaches the allocator
  // and fails with ENOMEM rather than ERANGE. The old block must survive and stay appendable.
  EXPECT_EQ(stralloc_readyplus(&sa, SIZE_MAX / 2), 0);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(sa.data, data);
  EXPECT_EQ(str(sa), "abc");
  ASSERT_TRUE(stralloc_catb(&sa, "d", 1));
  EXPECT_EQ(str(sa), "abcd");
  stralloc_free(&sa);
  // A fresh string that cannot be had stays empty.
  EXPECT_EQ(stralloc_readyplus(&sa, SIZE_MAX / 2), 0);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(sa.data, nullptr);
  EXPECT_EQ(sa.cap, 0u);
#endif
}

// An append whose length cannot be added to the string's fails before a
// byte of it is read.
TEST(Stralloc, AppendPastTheSizeLimitFailsUnchanged) {
  stralloc sa = stralloc_zero;
  ASSERT_TRUE(stralloc_catb(&sa, "abc", 3));
  stralloc const before = sa;
  errno = 0;
  // The source holds only two bytes, but 3 + SIZE_MAX - 1 wraps, so the size check must come
  // before any copy.
  EXPECT_EQ(stralloc_catb(&sa, "x", SIZE_MAX - 1), 0);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(sa.data, before.data);
  EXPECT_EQ(sa.cap, before.cap);
  EXPECT_EQ(str(sa), "abc");
  stralloc_free(&sa);
}

TEST(Stralloc, AppendsAccumulateAcrossGrowth) {
  stralloc sa = stralloc_zero;
  std::string want;
  for (int i = 0; i < 1000; ++i) {
    std::string piece = std::to_string(i) + ",";
    ASSERT_TRUE(stralloc_catb(&sa, piece.data(), piece.size()));
    want += piece;
    // The invariant len <= cap is checked after every append, across many growths.
    ASSERT_LE(sa.len, sa.cap);
  }
  EXPECT_EQ(str(sa), want);
  ASSERT_TRUE(stralloc_catb(&sa, "end", 3));
  EXPECT_EQ(str(sa), want + "end");
  stralloc_free(&sa);
}

TEST(Stralloc, AppendingItsOwnBytesSurvivesTheBlockMoving) {
  stralloc sa = stralloc_zero;
  ASSERT_TRUE(stralloc_catb(&sa, "abcdefgh", 8));
  // Each round appends the string's own bytes onto itself, so its storage may move during the
  // append. The source still has to come out intact. Twelve doublings of 8 bytes give 8 << 12 =
  // 32768 bytes.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(stralloc_catb(&sa, sa.data, sa.len));
  EXPECT_EQ(sa.len, 8u << 12);
  for (size_t i = 0; i < sa.len; ++i) ASSERT_EQ(sa.data[i], "abcdefgh"[i % 8]) << i;
  // A slice from inside the string, offset 2 of "abcdefgh", must arrive as "cde".
  ASSERT_TRUE(stralloc_catb(&sa, sa.data + 2, 3));
  EXPECT_EQ(std::string(sa.data + sa.len - 3, 3), "cde");
  stralloc_free(&sa);
}

TEST(Alloc, ZeroBytesGiveARealBlock) {
  // Even a zero-byte request gives a block with at least one writable byte.
  void* p = alloc(0);
  ASSERT_NE(p, nullptr);
  *static_cast<char*>(p) = 'x';
  alloc_free(p);
}

TEST(Alloc, ReallocResizesAndZeroReplacesTheBlock) {
  char* p = static_cast<char*>(alloc(4));
  memcpy(p, "abcd", 4);
  // alloc_realloc returns 1 on success and updates p through the pointer. Size 0 still yields a
  // usable, non-null block, and a null p is allocated from nothing.
  ASSERT_EQ(alloc_realloc(&p, 1000), 1);
  EXPECT_EQ(std::string(p, 4), "abcd");
  ASSERT_EQ(alloc_realloc(&p, 0), 1);
  ASSERT_NE(p, nullptr);
  p[0] = 'y';
  alloc_free(p);
  char* q = nullptr;
  ASSERT_EQ(alloc_realloc(&q, 5), 1);  // from nothing
  alloc_free(q);
}

}  // namespace
