// orv live start, stop, restart and help as a user meets them: the exact
// vector the change tool receives, what orv prints, and its exit code. The
// recording stand-in is told by control files how to end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/handoff.h"
#include "support/names.h"
#include "support/placeholders.h"
#include "support/run.h"
#include "support/tuvo_db_bytes.h"
#include "testbed/common/tblog.h"

using namespace orvtest;

namespace {

// A live directory over a database of two longruns, "db" and "web": the
// compiled folder with its lock, the live lock and a state with db up.
void make_live(std::string const& live) {
  // The live directory has to exist before the compiled folder and the files below are written
  // into it.
  mkdir(live.c_str(), 0755);
  compiled_db db;
  // The order matters: state byte 0 belongs to db and byte 1 to web, so the state written below
  // has db up and web down.
  db.add_longrun("db");
  db.add_longrun("web");
  // With no sizes given, the sizes file matches the database. The rows that damage compiled/n
  // overwrite it afterwards, in their setup.
  db.write(live + "/compiled");
  // The MissingCompiledLock row deletes this file, and orv then fails with 111 while taking the
  // lock.
  write_file(live + "/compiled/lock", "");
  // The explicit length 2 keeps the embedded NUL. Built from the literal alone, the string would
  // stop there and hold one byte, which is the short state that ShortStateFile shows is refused.
  write_file(live + "/state", std::string("\1\0", 2));
}

// Printed on standard output after a failed change when the report finds the state as it was
// before the run.
std::string const kUnchanged = "orvctl: info: the global state has not changed.\n";
// Stands for the live directory in the expectations.
std::string const L = "@LIVE@";

// Puts the real live path in place of @LIVE@, both in the arguments a row passes and in the output
// it expects.
std::string subst(std::string const& s, std::string const& live) {
  return fill(s, {{"LIVE", live}});
}

using vec = std::vector<std::string>;

// Builds the vector orv is expected to give the change tool. Every call starts with --no-lock and
// a verbosity, 1 unless the row sets another. For example, tuvo({"-l", L, "--", "start", "web"})
// gives eight elements, starting "tuvo", "--no-lock", "-v", "1".
vec tuvo(vec tail) {
  vec v = {"tuvo", "--no-lock", "-v", "1"};
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

// Each cli_row is one case: arguments, optional setup, control files, extra environment, and the
// expected code, output and tool calls.
class LiveStartStop : public testing::TestWithParam<cli_row> {};

// Each row gets a fresh temporary directory, so no control file, log or damaged live state carries
// over from one row to the next.
TEST_P(LiveStartStop, GivesExactVectorOutputAndExitCode) {
  cli_row const& c = GetParam();
  tempdir t;
  std::string const live = t / "live", tb = t / "tb";
  mkdir(tb.c_str(), 0755);
  make_live(live);
  // Setup runs after make_live, so a row can delete or damage what was just built, or remove the
  // live directory entirely.
  if (c.setup) c.setup(live);
  // The control files go into the testbed folder and decide how the recording tool ends, for
  // example tuvo.exit with an exit code or tuvo.signal with a signal number.
  for (auto const& [file, content] : c.control) write_file(tb + "/" + file, content);
  vec argv = {orv_path(), "-l", live};
  // Arguments may name @LIVE@ too, so they are substituted like the expectations.
  for (auto const& a : c.args) argv.push_back(subst(a, live));
  // The same substitution is applied to every expected string, including each element of the
  // recorded calls.
  expect_run(argv, testbed_env(tb, c.env), tb, {c.code, c.out, c.err, c.calls},
             [&](std::string const& e) { return subst(e, live); });
}

std::string const kStartUsage = "orvctl: usage: orv live start services...\n";
std::string const kBadTimeout = "orvctl: fatal: timeout must be an integer (milliseconds)\n";
// Makes the recording tool exit with 1, which the report path then follows.
std::map<std::string, std::string> const kExit1 = {{"tuvo.exit", "1"}};

// The rows show how orv maps the tool's end. Exit 1 stays 1, 200 becomes 128, 127 stays 127, and
// signal 15 becomes 143, that is 128 plus 15. Usage errors give 100 and call no tool. A timeout of
// 0 sends no -t, "007" is sent as "7", and a dry run adds -n1. Anything after the first name, "-n"
// included, is passed on as a name. Each row's name becomes its test name through the last
// argument.
INSTANTIATE_TEST_SUITE_P(
    Table, LiveStartStop,
    testing::Values(
        cli_row{.name = "StartNoName", .args = {"live", "start"}, .code = 100, .err = kStartUsage},
        cli_row{.name = "StopNoName",
                .args = {"live", "stop", "-n"},
                .code = 100,
                .err = "orvctl: usage: orv live stop services...\n"},
        cli_row{.name = "RestartNoName",
                .args = {"live", "restart", "--"},
                .code = 100,
                .err = "orvctl: usage: orv live restart services...\n"},
        // Checked before any lock: the live directory is not even there.
        cli_row{.name = "BadTimeoutBeforeLocks",
                .args = {"live", "stop", "-t", "abc", "web"},
                .setup = [](std::string const& l) { std::filesystem::remove_all(l); },
                .code = 100,
                .err = kBadTimeout},
        cli_row{.name = "TimeoutOver32Bits",
                .args = {"live", "restart", "--timeout=4294967296", "web"},
                .code = 100,
                .err = kBadTimeout},
        cli_row{.name = "UnknownOption",
                .args = {"live", "start", "-x", "web"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized short option: x\n"},
        cli_row{.name = "Plain",
                .args = {"live", "start", "web"},
                .calls = {tuvo({"-l", L, "--", "start", "web"})}},
        cli_row{.name = "ZeroTimeoutIsNone",
                .args = {"live", "stop", "-t", "0", "web", "db"},
                .calls = {tuvo({"-l", L, "--", "stop", "web", "db"})}},
        cli_row{.name = "TimeoutAndDryRun",
                .args = {"live", "start", "-t", "500", "-n", "web"},
                .out = "would start web\n",
                .calls = {tuvo({"-t", "500", "-n1", "-l", L, "--", "start", "web"})}},
        cli_row{.name = "LongOptions",
                .args = {"live", "start", "--dry-run", "--timeout=007", "web"},
                .out = "would start web\n",
                .calls = {tuvo({"-t", "7", "-n1", "-l", L, "--", "start", "web"})}},
        cli_row{.name = "OptionsEndAtFirstName",
                .args = {"live", "start", "web", "-n"},
                .control = {{"tuvo.exit", "0"}},
                .calls = {tuvo({"-l", L, "--", "start", "web", "-n"})}},
        cli_row{.name = "VerbosityZero",
                .args = {"-v", "0", "live", "start", "web"},
                .calls = {{"tuvo", "--no-lock", "-v", "0", "-l", L, "--", "start", "web"}}},
        // Taken from the environment, then kept from the tool's.
        cli_row{.name = "VerbosityFromEnvironment",
                .args = {"live", "stop", "web"},
                .env = {"verbosity=3", "scandir=/x", "livedir=/elsewhere"},
                .calls = {{"tuvo", "--no-lock", "-v", "3", "-l", L, "--", "stop", "web"}}},
        cli_row{.name = "FailureIsReported",
                .args = {"live", "start", "web"},
                .control = kExit1,
                .code = 1,
                .out = kUnchanged,
                .calls = {tuvo({"-l", L, "--", "start", "web"})}},
        cli_row{.name = "FailureAt200Gives128",
                .args = {"live", "stop", "web"},
                .control = {{"tuvo.exit", "200"}},
                .code = 128,
                .out = kUnchanged,
                .calls = {tuvo({"-l", L, "--", "stop", "web"})}},
        cli_row{.name = "Exit127OfTheToolStays",
                .args = {"live", "stop", "web"},
                .control = {{"tuvo.exit", "127"}},
                .code = 127,
                .out = kUnchanged,
                .calls = {tuvo({"-l", L, "--", "stop", "web"})}},
        cli_row{.name = "SignalGives128PlusIt",
                .args = {"live", "start", "web"},
                .control = {{"tuvo.signal", "15"}},
                .code = 143,
                .out = kUnchanged,
                .calls = {tuvo({"-l", L, "--", "start", "web"})}},
        cli_row{.name = "VerbosityZeroIsSilent",
                .args = {"-v", "0", "live", "start", "web"},
                .control = kExit1,
                .setup =  // A report would fail on this database: it is never read.
                [](std::string const& l) { write_file(l + "/compiled/db", "junk"); },
                .code = 1,
                .calls = {{"tuvo", "--no-lock", "-v", "0", "-l", L, "--", "start", "web"}}},
        cli_row{.name = "RestartRunsStopThenStart",
                .args = {"live", "restart", "-t", "9", "web"},
                .calls = {tuvo({"-t", "9", "-l", L, "--", "stop", "web"}),
                          tuvo({"-t", "9", "-l", L, "--", "start", "web"})}},
        cli_row{.name = "RestartNeverStartsAfterFailedStop",
                .args = {"live", "restart", "web"},
                .control = kExit1,
                .code = 1,
                .out = kUnchanged,
                .calls = {tuvo({"-l", L, "--", "stop", "web"})}},
        cli_row{
            .name = "MissingCompiledLock",
            .args = {"live", "start", "web"},
            .setup = [](std::string const& l) { unlink((l + "/compiled/lock").c_str()); },
            .code = 111,
            .err = "orvctl: fatal: unable to take lock in " + L + ": No such file or directory\n"},
        cli_row{
            .name = "MissingLiveDirectory",
            .args = {"live", "restart", "web"},
            .setup = [](std::string const& l) { std::filesystem::remove_all(l); },
            .code = 111,
            .err = "orvctl: fatal: unable to take lock in " + L + ": No such file or directory\n"},
        cli_row{.name = "MissingSizesFile",
                .args = {"live", "start", "web"},
                .setup = [](std::string const& l) { unlink((l + "/compiled/n").c_str()); },
                .code = 111,
                .err = "orvctl: fatal: unable to read state size in " + L +
                       ": No such file or directory\n"},
        cli_row{.name = "CountsOverflow32Bits",
                .args = {"live", "start", "web"},
                .setup =
                    [](std::string const& l) {
                      // 0xffffffff plus 2 does not fit in 32 bits, since a wrapped sum would be 1.
                      // orv reports EINVAL while reading the state size instead of going on with a
                      // small count.
                      write_file(l + "/compiled/n", db_sizes_bytes({0xffffffff, 2, 7, 0, 0, 0}));
                    },
                .code = 111,
                .err = "orvctl: fatal: unable to read state size in " + L + ": Invalid argument\n"},
        cli_row{.name = "ShortStateFile",
                .args = {"live", "stop", "web"},
                .setup = [](std::string const& l) { write_file(l + "/state", "\1"); },
                .code = 111,
                .err = "orvctl: fatal: unable to read state in " + L + ": Invalid argument\n"},
        // Four billion services claimed: refused before any storage is taken.
        cli_row{.name = "HugeSizesClaim",
                .args = {"live", "stop", "web"},
                .setup =
                    [](std::string const& l) {
                      // Unlike the row above, these values add up within 32 bits. The refusal
                      // comes when reading the state, whose two bytes cannot stand for that many
                      // services.
                      write_file(l + "/compiled/n", db_sizes_bytes({0, 0xfffffff0, 7, 0, 0, 0}));
                    },
                .code = 111,
                .err = "orvctl: fatal: unable to read state in " + L + ": Invalid argument\n"},
        cli_row{.name = "MissingStateFile",
                .args = {"live", "stop", "web"},
                .setup = [](std::string const& l) { unlink((l + "/state").c_str()); },
                .code = 111,
                .err = "orvctl: fatal: unable to read state in " + L +
                       ": No such file or directory\n"}),
    [](testing::TestParamInfo<cli_row> const& i) { return std::string(i.param.name); });

// A change tool of the test's own that moves the state (and more) behind
// orv's back, then fails: what the report makes of it.
TEST(LiveStartStop, ReportAfterTheStateMoved) {
  // Each case's script runs inside a change tool that always exits 1 afterwards, so orv goes on to
  // report and reads whatever the script left behind.
  struct {
    char const* name;
    std::string script;  // run by /bin/sh with $L the live directory
    int code;
    std::string out, err;
  } const cases[] = {
      {"NamesWhatWentUp", "printf '\\1\\1' >\"$L/state\"", 1,
       "orvctl: info: the following atomic services have been brought up:\nweb\n", ""},
      {"DamagedTrailer",
       "printf '\\0\\0' >\"$L/state\"; truncate -s -1 \"$L/compiled/db\"; "
       "printf 'x' >>\"$L/compiled/db\"",
       4, "", "orvctl: fatal: invalid service database in @LIVE@/compiled/db\n"},
      {"SizesNoLongerMatchTheState",
       "printf '\\0\\0\\0' >\"$L/state\"; "
       "printf '\\0\\0\\0\\0\\0\\0\\0\\3' >\"$L/compiled/n.new\"; "
       "tail -c 16 \"$L/compiled/n\" >>\"$L/compiled/n.new\"; "
       "mv \"$L/compiled/n.new\" \"$L/compiled/n\"",
       4, "", "orvctl: fatal: invalid service database in @LIVE@/compiled/db\n"},
      {"StateShortAfterTheRun", "printf '\\1' >\"$L/state\"", 111, "",
       "orvctl: fatal: unable to read state in @LIVE@: Invalid argument\n"},
  };
  // NamesWhatWentUp moves the state from db up to both up, so only web is listed. DamagedTrailer
  // replaces the database's last byte and gets 4. SizesNoLongerMatchTheState swaps in a rewritten
  // sizes file through a rename and also gets 4. A one-byte state ends in 111 with EINVAL.
  for (auto const& c : cases) {
    tempdir t;
    std::string const live = t / "live";
    make_live(live);
    mkdir((t / "bin").c_str(), 0755);
    // The live directory is the tool's fifth argument: with --no-lock, -v, 1 and -l in places one
    // to four, "$5" is the path that follows -l.
    write_file(t / "bin/tuvo", "#!/bin/sh\nL=\"$5\"\n" + c.script + "\nexit 1\n", 0755);
    // The tool's own folder comes first on PATH so it is the one found. /usr/bin and /bin stay so
    // the scripts can still use printf, truncate, tail and mv.
    result r = run({orv_path(), "-l", live, "live", "start", "web"},
                   {"PATH=" + t / "bin" + ":/usr/bin:/bin"});
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, subst(c.err, live)) << c.name;
  }
}

TEST(LiveStartStop, ToolNotFoundGives127) {
  tempdir t;
  make_live(t / "live");
  // With no directory on PATH holding the tool, the spawn fails before any call. orv exits with
  // 127 and prints nothing on standard output.
  result r = run({orv_path(), "-l", t / "live", "live", "start", "web"}, {"PATH=/nonexistent"});
  EXPECT_EQ(r.code, 127);
  EXPECT_EQ(r.err, "orvctl: fatal: unable to spawn tuvo: No such file or directory\n");
  EXPECT_EQ(r.out, "");
}

TEST(LiveHelp, PrintsItsExactTextWhateverFollows) {
  std::string const text =
      "Usage: orv live subcommand [ options ] services...\n"
      "\n"
      "Subcommands:\n"
      "  help\t\t\tthis message\n"
      "  status\t\tread the status of a list of services\n"
      "  start\t\t\tstart a service (with all its dependencies)\n"
      "  stop\t\t\tstop a service (and everything depending on it)\n"
      "  restart\t\tstop, then start, a service, with dependencies\n"
      "  install\t\tinstall the latest committed service set\n"
      "  start-everything\tstart all the services enabled at boot\n"
      "  stop-everything\tstop all the non-essential services\n"
      "\n"
      "orv live status options:\n"
      "  -e\t\t--without-essentials\tignore essential services (default)\n"
      "  -E\t\t--with-essentials\talso list essential services\n"
      "\n"
      "orv live start, orv live stop, orv live restart, orv live stop-everything options:\n"
      "  -n\t\t--dry-run\t\tonly show what would be done, don't do it\n"
      "  -t TIMEOUT\t--timeout=TIMEOUT\tif not done after TIMEOUT milliseconds, abort\n"
      "\n"
      "orv live install options:\n"
      "  -b\t\t--block\t\t\ton contention, wait rather than fail\n"
      "  -K\t\t--keep-old\t\tkeep the old db and write its path to stdout\n"
      "  -e\t\t--force-essentials\tstop old essential services if needed (default)\n"
      "  -E\t\t--no-force-essentials\tkeep obsolete essential services up\n"
      "  -f FILE\t--conversion-file=FILE\tuse a conversion file from current to new set\n"
      "\t\t--init\t\t\tinstall the initial db. DO NOT USE WHEN LIVE.\n"
      "\n"
      "orv live start-everything options:\n"
      "  -n\t\t--dry-run\t\tonly show what would be done, don't do it\n"
      "  -t TIMEOUT\t--timeout=TIMEOUT\tif not done after TIMEOUT milliseconds, abort\n"
      "  -D BUN\t--default-bundle=BUN\tname of the bundle to start (\"default\")\n"
      "\n";
  // Guards the expected text itself: 33 lines, counting the blank separators and the final empty
  // line.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 33);
  orvtest::expect_help_text("live", "start", text);
  // Words after "help", even an unknown option such as -x, change neither the text nor the exit
  // code 0.
  result r = run({orv_path(), "live", "help", "start", "-x"}, {});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, text);
  // With standard output closed, writing the help fails with EBADF, and orv must exit with 111
  // rather than 0.
  run_opts closed;
  closed.stdout_mode = out_mode::closed;
  r = run({orv_path(), "live", "help"}, {}, closed);
  EXPECT_EQ(r.code, 111);
  EXPECT_EQ(r.err, "orvctl: fatal: unable to write to stdout: Bad file descriptor\n");
}

}  // namespace
