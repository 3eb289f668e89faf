// The two helper programs, run as built: exact bytes out, the diagnostic line,
// the exit code; the kill helper against real processes.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run.h"
#include "support/sleepers.h"

#if defined(__SANITIZE_ADDRESS__)
// Defined for AddressSanitizer builds: GCC announces them through __SANITIZE_ADDRESS__, Clang
// through __has_feature. Only RefusedPidStorageIsFatal reads this macro.
#define ORV_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested #if is needed because __has_feature can only be called inside an #if once
// defined(__has_feature) holds.
#define ORV_TEST_SANITIZED 1
#endif
#endif

namespace {

using orvtest::out_mode;
using orvtest::result;
using strings = std::vector<std::string>;

// Only the prefix is shared, because each echo diagnostic names the offending option after it.
std::string const echo_usage_prefix = "orvctl-helper-echo: fatal: ";
// Every malformed signal argument, and a run with no arguments, produce this one line with exit
// 100.
std::string const kill_usage = "orvctl-helper-kill: usage: orvctl-helper-kill signal pid...\n";
// Printed, with exit 100, for any pid that is not an optionally signed decimal within
// -2147483648..2147483647.
std::string const kill_bad_pid = "orvctl-helper-kill: fatal: pids must be numerical\n";

// Runs a built helper by name with an empty environment list. stdout defaults to a pipe so the
// output is captured, and other modes are used to make writes fail.
result run_helper(char const* name, strings const& args, out_mode mode = out_mode::pipe) {
  strings argv = {orvtest::bin_path(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  orvtest::run_opts opts;
  opts.stdout_mode = mode;
  return orvtest::run(argv, {}, opts);
}

// The mode argument lets write-failure tests give the echo helper a closed or full stdout.
result echo(strings const& args, out_mode mode = out_mode::pipe) {
  return run_helper("orvctl-helper-echo", args, mode);
}

// The kill helper is always run with its stdout on a pipe, because its tests expect no output
// there.
result killh(strings const& args) {
  return run_helper("orvctl-helper-kill", args);
}

// ---- echo ----

struct echo_case {
  // Every field but name has a default: empty stdout, empty stderr and exit 0, so success rows
  // give only name, args and out.
  char const* name;
  strings args = {};
  std::string out = {};
  std::string err = {};
  int code = 0;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(echo_case const& c, std::ostream* os) {
  *os << c.name;
}

class EchoHelper : public testing::TestWithParam<echo_case> {};

// All three results are compared exactly, so a stray trailing byte in the output fails the case.
TEST_P(EchoHelper, PrintsExactBytes) {
  auto const& c = GetParam();
  result r = echo(c.args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.code, c.code);
}

// At 700 bytes the word is larger than the helper's ring, so OutputLargerThanRing checks that two
// such words and the separator come out whole and in order.
std::string const long_word(700, 'w');
std::string const ring_word(511, 'r');  // what the echo helper's ring holds

// The rows fix parsing. -s takes the next argument whatever it is, even "-n", and only its first
// byte is used. An empty separator gives a NUL byte; for example, "--separator= a b c" gives
// a\0b\0c\n, six bytes. Options end at the first word or at "--", and a lone "-" is a word. Long
// options take a value only with "=", and --chomp takes none.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoHelper,
    testing::Values(
        echo_case{.name = "WordsJoinedBySpace", .args = {"a", "b", "c"}, .out = "a b c\n"},
        echo_case{.name = "ChompDropsNewline", .args = {"-n", "a", "b", "c"}, .out = "a b c"},
        echo_case{.name = "ChompLongName", .args = {"--chomp", "a"}, .out = "a"},
        echo_case{.name = "CommaSeparator", .args = {"-s", ",", "a", "b"}, .out = "a,b\n"},
        echo_case{.name = "GluedSeparator", .args = {"-s,", "a", "b"}, .out = "a,b\n"},
        echo_case{
            .name = "OnlyFirstSeparatorByte", .args = {"--separator=:;", "a", "b"}, .out = "a:b\n"},
        echo_case{.name = "EmptySeparatorIsNul",
                  .args = {"--separator=", "a", "b", "c"},
                  .out = std::string("a\0b\0c\n", 6)},
        echo_case{.name = "SeparatorTakesNextArgWhatever",
                  .args = {"-s", "-n", "a", "b"},
                  .out = "a-b\n"},
        echo_case{
            .name = "SeparatorAfterChompInCluster", .args = {"-ns", "+", "a", "b"}, .out = "a+b"},
        echo_case{.name = "DashWordAfterDoubleDash", .args = {"-n", "--", "-x"}, .out = "-x"},
        echo_case{.name = "NoWords", .args = {}, .out = "\n"},
        echo_case{.name = "NoWordsChomp", .args = {"-n"}, .out = ""},
        echo_case{.name = "LoneDashIsAWord", .args = {"-", "a"}, .out = "- a\n"},
        echo_case{
            .name = "NoOptionAfterFirstWord", .args = {"a", "-n", "\\t"}, .out = "a -n \\t\n"},
        echo_case{.name = "EmptyWords", .args = {"", "", ""}, .out = "  \n"},
        echo_case{.name = "OutputLargerThanRing",
                  .args = {"-s", "|", long_word, long_word},
                  .out = long_word + "|" + long_word + "\n"},
        echo_case{.name = "UnknownShortOption",
                  .args = {"-x", "a"},
                  .out = "",
                  .err = echo_usage_prefix + "unrecognized short option: x\n",
                  .code = 100},
        echo_case{.name = "UnknownLetterInCluster",
                  .args = {"-nq", "a"},
                  .out = "",
                  .err = echo_usage_prefix + "unrecognized short option: q\n",
                  .code = 100},
        echo_case{.name = "UnknownLongOption",
                  .args = {"--frob", "a"},
                  .out = "",
                  .err = echo_usage_prefix + "unrecognized boolean option: --frob\n",
                  .code = 100},
        echo_case{.name = "SeparatorAsTwoArgs",
                  .args = {"--separator", ",", "a"},
                  .out = "",
                  .err = echo_usage_prefix + "unrecognized boolean option: --separator\n",
                  .code = 100},
        echo_case{.name = "ChompWithValue",
                  .args = {"--chomp=1", "a"},
                  .out = "",
                  .err = echo_usage_prefix + "unrecognized option with argument: --chomp=1\n",
                  .code = 100}),
    [](auto const& info) { return std::string(info.param.name); });

// The err field is the errno whose message the helper must print. No field has a default, so each
// row sets all four.
struct write_failure_case {
  char const* name;
  out_mode mode;
  strings args;
  int err;
};

void PrintTo(write_failure_case const& c, std::ostream* os) {
  *os << c.name;
}

class EchoWriteFailure : public testing::TestWithParam<write_failure_case> {};

// Whatever the failure, the helper must exit 111 and write exactly one stderr line.
TEST_P(EchoWriteFailure, ExitsSystemWithOneLine) {
  auto const& c = GetParam();
  result r = echo(c.args, c.mode);
  EXPECT_EQ(r.code, 111);
  // The expected text comes from program_strerror, not from a literal, so it does not depend on
  // hard-coded wording.
  EXPECT_EQ(r.err, std::string("orvctl-helper-echo: fatal: unable to write to stdout: ") +
                       orvtest::program_strerror(c.err) + "\n");
}

// A closed stdout fails even with no words, because the newline is still written. /dev/full must
// be reported whether the write fails while the ring fills, at the separator after a 511-byte
// word, or at the final newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoWriteFailure,
    testing::Values(
        write_failure_case{
            .name = "StdoutClosed", .mode = out_mode::closed, .args = {"a", "b"}, .err = EBADF},
        write_failure_case{
            .name = "StdoutClosedNewlineOnly", .mode = out_mode::closed, .args = {}, .err = EBADF},
        write_failure_case{
            .name = "DevFull", .mode = out_mode::devfull, .args = {"a"}, .err = ENOSPC},
        // Fails while the ring fills, before the final flush.
        write_failure_case{
            .name = "DevFullLong", .mode = out_mode::devfull, .args = {long_word}, .err = ENOSPC},
        // A word that fills the 512-byte ring exactly: the separator, or the
        // newline, meets the full stream.
        write_failure_case{.name = "DevFullAtTheSeparator",
                           .mode = out_mode::devfull,
                           .args = {ring_word, "b"},
                           .err = ENOSPC},
        write_failure_case{.name = "DevFullAtTheNewline",
                           .mode = out_mode::devfull,
                           .args = {ring_word},
                           .err = ENOSPC}),
    [](auto const& info) { return std::string(info.param.name); });

// With -n and no words there is nothing to write, so a closed stdout is never written to: exit 0
// and no diagnostic. StdoutClosedNewlineOnly differs only in the newline, and fails.
TEST(EchoHelperNothingToWrite, ClosedStdoutIsFineWhenNothingIsWritten) {
  result r = echo({"-n"}, out_mode::closed);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}

// ---- kill: invocations that touch no process ----

struct kill_case {
  // There is no out field, because ExitsWithCodeAndLine always expects an empty stdout from the
  // kill helper.
  char const* name;
  strings args = {};
  std::string err = {};
  int code = 0;
};

void PrintTo(kill_case const& c, std::ostream* os) {
  *os << c.name;
}

class KillHelperInvocation : public testing::TestWithParam<kill_case> {};

// The rows show the signal argument must be plain unsigned decimal up to 4294967295, with no sign,
// no name and no SIG prefix. A pid may carry a sign. A signal with no pids succeeds silently.
TEST_P(KillHelperInvocation, ExitsWithCodeAndLine) {
  auto const& c = GetParam();
  result r = killh(c.args);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.code, c.code);
}

// pid 2147483647 lies beyond any pid the system hands out; signal 0 only probes.
INSTANTIATE_TEST_SUITE_P(
    Cases, KillHelperInvocation,
    testing::Values(
        kill_case{.name = "NoArgument", .err = kill_usage, .code = 100},
        kill_case{.name = "SignalName", .args = {"TERM", "123"}, .err = kill_usage, .code = 100},
        kill_case{
            .name = "SignalWithSig", .args = {"SIGTERM", "123"}, .err = kill_usage, .code = 100},
        kill_case{.name = "NegativeSignal", .args = {"-9", "123"}, .err = kill_usage, .code = 100},
        kill_case{.name = "PlusSignal", .args = {"+15", "123"}, .err = kill_usage, .code = 100},
        kill_case{.name = "EmptySignal", .args = {"", "123"}, .err = kill_usage, .code = 100},
        kill_case{
            .name = "SignalTrailingJunk", .args = {"15x", "123"}, .err = kill_usage, .code = 100},
        kill_case{.name = "SignalAbove32Bits",
                  .args = {"4294967296", "123"},
                  .err = kill_usage,
                  .code = 100},
        kill_case{.name = "SignalOnly", .args = {"15"}},
        kill_case{.name = "LargestSignalOnly", .args = {"4294967295"}},
        kill_case{.name = "MissingProcess", .args = {"15", "2147483647"}},
        kill_case{.name = "LowestPid", .args = {"0", "-2147483648"}},
        kill_case{
            .name = "PidAboveRange", .args = {"0", "2147483648"}, .err = kill_bad_pid, .code = 100},
        kill_case{.name = "PidBelowRange",
                  .args = {"0", "-2147483649"},
                  .err = kill_bad_pid,
                  .code = 100},
        kill_case{.name = "LoneMinus", .args = {"0", "-"}, .err = kill_bad_pid, .code = 100},
        kill_case{.name = "LonePlus", .args = {"0", "+"}, .err = kill_bad_pid, .code = 100},
        kill_case{.name = "EmptyPid", .args = {"0", ""}, .err = kill_bad_pid, .code = 100},
        kill_case{
            .name = "PidTrailingJunk", .args = {"0", "12a"}, .err = kill_bad_pid, .code = 100},
        kill_case{
            .name = "PidLeadingBlank", .args = {"0", " 12"}, .err = kill_bad_pid, .code = 100}),
    [](auto const& info) { return std::string(info.param.name); });

// ---- kill: real processes ----

class KillHelperSignals : public testing::Test {
 protected:
  // own_group is true only in the process-group test, where the sleeper's pid is negated to name a
  // group.
  pid_t start_sleep(bool own_group = false) { return procs.start(own_group); }
  // Returns the signal that ended the sleeper, which the tests compare with SIGTERM or SIGKILL.
  int ended_by(pid_t p) { return procs.ended_by(p); }
  bool still_running(pid_t p) { return procs.still_running(p); }

  // Turns a pid into the decimal argument the helper parses.
  static std::string num(long n) { return std::to_string(n); }

 private:
  // Every sleeper a test starts goes through this member.
  orvtest::sleepers procs;
};

// b is started but not listed, so its surviving shows the helper signals no pid it was not given.
// Success must print nothing on either stream.
TEST_F(KillHelperSignals, SignalsExactlyTheListedPids) {
  pid_t a = start_sleep(), b = start_sleep(), c = start_sleep();
  result r = killh({"15", num(a), num(c)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(ended_by(a), SIGTERM);
  EXPECT_EQ(ended_by(c), SIGTERM);
  EXPECT_TRUE(still_running(b));
}

// The unused pid comes first and cannot be signalled. Exit 0, an empty stderr and a's SIGKILL show
// that a failed delivery is neither reported nor a reason to stop.
TEST_F(KillHelperSignals, FailedDeliveryDoesNotStopTheRest) {
  pid_t a = start_sleep();
  result r = killh({"9", "2147483647", num(a)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ended_by(a), SIGKILL);
}

// A "+" sign and leading zeros must still parse to the sleepers' own pids.
TEST_F(KillHelperSignals, SignedAndZeroPaddedPids) {
  pid_t a = start_sleep(), b = start_sleep();
  result r = killh({"15", "+" + num(a), "00" + num(b)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ended_by(a), SIGTERM);
  EXPECT_EQ(ended_by(b), SIGTERM);
}

// The negated pid is handed on as the kill(2) convention for a process group, so the group leader
// must end by SIGTERM.
TEST_F(KillHelperSignals, NegativePidAddressesProcessGroup) {
  pid_t g = start_sleep(true);
  result r = killh({"15", "-" + num(g)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ended_by(g), SIGTERM);
}

// Signal 0 only probes, and the two large numbers pass the parser. Each run must exit 0 with an
// empty stderr and leave the sleeper running.
TEST_F(KillHelperSignals, ProbeAndUnknownSignalLeaveProcessAlone) {
  pid_t a = start_sleep();
  for (char const* sig : {"0", "4294967295", "2147483648"}) {
    result r = killh({sig, num(a)});
    EXPECT_EQ(r.code, 0) << sig;
    EXPECT_EQ(r.err, "") << sig;
  }
  EXPECT_TRUE(still_running(a));
}

// Each list holds one bad pid, at the end, at the start, out of range, or a lone "-". SIGKILL
// cannot be caught, so the two sleepers surviving proves every pid is checked before any signal is
// sent.
TEST_F(KillHelperSignals, BadPidAnywhereSendsNothing) {
  pid_t a = start_sleep(), b = start_sleep();
  for (strings const& pids : {strings{num(a), num(b), "abc"}, strings{"abc", num(a), num(b)},
                              strings{num(a), "2147483648", num(b)}, strings{num(a), "-"}}) {
    strings args = {"9"};
    args.insert(args.end(), pids.begin(), pids.end());
    result r = killh(args);
    EXPECT_EQ(r.code, 100) << testing::PrintToString(pids);
    EXPECT_EQ(r.err, kill_bad_pid) << testing::PrintToString(pids);
  }
  EXPECT_TRUE(still_running(a));
  EXPECT_TRUE(still_running(b));
}

// The pid list is on the heap for long lists: when the heap refuses, one
// diagnostic and 111. An address-space limit that lets the program start but
// not allocate the list shows it; the limit is found by stepping upwards.
TEST(KillHelperMemory, RefusedPidStorageIsFatal) {
#ifdef ORV_TEST_SANITIZED
  GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#else
  // The path is kept in a string so argv can point into it until execve.
  std::string path = orvtest::bin_path("orvctl-helper-kill");
  // 100000 probes of the caller's own process group: harmless if sent.
  std::vector<char const*> argv = {path.c_str(), "0"};
  // Each "0" after the signal is one more pid, making the list large enough that the helper must
  // allocate it.
  for (int i = 0; i < 100000; i++) argv.push_back("0");
  argv.push_back(nullptr);
  // envp holds only its terminator, so the helper starts with an empty environment.
  char const* envp[] = {nullptr};
  orvtest::tempdir dir;
  // Each child sends its stderr here, and the parent reads it after a run that exits 111.
  std::string errfile = dir / "err";

  bool saw_refusal = false;
  // The search starts at 1048576 bytes, grows 65536 bytes a step and stays below 536870912, so
  // there are at most 8176 tries. Each try forks, lowers RLIMIT_AS in the child and runs the
  // helper.
  for (rlim_t limit = 1 << 20; limit < rlim_t(512) << 20; limit += 64 << 10) {
    pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
      // O_TRUNC clears the file on every try, so a 111 run is checked against its own message
      // only.
      int fd = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      rlimit rl = {limit, limit};
      // The limit is set after fork, in the child only, so the test process keeps its own address
      // space.
      setrlimit(RLIMIT_AS, &rl);
      execve(argv[0], const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp));
      // 126 marks an execve that failed. The loop treats it like any exit other than 0 or 111 and
      // moves to the next limit.
      _exit(126);
    }
    int st;
    waitpid(p, &st, 0);
    // A child ended by a signal gives no exit code, so that limit is skipped.
    if (!WIFEXITED(st)) continue;
    int code = WEXITSTATUS(st);
    // Only exit 111 is checked for the exact allocation message with the ENOMEM text.
    if (code == 111) {
      EXPECT_EQ(orvtest::read_file(errfile),
                std::string("orvctl-helper-kill: fatal: unable to allocate pid list: ") +
                    orvtest::program_strerror(ENOMEM) + "\n");
      saw_refusal = true;
    }
    // The first successful run ends the search. The test passes only if some smaller limit
    // produced the refusal before that.
    if (code == 0) break;
  }
  EXPECT_TRUE(saw_refusal);
#endif
}

// ---- both: what they need at run time ----

TEST(HelpersLinkage, NeedOnlyTheCLibrary) {
  // ldd's stderr is merged into its stdout by the command line, so "not a dynamic executable" is
  // seen in out.
  for (char const* name : {"orvctl-helper-echo", "orvctl-helper-kill"}) {
    std::string cmd = "ldd " + orvtest::bin_path(name) + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[4096];
    // Reads until fread returns 0, collecting all of ldd's output before pclose.
    for (size_t k; (k = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, k);
    pclose(f);
    // A sanitizer runtime among the listed libraries skips the whole test, because such builds
    // pull in extra libraries.
    if (out.find("asan") != std::string::npos) GTEST_SKIP() << "sanitizer build";
    if (ORV_STATIC_PROGRAMS) {
      EXPECT_NE(out.find("not a dynamic executable"), std::string::npos) << name << ":\n" << out;
      continue;
    }
    // A dynamic helper must link libc and must not link libstdc++, libgcc_s or libm. Each check
    // matches on that substring of ldd's output.
    EXPECT_NE(out.find("libc."), std::string::npos) << name << ":\n" << out;
    EXPECT_EQ(out.find("libstdc++"), std::string::npos) << name << ":\n" << out;
    EXPECT_EQ(out.find("libgcc_s"), std::string::npos) << name << ":\n" << out;
    EXPECT_EQ(out.find("libm."), std::string::npos) << name << ":\n" << out;
  }
}

}  // namespace
