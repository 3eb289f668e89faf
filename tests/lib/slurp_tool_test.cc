// Reading a program's whole output: what ends up in the string for every
// way the program can end, and for each step that can fail.
#include "lib/slurp_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>

#include "lib/stralloc.h"
#include "support/child.h"

extern char** environ;

namespace {

using orvtest::in_child;

std::string str(stralloc const& sa) {
  return sa.data ? std::string(sa.data, sa.len) : std::string();
}

// A string holding prior, or one with no storage at all when prior is null.
stralloc holding(char const* prior) {
  stralloc sa = stralloc_zero;
  if (prior) {
    EXPECT_TRUE(stralloc_catb(&sa, prior, std::char_traits<char>::length(prior)));
  }
  return sa;
}

int sh(char const* cmd, stralloc* sa, int* wstat, slurp_tool_step* step) {
  char const* const argv[] = {"sh", "-c", cmd, nullptr};
  return slurp_tool(argv, environ, sa, wstat, step);
}

TEST(SlurpTool, OutputIsAppendedUnlessTheProgramWasKilled) {
  struct row {
    char const* cmd;
    char const* prior;  // null: no storage on entry
    int ended;          // the exit code, or minus the signal that killed it
    char const* want;   // the string afterwards; null: no storage
  } const rows[] = {
      {.cmd = "printf 'a\\nb\\n'", .prior = nullptr, .ended = 0, .want = "a\nb\n"},
      {.cmd = "printf 'no newline'", .prior = "x", .ended = 0, .want = "xno newline"},
      {.cmd = ":", .prior = nullptr, .ended = 0, .want = ""},
      // A program that fails has its say: what it wrote stays.
      {.cmd = "printf why; exit 3", .prior = "keep:", .ended = 3, .want = "keep:why"},
      {.cmd = "printf why; exit 200", .prior = nullptr, .ended = 200, .want = "why"},
      // Standard output closed early, the program going on after it.
      {.cmd = "printf early; exec >&-; sleep 0", .prior = nullptr, .ended = 0, .want = "early"},
      // Killed: what it wrote may be cut anywhere, and is dropped.
      {.cmd = "printf partial; kill -9 $$", .prior = "keep", .ended = -SIGKILL, .want = "keep"},
      {.cmd = "printf partial; kill -15 $$", .prior = nullptr, .ended = -SIGTERM, .want = nullptr},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.cmd);
    stralloc sa = holding(r.prior);
    int wstat = -1;
    slurp_tool_step step = SLURP_TOOL_STEPS;
    ASSERT_EQ(sh(r.cmd, &sa, &wstat, &step), 1);
    EXPECT_EQ(WIFSIGNALED(wstat) ? -WTERMSIG(wstat) : WEXITSTATUS(wstat), r.ended);
    EXPECT_EQ(sa.data == nullptr, r.want == nullptr);
    EXPECT_EQ(str(sa), r.want ? r.want : "");
    stralloc_free(&sa);
  }
}

TEST(SlurpTool, OutputLongerThanAPipeComesWhole) {
  stralloc sa = stralloc_zero;
  int wstat;
  slurp_tool_step step;
  ASSERT_EQ(sh("i=0; while [ $i -lt 20000 ]; do echo 0123456789abcdef; i=$((i+1)); done", &sa,
               &wstat, &step),
            1);
  EXPECT_EQ(sa.len, 20000u * 17);
  EXPECT_EQ(std::string(sa.data, 17), "0123456789abcdef\n");
  stralloc_free(&sa);
}

TEST(SlurpTool, AProgramThatCannotBeStartedLeavesTheStringAlone) {
  stralloc sa = holding("keep");
  char const* const argv[] = {"/nonexistent/orv-no-such-tool", nullptr};
  int wstat;
  slurp_tool_step step = SLURP_TOOL_STEPS;
  errno = 0;
  EXPECT_EQ(slurp_tool(argv, environ, &sa, &wstat, &step), 0);
  EXPECT_EQ(step, SLURP_TOOL_SPAWN);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(str(sa), "keep");
  stralloc_free(&sa);
}

// A string that cannot grow (its length one chunk short of wrapping) makes
// the read fail with the program still writing: the pipe is closed so that
// the program ends, it is waited for, and the string is as it was.
TEST(SlurpTool, AFailedReadLeavesNothingBehind) {
  auto r = in_child([] {
    char storage[8] = "abc";
    stralloc sa = {storage, SIZE_MAX - 100, SIZE_MAX};
    int wstat;
    slurp_tool_step step = SLURP_TOOL_STEPS;
    errno = 0;
    int const res = sh("exec yes", &sa, &wstat, &step);
    bool const alone = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    _exit(res == 0 && step == SLURP_TOOL_READ && sa.data == storage && sa.len == SIZE_MAX - 100 &&
                  alone
              ? 0
              : 1);
  });
  EXPECT_EQ(r.code, 0) << r.err;
}

// With SIGCHLD ignored the system reaps the program itself and the wait
// fails: reported as such, the string as it was.
TEST(SlurpTool, AFailedWaitIsReported) {
  auto r = in_child([] {
    signal(SIGCHLD, SIG_IGN);
    stralloc sa = holding("keep");
    int wstat;
    slurp_tool_step step = SLURP_TOOL_STEPS;
    int const res = sh("printf more", &sa, &wstat, &step);
    int const e = errno;
    _exit(res == 0 && step == SLURP_TOOL_WAIT && e == ECHILD && str(sa) == "keep" ? 0 : 1);
  });
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
