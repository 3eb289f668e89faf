/*
 * Tests gol, which parses the leading options of a null-terminated argv against two tables. The
 * boolean table maps an option to bits set and cleared in a flags word. The argument table maps an
 * option to a result slot that receives a pointer into argv. gol returns the index of the first
 * operand, or on error the complement of the failing argument's index, with a position in *detail.
 * gol_argv and gol_main die with a diagnostic instead, so those tests run them in a forked child
 * and check its exit code and stderr.
 */
#include "lib/gol.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/strerr.h"
#include "support/child.h"

namespace {

// Distinct single bits, so the flags word shows exactly which options applied.
constexpr uint64_t DRY = 1, LOGS = 2, TERSE = 4, BOTH = 8;

// Each entry gives the bits it sets, the bits it clears, its long name and its short letter; '\0'
// means there is no short form. "--without-logs" clears LOGS, so the later of two opposite options
// wins. "-b" sets and clears BOTH yet leaves it set.
gol_bool const rgolb[] = {
    {DRY, 0, "dry-run", 'n'}, {LOGS, 0, "with-logs", 'l'}, {0, LOGS, "without-logs", '\0'},
    {TERSE, 0, "terse", 't'}, {BOTH, BOTH, "both", 'b'},
};
// Each entry gives a long name, the result slot it fills, and a short letter, where '\0' means
// none.
gol_arg const rgola[] = {
    {"timeout", 0, 't'},
    {"name", 1, '\0'},
};

struct gol_case {
  std::vector<char const*> argv;
  int ret;              // gol's result
  uint64_t flags;       // starting from 0
  char const* timeout;  // slot 0, starting null
  char const* name;     // slot 1, starting null
  int detail = 12345;   // untouched on success
};

std::string show(char const* s) {
  return s ? '"' + std::string(s) + '"' : "null";
}

TEST(Gol, TableOfCases) {
  // A short argument option takes the rest of its cluster, so "-tn" sets timeout to "n" and leaves
  // DRY unset. Otherwise it takes the next word even when that word starts with '-', but not "--".
  // At the end of argv it gets no value. A later value replaces an earlier one. "-", "" and the
  // first operand end parsing. On failure, detail is the position of the bad letter in a short
  // cluster, -1 for an unknown long name without '=', or minus the offset of '=' ("--frob=3" gives
  // -6, "--=3" gives 0). Names match exactly, with no prefixes and no case folding.
  gol_case const cases[] = {
      {{"-nt500", "svc"}, 1, DRY, "500", nullptr},
      {{"-tn", "svc"}, 1, 0, "n", nullptr},
      {{"-t"}, 1, 0, nullptr, nullptr},
      {{"-t", "--", "svc"}, 2, 0, nullptr, nullptr},
      {{"-t", "-5", "svc"}, 2, 0, "-5", nullptr},
      {{"-t", "-"}, 2, 0, "-", nullptr},
      {{"--timeout=", "x"}, 1, 0, "", nullptr},
      {{"--timeout=1", "-t2", "--name=a=b"}, 3, 0, "2", "a=b"},
      {{"-"}, 0, 0, nullptr, nullptr},
      {{"--"}, 1, 0, nullptr, nullptr},
      {{"--", "-n"}, 1, 0, nullptr, nullptr},
      {{"", "-n"}, 0, 0, nullptr, nullptr},
      {{"svc", "-n"}, 0, 0, nullptr, nullptr},
      {{}, 0, 0, nullptr, nullptr},
      {{"-n", "--with-logs", "--without-logs", "-l", "x"}, 4, DRY | LOGS, nullptr, nullptr},
      {{"-ll", "--without-logs"}, 2, 0, nullptr, nullptr},
      {{"-b"}, 1, BOTH, nullptr, nullptr},
      // Failures: complement of the offending index; what came before stays applied.
      {{"--timeout", "500"}, ~0, 0, nullptr, nullptr, -1},
      {{"--dry-run=1"}, ~0, 0, nullptr, nullptr, -9},
      {{"-t1", "--frob=3"}, ~1, 0, "1", nullptr, -6},
      {{"--=3"}, ~0, 0, nullptr, nullptr, 0},
      {{"-n", "-lnx"}, ~1, DRY | LOGS, nullptr, nullptr, 3},
      {{"--Dry-run"}, ~0, 0, nullptr, nullptr, -1},
      {{"--dry"}, ~0, 0, nullptr, nullptr, -1},
      {{"-N", "v"}, ~0, 0, nullptr, nullptr, 1},
  };
  for (auto const& c : cases) {
    // gol reads until a null entry, so a copy gets one appended.
    std::vector<char const*> argv = c.argv;
    std::string label;
    for (auto a : argv) label += show(a) + " ";
    SCOPED_TRACE(label);
    argv.push_back(nullptr);
    uint64_t flags = 0;
    char const* results[2] = {nullptr, nullptr};
    // Preset so that successful rows can show detail was left alone.
    int detail = 12345;
    EXPECT_EQ(gol(argv.data(), rgolb, 5, rgola, 2, &flags, results, &detail), c.ret);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(show(results[0]), show(c.timeout));
    EXPECT_EQ(show(results[1]), show(c.name));
    EXPECT_EQ(detail, c.detail);
  }
}

TEST(Gol, ValuesPointIntoArgv) {
  char const* argv[] = {"-tabc", "--name=x", nullptr};
  char const* results[2] = {};
  int detail = 0;
  // Null boolean table and flags pointers with a count of 0 are accepted when no boolean option
  // appears.
  ASSERT_EQ(gol(argv, nullptr, 0, rgola, 2, nullptr, results, &detail), 2);
  // Each value begins right after "-t" or "--name=", in the argument's own storage.
  EXPECT_EQ(results[0], argv[0] + 2);
  EXPECT_EQ(results[1], argv[1] + 7);
}

// With no tables every option fails. The leading "-" is an operand, though, so parsing stops there
// and the option after it is never looked at.
TEST(Gol, EmptyTablesRejectEveryOption) {
  struct {
    char const* arg;
    int detail;
  } const cases[] = {{"-x", 1}, {"--x", -1}, {"--x=1", -3}, {"--=", 0}};
  for (auto const& c : cases) {
    char const* argv[] = {"-", c.arg, nullptr};
    char const* argv2[] = {c.arg, nullptr};
    int detail = 99;
    EXPECT_EQ(gol(argv, nullptr, 0, nullptr, 0, nullptr, nullptr, &detail), 0);
    EXPECT_EQ(gol(argv2, nullptr, 0, nullptr, 0, nullptr, nullptr, &detail), ~0) << c.arg;
    EXPECT_EQ(detail, c.detail) << c.arg;
  }
}

// Runs f in a child as "orvctl"; code 222 means f returned.
orvtest::child_result in_child(std::function<void()> const& f) {
  return orvtest::in_child(f, {.prog = "orvctl"});
}

// gol_argv exits with 100 and an "orvctl: fatal:" line that names the bad short letter or the
// whole offending argument. "--timeout" without '=' is looked up as a boolean and fails as one.
TEST(GolArgv, OptionErrorsDieWithTheirDiagnostic) {
  struct {
    std::vector<char const*> argv;
    char const* err;
  } const cases[] = {
      {{"-nx", "svc"}, "orvctl: fatal: unrecognized short option: x\n"},
      {{"-n", "--frob"}, "orvctl: fatal: unrecognized boolean option: --frob\n"},
      {{"--=3"}, "orvctl: fatal: invalid option: --=3\n"},
      {{"--frob=3"}, "orvctl: fatal: unrecognized option with argument: --frob=3\n"},
      {{"--timeout", "5"}, "orvctl: fatal: unrecognized boolean option: --timeout\n"},
  };
  for (auto const& c : cases) {
    auto argv = c.argv;
    argv.push_back(nullptr);
    auto r = in_child([&] {
      uint64_t flags = 0;
      char const* results[2] = {};
      gol_argv(argv.data(), rgolb, 5, rgola, 2, &flags, results);
    });
    EXPECT_EQ(r.code, 100) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(GolArgv, SuccessReturnsTheIndex) {
  char const* argv[] = {"-n", "--timeout=3", "svc", nullptr};
  uint64_t flags = 0;
  char const* results[2] = {};
  EXPECT_EQ(gol_argv(argv, rgolb, 5, rgola, 2, &flags, results), 2u);
  EXPECT_EQ(flags, DRY);
  EXPECT_STREQ(results[0], "3");
}

// gol_main skips argv[0] and returns an index into the full argv. So "prog -n a" gives 2, and
// "prog --" gives 2, just past the "--".
TEST(GolMain, CountsInTheFullArgv) {
  char const* only[] = {"prog", nullptr};
  char const* opts[] = {"prog", "-n", "a", nullptr};
  char const* dashes[] = {"prog", "--", nullptr};
  uint64_t flags = 0;
  EXPECT_EQ(gol_main(1, only, rgolb, 5, nullptr, 0, &flags, nullptr), 1u);
  EXPECT_EQ(gol_main(3, opts, rgolb, 5, nullptr, 0, &flags, nullptr), 2u);
  EXPECT_EQ(flags, DRY);
  EXPECT_EQ(gol_main(2, dashes, rgolb, 5, nullptr, 0, &flags, nullptr), 2u);
}

// argc must match the number of entries before the null one. 0, 1 and -1 against a two-entry argv
// all exit with 103 before any option is parsed.
TEST(GolMain, InconsistentArgcDies103) {
  char const* argv[] = {"prog", "a", nullptr};
  for (int argc : {0, 1, -1}) {
    auto r = in_child([&] { gol_main(argc, argv, nullptr, 0, nullptr, 0, nullptr, nullptr); });
    EXPECT_EQ(r.code, 103) << argc;
    EXPECT_EQ(r.err, "orvctl: fatal: unable to gol: invalid argc/argv\n");
  }
  auto r = in_child([&] { gol_main(1, argv, rgolb, 5, nullptr, 0, nullptr, nullptr); });
  EXPECT_EQ(r.code, 103);
}

TEST(GolMain, OptionErrorsDie100) {
  char const* argv[] = {"prog", "-q", nullptr};
  auto r = in_child([&] { gol_main(2, argv, rgolb, 5, nullptr, 0, nullptr, nullptr); });
  EXPECT_EQ(r.code, 100);
  EXPECT_EQ(r.err, "orvctl: fatal: unrecognized short option: q\n");
}

}  // namespace
