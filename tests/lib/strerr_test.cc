/*
 * Tests the diagnostic writers that prefix lines with the program name in PROG. Most cases run in
 * a child through in_child, so that exits and writes to standard error and output can be captured
 * and checked. A line is built as the name, a kind such as warning, fatal, info or usage, the
 * given pieces with nulls skipped, then a newline. The sys forms insert ": " and the text for
 * errno before the newline and leave errno as it was.
 */
#include "lib/strerr.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "lib/buffer.h"
#include "support/child.h"

namespace {

using orvtest::in_child;

TEST(Strerr, ProgStartsAsNone) {
  // The prog option is null here, so the output shows the name strerr uses when none has been set.
  auto r = in_child([] { strerr_warn({"x"}); }, {.prog = nullptr});
  EXPECT_EQ(r.err, "(none): warning: x\n");
}

TEST(Strerr, NullProgLeavesTheNameOut) {
  auto r = in_child([] {
    // A null PROG drops only the name; the ": warning: " separator stays. Info lines are queued in
    // buffer_2, hence the explicit flush.
    PROG = nullptr;
    strerr_warn({"x"});
    strerr_info(buffer_2, {"y"});
    buffer_flush(buffer_2);
  });
  EXPECT_EQ(r.err, ": warning: x\n: info: y\n");
}

TEST(Strerr, WarnvsysAppendsErrorTextAndKeepsErrno) {
  auto r = in_child([] {
    PROG = "orvctl";
    char const* pieces[] = {PROG, ": fatal: ", "unable to ", "spawn ", "tuvo"};
    errno = ENOENT;
    // The v forms take a ready piece array with a count, so the caller supplies PROG and the kind
    // itself.
    strerr_warnvsys(pieces, 5);
    _exit(errno == ENOENT ? 0 : 1);
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, std::string("orvctl: fatal: unable to spawn tuvo: ") + strerror(ENOENT) + "\n");
}

TEST(Strerr, NullPiecesAreSkipped) {
  auto r = in_child([] {
    char const* pieces[] = {nullptr, "a", nullptr, nullptr, "b", nullptr};
    errno = EBADF;
    strerr_warnv(pieces, 6);
    _exit(errno == EBADF ? 0 : 1);
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "ab\n");
}

TEST(Strerr, EachFormHasItsKindAndExit) {
  struct {
    std::function<void()> f;
    int code;
    std::string err;
  } const cases[] = {
      {[] {
         strerr_warn({"w", nullptr, "x"});
       },
       222, "p: warning: wx\n"},
      {[] {
         // The comma sets errno within the same statement, just before the call that reports it.
         errno = EACCES, strerr_warnsys({"unable to ", "open ", "f"});
       },
       222, std::string("p: warning: unable to open f: ") + strerror(EACCES) + "\n"},
      {[] {
         strerr_fatal({"gone", nullptr, "?"});
       },
       222, "p: fatal: gone?\n"},
      {[] {
         errno = ENOENT, strerr_fatalsys({"unable to ", "spawn ", "t"});
       },
       222, std::string("p: fatal: unable to spawn t: ") + strerror(ENOENT) + "\n"},
      {[] { errno = ENOSPC, strerr_die_write_stdout(); }, 111,
       std::string("p: fatal: unable to write to stdout: ") + strerror(ENOSPC) + "\n"},
      {[] { errno = ENOMEM, strerr_die_alloc("pid list"); }, 111,
       std::string("p: fatal: unable to allocate pid list: ") + strerror(ENOMEM) + "\n"},
      {[] { strerr_die(111, {"gone"}); }, 111, "p: fatal: gone\n"},
      {[] {
         errno = EPERM, strerr_diesys(111, {"unable to ", "kill"});
       },
       111, std::string("p: fatal: unable to kill: ") + strerror(EPERM) + "\n"},
      {[] { strerr_dieusage(100, {"p cmd [ args... ]"}); }, 100, "p: usage: p cmd [ args... ]\n"},
      {[] {
         char const* pieces[] = {PROG, ": fatal: ", "bad"};
         strerr_diev(4, pieces, 3);
       },
       4, "p: fatal: bad\n"},
      {[] {
         char const* pieces[] = {"x"};
         // With only the piece "x", the output shows that dievsys adds no name or kind of its own.
         errno = EIO, strerr_dievsys(111, pieces, 1);
       },
       111, std::string("x: ") + strerror(EIO) + "\n"},
  };
  for (auto const& c : cases) {
    auto r = in_child([&] {
      PROG = "p";
      c.f();
    });
    EXPECT_EQ(r.code, c.code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Strerr, DieLosesQueuedStandardOutput) {
  auto r = in_child([] {
    PROG = "p";
    buffer_puts(buffer_1, "queued");
    // Dying does not flush buffer_1, so "queued" never reaches standard output.
    strerr_die(100, {"stop"});
  });
  EXPECT_EQ(r.code, 100);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "p: fatal: stop\n");
}

// An info line goes to the buffer it is given, unflushed, and says whether
// the buffer took it.
TEST(Strerr, InfoLineGoesToTheGivenBuffer) {
  auto r = in_child([] {
    PROG = "p";
    bool const ok = strerr_info(buffer_1, {"brought ", nullptr, "up", ":"});
    buffer_puts(buffer_1, "web\n");
    buffer_flush(buffer_1);
    _exit(ok ? 0 : 1);
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "p: info: brought up:\nweb\n");
  EXPECT_EQ(r.err, "");
}

// Every write fails with EIO, so nothing ever leaves the ring, and whether a line is accepted
// depends only on its capacity.
ssize_t failing_op(int, iovec const*, unsigned) {
  errno = EIO;
  return -1;
}

// Whichever piece finds the buffer full, the line is refused: strerr_info
// says so exactly when the line does not fit in what the buffer holds.
TEST(Strerr, InfoSaysWhetherTheBufferTookTheWholeLine) {
  for (char const* prog : {"prog", static_cast<char const*>(nullptr)}) {
    std::string const line = std::string(prog ? prog : "") + ": info: a" + "bc" + "\n";
    // A ring of capacity c holds c - 1 bytes. "prog: info: abc\n" is 16 bytes, so it is refused up
    // to capacity 16 and taken from 17. The loop runs past that point to also cover roomier rings.
    for (size_t capacity = 2; capacity <= line.size() + 2; ++capacity) {
      SCOPED_TRACE(std::string(prog ? prog : "(null)") + ", ring of " + std::to_string(capacity));
      std::string storage(capacity, '\0');
      buffer b;
      ASSERT_EQ(buffer_init(&b, failing_op, -1, storage.data(), capacity), 1);
      // This case runs in the test process itself, so PROG is restored before the next iteration.
      char const* const saved = PROG;
      PROG = prog;
      bool const took = strerr_info(&b, {"a", nullptr, "bc"});
      PROG = saved;
      EXPECT_EQ(took, line.size() <= capacity - 1);
      if (took) {
        // An accepted line is in the ring whole, with no partial piece left from a refusal.
        EXPECT_EQ(cbuffer_len(&b.ring), line.size());
      }
    }
  }
}

TEST(Strerr, LongDiagnosticArrivesWhole) {
  // Being static, the string can be used by the capture-less lambda, and its 3000 bytes must
  // arrive unbroken between prefix and newline.
  static std::string const longpiece(3000, 'z');
  auto r = in_child([] {
    PROG = "p";
    strerr_warn({longpiece.c_str(), "!"});
  });
  EXPECT_EQ(r.err, "p: warning: " + longpiece + "!\n");
}

}  // namespace
