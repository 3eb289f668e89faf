// The set group as tools see it: the exact vector each set tool receives,
// the exit code and every diagnostic line, one row per case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/handoff.h"
#include "support/names.h"
#include "support/run.h"
#include "testbed/common/tblog.h"

using namespace orvtest;

namespace {

using vec = std::vector<std::string>;

// Default repository directory. It is expected after -r in every row except VerbosityOneHasNoPair,
// where repodir=/r replaces it.
std::string const R = "/var/lib/tuvo/repository";
// Group usage line, expected with code 100 for a bare "set" and for any subcommand not matched
// exactly. "Enable" with a capital letter counts as unknown.
std::string const kGroupUsage =
    "orvctl: usage: orv set subcommand [ subcommand options ] [ services... ] Type \"orv set "
    "help\" for details.\n";
// Usage line for the five change subcommands. It is printed with code 100 when no service follows
// the options, and it has no orvctl prefix, unlike the fatal messages. change_usage("enable")
// gives "usage: orv set enable [ --ignore-dependencies ] ... services..." plus a newline.
// UsageBeforeBadWhat shows that this check runs before the -I value is checked.
std::string change_usage(std::string const& sub) {
  return "usage: orv set " + sub +
         " [ --ignore-dependencies ] [ --dry-run ] [ --if-dependencies-found=fail|warn|pull ] "
         "services...\n";
}
// Fatal message when -I or --if-dependencies-found= gets anything other than exactly fail, warn or
// pull. The match is case-sensitive, so "Pull" fails. Because the usage check comes first, this
// message appears only when at least one service is given.
std::string const kBadWhat =
    "orvctl: fatal: --if-dependencies-found= argument must be fail, warn or pull\n";
// Rejection for save and load names: "current", a leading dot, a slash and a newline all fail,
// while an empty name passes for save. Delete rejects the same kinds of name but appends ": name"
// to its message instead.
std::string const kBadSet = "orvctl: fatal: invalid set name\n";
// Rejection for status operands with a leading dot, a slash or a newline. StatusHidden shows that
// one bad name among good ones fails the whole command, while "current", spaces, a leading dash
// and non-ASCII bytes pass.
std::string const kBadService = "orvctl: fatal: invalid service name\n";

// Parameterized fixture with no state. Commit rows expect -D default unless a bundle is given,
// with the last bundle winning, and the order -D, -f or -K, -h before "--" current. Save copies
// current to the name and adds -f only when asked. Load always passes -f and copies the name onto
// current. Neither accepts "current" as a name.
class Set : public testing::TestWithParam<cli_row> {};

// Each row is checked by expect_handoff. Delete checks every name before calling anything, so "ok
// current .x" fails on current, the first bad name, and lists no call. list maps to
// tuvo-set-status with -L, and status omits -L. Both send --with-essentials unless the last of -e
// and -E says otherwise.
TEST_P(Set, HandsTheExactVectorToTheTool) {
  expect_handoff(GetParam());
}

// Change subcommands all call tuvo-set-change with current and a target: enable gives active,
// disable and unmask give usable, mask gives masked, and make-essential gives always plus -e.
// Options come out in the order -f, -n, -I WHAT, -e, and the last -I wins. Names after "--" pass
// byte for byte, empty ones included. tuvo-set-change, tuvo-set-fix, tuvo-set-commit and
// tuvo-set-copy get -v only when verbosity is not 1, while tuvo-set-delete and tuvo-set-status
// always get it.
INSTANTIATE_TEST_SUITE_P(
    Table, Set,
    testing::Values(
        // enable, disable, mask, unmask, make-essential
        cli_row{.name = "Enable",
                .args = {"set", "enable", "web"},
                .calls = {{"tuvo-set-change", "-r", R, "--", "current", "active", "web"}}},
        cli_row{.name = "MakeEssentialDryRunPull",
                .args = {"set", "make-essential", "-n", "-I", "pull", "a", "b"},
                .calls = {{"tuvo-set-change", "-r", R, "-n", "-I", "pull", "-e", "--", "current",
                           "always", "a", "b"}}},
        cli_row{.name = "Disable",
                .args = {"set", "disable", "x"},
                .calls = {{"tuvo-set-change", "-r", R, "--", "current", "usable", "x"}}},
        cli_row{.name = "UnmaskIsDisable",
                .args = {"set", "unmask", "x"},
                .calls = {{"tuvo-set-change", "-r", R, "--", "current", "usable", "x"}}},
        cli_row{.name = "MaskLongOptions",
                .args = {"set", "mask", "--ignore-dependencies", "--dry-run",
                         "--if-dependencies-found=fail", "x"},
                .calls = {{"tuvo-set-change", "-r", R, "-f", "-n", "-I", "fail", "--", "current",
                           "masked", "x"}}},
        cli_row{
            .name = "LastWhatWins",
            .args = {"set", "enable", "-Ifail", "-I", "warn", "x"},
            .calls = {{"tuvo-set-change", "-r", R, "-I", "warn", "--", "current", "active", "x"}}},
        cli_row{.name = "EnableWithoutServices",
                .args = {"set", "enable"},
                .code = 100,
                .err = change_usage("enable")},
        cli_row{.name = "MakeEssentialWithoutServices",
                .args = {"set", "make-essential", "-n"},
                .code = 100,
                .err = change_usage("make-essential")},
        cli_row{.name = "UsageBeforeBadWhat",
                .args = {"set", "enable", "-I", "bogus"},
                .code = 100,
                .err = change_usage("enable")},
        cli_row{.name = "BadWhat",
                .args = {"set", "enable", "-I", "bogus", "x"},
                .code = 100,
                .err = kBadWhat},
        cli_row{.name = "WhatIsCaseSensitive",
                .args = {"set", "disable", "--if-dependencies-found=Pull", "x"},
                .code = 100,
                .err = kBadWhat},
        cli_row{.name = "UnknownOption",
                .args = {"set", "enable", "-x", "web"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized short option: x\n"},
        cli_row{
            .name = "NamesPassIntact",
            .args = {"set", "enable", "--", "with space", "new\nline", "-lead", "caf\xc3\xa9", ""},
            .calls = {{"tuvo-set-change", "-r", R, "--", "current", "active", "with space",
                       "new\nline", "-lead", "caf\xc3\xa9", ""}}},
        cli_row{
            .name = "VerbosityZero",
            .args = {"-v", "0", "set", "enable", "web"},
            .calls = {{"tuvo-set-change", "-v", "0", "-r", R, "--", "current", "active", "web"}}},
        cli_row{.name = "VerbosityOneHasNoPair",
                .args = {"set", "enable", "web"},
                .env = {"verbosity=1", "repodir=/r"},
                .calls = {{"tuvo-set-change", "-r", "/r", "--", "current", "active", "web"}}},
        cli_row{
            .name = "VerbosityTwoFromEnvironment",
            .args = {"set", "enable", "web"},
            .env = {"verbosity=2"},
            .calls = {{"tuvo-set-change", "-v", "2", "-r", R, "--", "current", "active", "web"}}},
        cli_row{.name = "ToolStatusIsTheCommands",
                .args = {"set", "enable", "web"},
                .control = {{"tuvo-set-change.exit", "5"}},
                .code = 5,
                .calls = {{"tuvo-set-change", "-r", R, "--", "current", "active", "web"}}},
        // check
        cli_row{.name = "Check",
                .args = {"set", "check"},
                .calls = {{"tuvo-set-fix", "-r", R, "--no-force-essential", "--fix-down",
                           "--dry-run", "--", "current"}}},
        cli_row{
            .name = "CheckFixUpForce",
            .args = {"set", "check", "-F", "-u", "-e", "ignored"},
            .calls = {{"tuvo-set-fix", "-r", R, "--force-essential", "--fix-up", "--", "current"}}},
        cli_row{.name = "CheckLastOneWins",
                .args = {"set", "check", "-ueEd", "--up", "--down"},
                .env = {"verbosity=2"},
                .calls = {{"tuvo-set-fix", "-v", "2", "-r", R, "--no-force-essential", "--fix-down",
                           "--dry-run", "--", "current"}}},
        // commit
        cli_row{.name = "CommitKeepOldUser",
                .args = {"set", "commit", "-K", "-h", "daemon"},
                .calls = {{"tuvo-set-commit", "-r", R, "-D", "default", "-K", "-h", "daemon", "--",
                           "current"}}},
        cli_row{.name = "CommitEverything",
                .args = {"-v", "3", "set", "commit", "--force", "-Dfirst", "--default-bundle=net",
                         "--fdholder-user=fd", "extra"},
                .calls = {{"tuvo-set-commit", "-v", "3", "-r", R, "-D", "net", "-f", "-h", "fd",
                           "--", "current"}}},
        // save and load
        cli_row{.name = "Save",
                .args = {"set", "save", "mine", "ignored"},
                .calls = {{"tuvo-set-copy", "-r", R, "--", "current", "mine"}}},
        cli_row{.name = "SaveForce",
                .args = {"set", "save", "-f", "mine"},
                .calls = {{"tuvo-set-copy", "-r", R, "-f", "--", "current", "mine"}}},
        cli_row{.name = "SaveEmptyNamePasses",
                .args = {"set", "save", ""},
                .calls = {{"tuvo-set-copy", "-r", R, "--", "current", ""}}},
        cli_row{.name = "SaveWithoutName",
                .args = {"set", "save", "-f"},
                .code = 100,
                .err = "usage: orv set save [ --force ] name\n"},
        cli_row{
            .name = "SaveCurrent", .args = {"set", "save", "current"}, .code = 100, .err = kBadSet},
        cli_row{
            .name = "SaveHidden", .args = {"set", "save", ".hidden"}, .code = 100, .err = kBadSet},
        cli_row{.name = "SaveSlash", .args = {"set", "save", "a/b"}, .code = 100, .err = kBadSet},
        cli_row{
            .name = "SaveNewline", .args = {"set", "save", "a\nb"}, .code = 100, .err = kBadSet},
        cli_row{.name = "Load",
                .args = {"set", "load", "mine"},
                .calls = {{"tuvo-set-copy", "-r", R, "-f", "--", "mine", "current"}}},
        cli_row{.name = "LoadDashName",
                .args = {"-v", "0", "set", "load", "--", "-old set\xff"},
                .calls = {{"tuvo-set-copy", "-v", "0", "-r", R, "-f", "--", "-old set\xff",
                           "current"}}},
        cli_row{.name = "LoadWithoutName",
                .args = {"set", "load"},
                .code = 100,
                .err = "usage: orv set load name\n"},
        cli_row{
            .name = "LoadCurrent", .args = {"set", "load", "current"}, .code = 100, .err = kBadSet},
        cli_row{.name = "LoadTakesNoOption",
                .args = {"set", "load", "-f", "mine"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized short option: f\n"},
        // delete
        cli_row{.name = "Delete",
                .args = {"set", "delete", "old"},
                .calls = {{"tuvo-set-delete", "-v", "1", "-r", R, "--", "old"}}},
        cli_row{.name = "DeleteNamesIntact",
                .args = {"set", "delete", "--", "-old", "with space", "caf\xc3\xa9"},
                .env = {"verbosity=0"},
                .calls = {{"tuvo-set-delete", "-v", "0", "-r", R, "--", "-old", "with space",
                           "caf\xc3\xa9"}}},
        cli_row{.name = "DeleteCurrentDeletesNothing",
                .args = {"set", "delete", "ok", "current", ".x"},
                .code = 100,
                .err = "orvctl: fatal: invalid set name: current\n"},
        cli_row{.name = "DeleteNewline",
                .args = {"set", "delete", "a\nb"},
                .code = 100,
                .err = "orvctl: fatal: invalid set name: a\nb\n"},
        cli_row{.name = "DeleteWithoutNames",
                .args = {"set", "delete", "--"},
                .code = 100,
                .err = "usage: orv set delete names...\n"},
        cli_row{.name = "DeleteTakesNoOption",
                .args = {"set", "delete", "--force", "x"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized boolean option: --force\n"},
        // list and status
        cli_row{.name = "ListWithoutEssentials",
                .args = {"set", "list", "-e", "extra"},
                .calls = {{"tuvo-set-status", "-v", "1", "-r", R, "-L", "--without-essentials",
                           "--", "current"}}},
        cli_row{.name = "ListLastOneWins",
                .args = {"set", "list", "--without-essentials", "-E"},
                .calls = {{"tuvo-set-status", "-v", "1", "-r", R, "-L", "--with-essentials", "--",
                           "current"}}},
        cli_row{.name = "Status",
                .args = {"set", "status"},
                .calls = {{"tuvo-set-status", "-v", "1", "-r", R, "--with-essentials", "--",
                           "current"}}},
        cli_row{.name = "StatusNames",
                .args = {"set", "status", "-e", "current", "with space", "-x\xc3\xa9"},
                .calls = {{"tuvo-set-status", "-v", "1", "-r", R, "--without-essentials", "--",
                           "current", "current", "with space", "-x\xc3\xa9"}}},
        cli_row{.name = "StatusHidden",
                .args = {"set", "status", "ok", ".x"},
                .code = 100,
                .err = kBadService},
        cli_row{.name = "StatusSlash",
                .args = {"set", "status", "a/b"},
                .code = 100,
                .err = kBadService},
        cli_row{.name = "StatusNewline",
                .args = {"set", "status", "a\n"},
                .code = 100,
                .err = kBadService},
        // the group
        cli_row{.name = "NoSubcommand", .args = {"set"}, .code = 100, .err = kGroupUsage},
        cli_row{.name = "UnknownSubcommand",
                .args = {"set", "Enable", "web"},
                .code = 100,
                .err = kGroupUsage},
        cli_row{.name = "NoOptionBeforeSubcommand",
                .args = {"set", "-n", "enable", "web"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized short option: n\n"}),
    [](testing::TestParamInfo<cli_row> const& i) { return std::string(i.param.name); });

// Compares the set group's whole help output, whitespace included. The check section reuses
// kCheckOptionsHelp, so a change to that shared text must match both groups' output.
TEST(SetHelp, PrintsTheHelpText) {
  // Concatenated from literals around kCheckOptionsHelp. The sections for save, load, list,
  // status, the change subcommands, check and commit must appear in exactly this order.
  std::string const text =
      "Usage: orv set subcommand [ options ] [ arguments... ]\n"
      "\n"
      "Subcommands:\n"
      "  help\t\tthis message\n"
      "  save\t\tsave the current set under a user-provided name\n"
      "  load\t\tload a previously saved set\n"
      "  list\t\tlist services in the working set\n"
      "  status\tlist services in the working set with their rx\n"
      "  enable\tenable services\n"
      "  disable\tdisable services\n"
      "  mask\t\tmask services (hide them from the db entirely)\n"
      "  unmask\tunmask services (equivalent to \"disable\")\n"
      "  check\t\tcheck working set and fix inconsistencies\n"
      "  commit\tcommit working set (can then be installed)\n"
      "\n"
      "\n"
      "orv set save options:\n"
      "  -f\t\t--force\t\t\t\toverwrite named set if existing\n"
      "\n"
      "orv set load options: none\n"
      "\n"
      "orv set list options: none\n"
      "\n"
      "orv set status options:\n"
      "  -E\t\t--with-essentials\t\tshow all services, even essential ones (default)\n"
      "  -e\t\t--without-essentials\t\tdon't show essential services\n"
      "\n"
      "orv set enable|disable|mask|unmask options:\n"
      "  -f\t\t--ignore-dependencies\t\tonly change listed services\n"
      "  -n\t\t--dry-run\t\t\tshow what would happen, don't do\n"
      "  -I WHAT\t--if-dependencies-found=WHAT\tWHAT=warn (default) | fail | pull (dependencies "
      "will be brought to the same rx)\n"
      "\n"
      "orv set check options:\n" +
      orvtest::kCheckOptionsHelp +
      "\n"
      "orv set commit options:\n"
      "  -f\t\t--force\t\t\t\tcompile db even if up-to-date\n"
      "  -K\t\t--keep-old\t\t\tkeep old db if any, print its path to stdout\n"
      "  -D BUN\t--default-bundle=BUN\t\tname of the bundle containing enabled+essential "
      "services\n"
      "  -h USER\t--fdholder-user=USER\t\tuser for the orv-fdholderd process (default=root, "
      "it's fine)\n"
      "\n";
  orvtest::expect_help_text("set", "--bogus", text);
}

// Runs orv directly, without the table, to see how three direct-exec subcommands report a tool
// that cannot run. The environment vector given to run holds only PATH.
TEST(SetTools, MissingOrNotExecutable) {
  // Scratch directory whose bin/ becomes the only PATH entry.
  tempdir dir;
  mkdir((dir / "bin").c_str(), 0755);
  // Mode 0644 leaves the script without execute permission, so set enable finds tuvo-set-change
  // but cannot exec it, giving 126 and Permission denied. tuvo-set-status and tuvo-set-delete are
  // never written, so those cases give 127.
  write_file(dir / "bin/tuvo-set-change", "#!/bin/sh\nexit 0\n", 0644);
  // One case per subcommand: its arguments, the tool it should try, the expected exit code and the
  // error text that ends the message.
  struct {
    vec args;
    char const* tool;
    int code;
    char const* error;
  } const cases[] = {
      {{"set", "enable", "web"}, "tuvo-set-change", 126, "Permission denied"},
      {{"set", "status"}, "tuvo-set-status", 127, "No such file or directory"},
      {{"set", "delete", "old"}, "tuvo-set-delete", 127, "No such file or directory"},
  };
  for (auto const& c : cases) {
    // run receives a full argv, so the orv binary path goes first and the case's arguments follow.
    vec argv = {orv_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // PATH names only the scratch bin, so no tool of the same name elsewhere can be found instead.
    result r = run(argv, {"PATH=" + dir.path() + "/bin"});
    // The tool name is streamed into any failure message, so a mismatch shows which case failed.
    EXPECT_EQ(r.code, c.code) << c.tool;
    // All three cases expect "exec" wording, unlike repository init's first stage, which reports
    // "spawn".
    EXPECT_EQ(r.err,
              std::string("orvctl: fatal: unable to exec ") + c.tool + ": " + c.error + "\n");
  }
}

}  // namespace
