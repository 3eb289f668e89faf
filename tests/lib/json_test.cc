/*
 * Tests a streaming JSON writer built on lib/buffer, whose output operation here appends iovecs to
 * a global string or fails with a chosen errno. The tests cover string escaping with a byte-array
 * form for input that is not UTF-8, scalars, commas and colons in nested containers, and calls
 * refused because they would make invalid text (return 0, EINVAL, nothing written). They also
 * check write failures that stick to the writer. json_finish accepts one complete top-level value
 * and ends it with a newline.
 */
#include "lib/json.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/buffer.h"

namespace {

// Everything the buffer has flushed so far. A nonzero fail_errno makes every flush fail with that
// errno.
std::string written;
int fail_errno = 0;

// The iovecs are appended in order and the total is reported, so the buffer never sees a short
// write from this operation.
ssize_t string_op(int, iovec const* v, unsigned n) {
  if (fail_errno) {
    errno = fail_errno;
    return -1;
  }
  size_t total = 0;
  for (unsigned k = 0; k < n; k++) {
    written.append(static_cast<char*>(v[k].iov_base), v[k].iov_len);
    total += v[k].iov_len;
  }
  return static_cast<ssize_t>(total);
}

// A small ring, so that long values pass through many flushes.
struct writer {
  char storage[16];
  buffer b;
  json j;
  writer() {
    // The globals are shared by every writer, so a failure setting left by an earlier test would
    // otherwise leak in.
    written.clear();
    fail_errno = 0;
    buffer_init(&b, string_op, 1, storage, sizeof storage);
    json_init(&j, &b);
  }
  // The text without the newline that ends it.
  std::string finish() {
    // finish succeeds only on a complete value, and its newline is stripped so rows can compare
    // the bare text.
    EXPECT_EQ(json_finish(&j), 1);
    EXPECT_EQ(written.back(), '\n');
    return written.substr(0, written.size() - 1);
  }
};

std::string str(std::string const& s) {
  writer w;
  EXPECT_EQ(json_bytes(&w.j, s.data(), s.size()), 1);
  return w.finish();
}

TEST(JsonWriter, StringsAreEscapedOrWrittenAsBytes) {
  struct row {
    std::string in;
    std::string out;
  } const rows[] = {
      {"", R"("")"},
      {"web", R"("web")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf", "\"\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf\""},
      {"\xf0\x90\x80\x80", "\"\xf0\x90\x80\x80\""},  // U+10000, the first four-byte form
      // Not UTF-8: stray continuation, overlong, surrogate, past U+10FFFF,
      // cut short, bytes that never occur.
      {"a\x80", "[97,128]"},
      {"\xc0\xaf", "[192,175]"},
      {"\xe0\x80\xaf", "[224,128,175]"},
      {"\xf0\x8f\xbf\xbf", "[240,143,191,191]"},  // U+FFFF in four bytes
      {"\xed\xa0\x80", "[237,160,128]"},
      {"\xf4\x90\x80\x80", "[244,144,128,128]"},
      {"\xe2\x82", "[226,130]"},
      // A third or fourth byte that is no continuation byte.
      {"\xe2\x82\x41", "[226,130,65]"},
      {"\xe2\x82\xc0", "[226,130,192]"},
      {"\xf0\x9f\x98\x7f", "[240,159,152,127]"},
      {"\xf0\x9f\x98\xc0", "[240,159,152,192]"},
      {"\xf5\xfe\xff", "[245,254,255]"},
      {"\xc3\xa9\x22\xff", "[195,169,34,255]"},
  };
  for (auto const& c : rows) EXPECT_EQ(str(c.in), c.out) << c.out;
  // Far larger than the 16-byte ring, so the string crosses many flushes.
  std::string const big(1000, 'x');
  EXPECT_EQ(str(big), "\"" + big + "\"");
}

TEST(JsonWriter, NumbersBooleansAndNull) {
  struct row {
    std::function<int(json*)> call;
    char const* out;
  } const rows[] = {
      {[](json* j) { return json_uint(j, 0); }, "0"},
      {[](json* j) { return json_uint(j, UINT64_MAX); }, "18446744073709551615"},
      {[](json* j) { return json_bool(j, true); }, "true"},
      {[](json* j) { return json_bool(j, false); }, "false"},
      {[](json* j) { return json_null(j); }, "null"},
  };
  for (auto const& c : rows) {
    writer w;
    EXPECT_EQ(c.call(&w.j), 1);
    EXPECT_EQ(w.finish(), c.out);
  }
}

// A comma goes between siblings and a colon after each key. Empty containers come out as [] and
// {}. A byte array inside an array is separated like any other value.
TEST(JsonWriter, CommasAndColonsInNestedContainers) {
  writer w;
  json* j = &w.j;
  EXPECT_EQ(json_array_open(j), 1);
  EXPECT_EQ(json_object_open(j), 1);
  EXPECT_EQ(json_keys(j, "name"), 1);
  EXPECT_EQ(json_str(j, "web"), 1);
  EXPECT_EQ(json_keys(j, "up"), 1);
  EXPECT_EQ(json_bool(j, true), 1);
  EXPECT_EQ(json_keys(j, "list"), 1);
  EXPECT_EQ(json_array_open(j), 1);
  EXPECT_EQ(json_array_close(j), 1);
  EXPECT_EQ(json_keys(j, "o"), 1);
  EXPECT_EQ(json_object_open(j), 1);
  EXPECT_EQ(json_object_close(j), 1);
  EXPECT_EQ(json_object_close(j), 1);
  EXPECT_EQ(json_uint(j, 1), 1);
  EXPECT_EQ(json_array_open(j), 1);
  EXPECT_EQ(json_null(j), 1);
  EXPECT_EQ(json_bytes(j, "\xff", 1), 1);
  EXPECT_EQ(json_array_close(j), 1);
  EXPECT_EQ(json_array_close(j), 1);
  EXPECT_EQ(w.finish(), R"([{"name":"web","up":true,"list":[],"o":{}},1,[null,[255]]])");
}

// Each row puts the writer into a state, then makes one call that would break the grammar. The
// rules: keys only directly inside an object, exactly one value per key, keys must be UTF-8 (no
// byte-array form), a close must match its open, only one top-level value, and depth is at most
// JSON_MAXDEPTH.
TEST(JsonWriter, CallsThatWouldBreakTheTextAreRefused) {
  struct row {
    char const* name;
    std::function<void(json*)> before;
    std::function<int(json*)> call;
  } const rows[] = {
      {"KeyAtTopLevel", [](json*) {}, [](json* j) { return json_keys(j, "k"); }},
      {"KeyInArray", [](json* j) { json_array_open(j); },
       [](json* j) { return json_keys(j, "k"); }},
      {"ValueWithoutKey", [](json* j) { json_object_open(j); },
       [](json* j) { return json_uint(j, 1); }},
      {"KeyAfterKey",
       [](json* j) {
         json_object_open(j);
         json_keys(j, "a");
       },
       [](json* j) { return json_keys(j, "b"); }},
      {"CloseWithValueDue",
       [](json* j) {
         json_object_open(j);
         json_keys(j, "a");
       },
       [](json* j) { return json_object_close(j); }},
      {"KeyNotUtf8", [](json* j) { json_object_open(j); },
       [](json* j) { return json_key(j, "\xff", 1); }},
      {"WrongClose", [](json* j) { json_array_open(j); },
       [](json* j) { return json_object_close(j); }},
      {"CloseAtTopLevel", [](json*) {}, [](json* j) { return json_array_close(j); }},
      {"SecondTopLevelValue", [](json* j) { json_null(j); }, [](json* j) { return json_null(j); }},
      {"TooDeep",
       [](json* j) {
         for (unsigned i = 0; i < JSON_MAXDEPTH; i++) json_array_open(j);
       },
       [](json* j) { return json_array_open(j); }},
  };
  for (auto const& c : rows) {
    writer w;
    c.before(&w.j);
    // Flushed so that "before" holds everything written so far. The flush after the call pushes
    // out anything the refused call might have buffered.
    buffer_flush(&w.b);
    std::string const before = written;
    errno = 0;
    EXPECT_EQ(c.call(&w.j), 0) << c.name;
    EXPECT_EQ(errno, EINVAL) << c.name;
    buffer_flush(&w.b);
    EXPECT_EQ(written, before) << c.name << ": nothing written";
  }
}

// Finishing is refused both before any value and inside an open container.
TEST(JsonWriter, IncompleteTextDoesNotFinish) {
  writer w;
  EXPECT_EQ(json_finish(&w.j), 0);
  EXPECT_EQ(errno, EINVAL);
  json_array_open(&w.j);
  EXPECT_EQ(json_finish(&w.j), 0);
  EXPECT_EQ(errno, EINVAL);
  json_array_close(&w.j);
  EXPECT_EQ(w.finish(), "[]");
}

// Every call that writes, with the text it adds: strings with escapes,
// a byte array, every kind of scalar, nested containers, and the newline.
std::vector<std::function<int(json*)>> const kEveryWrite = {
    [](json* j) { return json_array_open(j); },
    [](json* j) { return json_object_open(j); },
    [](json* j) { return json_keys(j, "n\"ame"); },
    [](json* j) {
      // Split literal: "\x01c" would read as one hex escape that swallows the 'c'.
      return json_str(j,
                      "a\tb\x01"
                      "c");
    },
    [](json* j) { return json_keys(j, "up"); },
    [](json* j) { return json_bool(j, true); },
    [](json* j) { return json_object_close(j); },
    [](json* j) { return json_bytes(j, "\xff\x01", 2); },
    [](json* j) { return json_uint(j, 42); },
    [](json* j) { return json_null(j); },
    [](json* j) { return json_bool(j, false); },
    [](json* j) { return json_object_open(j); },
    [](json* j) { return json_keys(j, "x"); },
    [](json* j) { return json_array_open(j); },
    [](json* j) { return json_array_close(j); },
    [](json* j) { return json_object_close(j); },
    [](json* j) { return json_array_close(j); },
    [](json* j) { return json_finish(j); },
};

// A stream that takes `room` bytes in all, then fails every write with
// fail_errno; the writer's ring holds one byte, so that each piece the
// writer puts meets the stream at once.
std::string taken;
// The total number of bytes the stream accepts before it fails.
size_t room;

// Takes up to the remaining room and stops at the first iovec it cuts short. It returns -1 with
// fail_errno only when it took nothing, so a partial take shows as a short count.
ssize_t limited_op(int, iovec const* v, unsigned n) {
  size_t total = 0;
  for (unsigned k = 0; k < n; k++) {
    size_t const m = std::min(v[k].iov_len, room - taken.size());
    taken.append(static_cast<char*>(v[k].iov_base), m);
    total += m;
    if (m < v[k].iov_len) break;
  }
  if (!total) {
    errno = fail_errno;
    return -1;
  }
  return static_cast<ssize_t>(total);
}

// Whichever byte the stream stops at, the call that meets the failure
// reports it, every later call fails with it, and what was written is the
// start of the text.
TEST(JsonWriter, AFailureAtAnyByteFailsThatCallAndEveryCallAfter) {
  // The full text is produced once through the ordinary writer, as the reference for every cut.
  writer whole;
  for (auto const& call : kEveryWrite) ASSERT_EQ(call(&whole.j), 1);
  std::string const text = written;
  ASSERT_EQ(text,
            "[{\"n\\\"ame\":\"a\\tb\\u0001c\",\"up\":true},[255,1],42,null,false,"
            "{\"x\":[]}]\n");
  for (int const e : {ENOSPC, 0}) {
    // A stream that fails without saying why still fails the writer for good.
    int const want = e ? e : EIO;
    // room stops short of the full length, so every byte position is tried and some call must
    // fail.
    for (room = 0; room < text.size(); ++room) {
      SCOPED_TRACE(std::to_string(room) + " bytes, errno " + std::to_string(e));
      taken.clear();
      fail_errno = e;
      char storage[2];
      buffer b;
      ASSERT_EQ(buffer_init(&b, limited_op, 1, storage, sizeof storage), 1);
      json j;
      json_init(&j, &b);
      // Equal to the call count while no call has failed; otherwise the index of the first call
      // that returned 0.
      size_t failed = kEveryWrite.size();
      for (size_t k = 0; k < kEveryWrite.size(); ++k) {
        errno = 0;
        int const r = kEveryWrite[k](&j);
        if (failed == kEveryWrite.size() && !r) failed = k;
        if (k >= failed) {
          EXPECT_EQ(r, 0) << "call " << k;
          EXPECT_EQ(errno, want) << "call " << k;
        } else {
          EXPECT_EQ(r, 1) << "call " << k;
        }
      }
      EXPECT_LT(failed, kEveryWrite.size()) << "no call failed";
      // The stream must hold exactly the first room bytes of the text, with nothing skipped or
      // reordered around the failure.
      EXPECT_EQ(taken, text.substr(0, room));
    }
  }
  // Restored because string_op reads the same variable.
  fail_errno = 0;
}

// "[" fits in the ring, so it succeeds. The 100-byte string forces a flush that fails, and later
// calls keep failing with ENOSPC even after the stream works again.
TEST(JsonWriter, AWriteFailureSticks) {
  writer w;
  fail_errno = ENOSPC;
  std::string const big(100, 'x');
  EXPECT_EQ(json_array_open(&w.j), 1);  // still fits in the ring
  EXPECT_EQ(json_str(&w.j, big.c_str()), 0);
  EXPECT_EQ(errno, ENOSPC);
  fail_errno = 0;
  errno = 0;
  EXPECT_EQ(json_array_close(&w.j), 0);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(json_finish(&w.j), 0);
  EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
