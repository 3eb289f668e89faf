// The entry point as a user meets it: global options, environment, command
// words, help and version, every diagnostic line and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/names.h"
#include "support/run.h"

using namespace orvtest;

namespace {

// The expected stderr for a run with no command, an unknown or differently cased command, a lone
// "-", or a short option missing its value, always with exit 100. The two sentences share one
// line, joined by a space, and only the end has a newline.
std::string const kUsage =
    "orvctl: usage: orv [ generic options ] command [ command options ] command_arguments... "
    "Type \"orv help\" for details.\n";
// Expected when the live group gets no subcommand, an unknown one, or only "--" after it. Option
// errors inside the group give their own diagnostic instead.
std::string const kLiveUsage =
    "orvctl: usage: orv live subcommand [ subcommand options ] [ services... ] Type \"orv live "
    "help\" for details.\n";
// The exact stdout of the version word, -V and --version. Every row comparing .out to this string
// breaks if the version changes.
std::string const kVersion = "orvctl v0.0.1.1\n";
// The same line whether the value comes from -v, --verbosity= or the verbosity variable. The rows
// reject an empty value, "-1", " 1" and 4294967296, and accept 4294967295 and "007", so the
// accepted values are plain decimal in the unsigned 32-bit range.
std::string const kBadVerbosity = "orvctl: fatal: verbosity must be an unsigned integer\n";
// The color value is matched case-sensitively. The rows show it is only enforced when the run
// reaches a command: a bad value followed by --version or -h still prints version or help with
// exit 0.
std::string const kBadColor = "orvctl: fatal: --color value must be yes, no, or auto\n";
// Compared byte for byte, tabs included. HelpTextIsExact counts its newlines first, so adding or
// dropping a line here must also change that count.
std::string const kHelp =
    "Usage: orv [ global_options... ] command subcommand [ subcommand_options... ] [ args... ]\n"
    "\n"
    "For details about a command and its options, try: orv command help (e.g.: orv live help)\n"
    "\n"
    "Commands:\n"
    "  help\t\tthis message\n"
    "  version\tprint the version of this package\n"
    "  system\tboot and shutdown the system\n"
    "  live\t\tstart and stop services and their dependencies\n"
    "  process\tcontrol individual long-running processes\n"
    "  set\t\tmanipulate sets of services (offline, to later install them live)\n"
    "  repository\tmanipulate the service repository itself\n"
    "\n"
    "Global options:\n"
    "  -h\t\t--help\t\t\tequivalent to \"orv help\"\n"
    "  -V\t\t--version\t\tequivalent to \"orv version\"\n"
    "\n"
    "\t\t--color=yes|no|auto\tdisplay fancy or boring-but-parsable text.\n"
    "\t\t\t\t\tauto is the default: fancy if in a terminal.\n"
    "\n"
    " These options override the values set in orvctl.conf:\n"
    "  -v V\t\t--verbosity=V\t\tverbosity (0 is terse, 1 is normal/default, more is verbose)\n"
    "  -s SCANDIR\t--scandir=SCANDIR\twhere orv-root is running\n"
    "  -l LIVEDIR\t--livedir=LIVEDIR\ttuvo live directory\n"
    "  -r REPODIR\t--repodir=REPODIR\ttuvo service set repository\n"
    "  -c BOOTDB\t--bootdb=BOOTDB\t\tlive database the system is booting on\n"
    "\t\t--stmpdir=STMPDIR\troot-only temporary directory\n"
    "\t\t--storelist=LIST\tlist of service stores\n"
    "\n";

// Each cli_row becomes one test instance, named by its name field through the lambda at the end of
// the instantiation, so names must be distinct and valid test names. Rows that set only .out rely
// on cli_row's defaults for code and err.
class EntryPoint : public testing::TestWithParam<cli_row> {};

TEST_P(EntryPoint, GivesExactOutputAndExitCode) {
  cli_row const& c = GetParam();
  // The program path comes first, then the row's arguments, unchanged and in order.
  std::vector<std::string> argv = {orv_path()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  // The environment given to run is PATH plus the row's entries, so a variable such as verbosity
  // reaches the program only when a row lists it.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  env.insert(env.end(), c.env.begin(), c.env.end());
  result r = run(argv, env);
  // All three results are checked exactly, so any change to a diagnostic's wording or exit code
  // fails the row.
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// Besides errors, the rows fix precedence. Version beats help in either order and in a cluster.
// Help and version ignore any words after them. A bad verbosity is fatal even before help. A -v
// option overrides a bad value in the environment. Long options take a value only with "=", so
// "--verbosity 3" is read as an unknown boolean option.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryPoint,
    testing::Values(
        cli_row{.name = "NoArgument", .args = {}, .code = 100, .err = kUsage},
        cli_row{.name = "OptionsButNoCommand", .args = {"-v", "2"}, .code = 100, .err = kUsage},
        cli_row{.name = "VersionWinsOverHelp", .args = {"--version", "--help"}, .out = kVersion},
        cli_row{.name = "ClusteredHelpVersion", .args = {"-hV"}, .out = kVersion},
        cli_row{.name = "VersionWord", .args = {"version", "ignored"}, .out = kVersion},
        cli_row{.name = "HelpIgnoresWhatFollows", .args = {"-h", "frobnicate"}, .out = kHelp},
        cli_row{.name = "HelpLiveIsMainHelp", .args = {"help", "live"}, .out = kHelp},
        cli_row{.name = "BadVerbosityBeforeHelp",
                .args = {"--verbosity=x", "--help"},
                .code = 100,
                .err = kBadVerbosity},
        cli_row{.name = "EmptyVerbosityEnv",
                .args = {"version"},
                .env = {"verbosity="},
                .code = 100,
                .err = kBadVerbosity},
        cli_row{.name = "NegativeVerbosityEnv",
                .args = {"version"},
                .env = {"verbosity=-1"},
                .code = 100,
                .err = kBadVerbosity},
        cli_row{.name = "VerbosityOver32Bits",
                .args = {"version"},
                .env = {"verbosity=4294967296"},
                .code = 100,
                .err = kBadVerbosity},
        cli_row{.name = "VerbositySpace",
                .args = {"-v", " 1", "version"},
                .code = 100,
                .err = kBadVerbosity},
        cli_row{.name = "VerbosityMax",
                .args = {"version"},
                .env = {"verbosity=4294967295"},
                .out = kVersion},
        cli_row{.name = "VerbosityLeadingZeros",
                .args = {"version"},
                .env = {"verbosity=007"},
                .out = kVersion},
        cli_row{.name = "OptionWinsOverEnv",
                .args = {"-v", "1", "version"},
                .env = {"verbosity=x"},
                .out = kVersion},
        cli_row{.name = "ColorIsCaseSensitive",
                .args = {"--color=YES", "live"},
                .code = 100,
                .err = kBadColor},
        cli_row{
            .name = "BadColorAfterVersion", .args = {"--color=bad", "--version"}, .out = kVersion},
        cli_row{.name = "BadColorAfterHelp", .args = {"--color=bad", "-h"}, .out = kHelp},
        cli_row{.name = "GoodColorsAccepted",
                .args = {"--color=no", "--color=yes", "--color=auto", "version"},
                .out = kVersion},
        cli_row{.name = "ColorYes", .args = {"--color=yes", "version"}, .out = kVersion},
        cli_row{.name = "ColorNo", .args = {"--color=no", "version"}, .out = kVersion},
        // A variable is read by its whole name: a longer name, or the name
        // without "=", is another variable.
        cli_row{.name = "ConfigNameIsTheWholeName",
                .args = {"version"},
                .env = {"verbosityx=bad", "verbosity", "verbosit=bad"},
                .out = kVersion},
        cli_row{.name = "LongValueNeedsEquals",
                .args = {"--verbosity", "3", "live"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized boolean option: --verbosity\n"},
        cli_row{.name = "UnknownLongWithValue",
                .args = {"--frob=3", "version"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized option with argument: --frob=3\n"},
        cli_row{.name = "EmptyLongName",
                .args = {"--=3"},
                .code = 100,
                .err = "orvctl: fatal: invalid option: --=3\n"},
        cli_row{.name = "UnknownShort",
                .args = {"-hx"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized short option: x\n"},
        cli_row{.name = "UnknownCommand", .args = {"frobnicate"}, .code = 100, .err = kUsage},
        cli_row{.name = "CommandIsCaseSensitive", .args = {"Live"}, .code = 100, .err = kUsage},
        cli_row{.name = "DashIsNotACommand", .args = {"-"}, .code = 100, .err = kUsage},
        cli_row{.name = "DoubleDashThenCommand", .args = {"--", "version"}, .out = kVersion},
        cli_row{.name = "OptionWithoutValueAtEnd", .args = {"-s"}, .code = 100, .err = kUsage},
        cli_row{.name = "GroupWithoutSubcommand", .args = {"live"}, .code = 100, .err = kLiveUsage},
        cli_row{.name = "GroupUnknownSubcommand",
                .args = {"live", "frob"},
                .code = 100,
                .err = kLiveUsage},
        cli_row{.name = "GroupRejectsOptions",
                .args = {"live", "-x"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized short option: x\n"},
        cli_row{.name = "GroupRejectsLongOptions",
                .args = {"live", "--frob", "start"},
                .code = 100,
                .err = "orvctl: fatal: unrecognized boolean option: --frob\n"},
        cli_row{
            .name = "GroupDoubleDashOnly", .args = {"live", "--"}, .code = 100, .err = kLiveUsage}),
    [](testing::TestParamInfo<cli_row> const& i) { return std::string(i.param.name); });

// Each of the three spellings must produce the same text on stdout, exit 0 and an empty stderr.
// Here run gets no environment entries at all, unlike the table, where PATH is always set.
TEST(EntryPoint, HelpTextIsExact) {
  // Checking the constant first stops an edited kHelp from silently agreeing with a changed
  // program.
  ASSERT_EQ(std::count(kHelp.begin(), kHelp.end(), '\n'), 29);
  for (char const* word : {"help", "--help", "-h"}) {
    result r = run({orv_path(), word}, {});
    EXPECT_EQ(r.code, 0) << word;
    EXPECT_EQ(r.out, kHelp) << word;
    EXPECT_EQ(r.err, "") << word;
  }
}

// A closed stdout must give the EBADF message and /dev/full the ENOSPC one. Both end with exit 111
// and one line naming the error.
TEST(EntryPoint, StdoutUnwritableGivesExit111) {
  struct {
    char const* word;
    out_mode mode;
    char const* error;
  } const cases[] = {
      {"help", out_mode::closed, "Bad file descriptor"},
      {"version", out_mode::closed, "Bad file descriptor"},
      {"help", out_mode::devfull, "No space left on device"},
      {"version", out_mode::devfull, "No space left on device"},
  };
  for (auto const& c : cases) {
    run_opts o;
    // stdout_mode picks how the child's stdout is set up; every other setting keeps run_opts'
    // defaults.
    o.stdout_mode = c.mode;
    result r = run({orv_path(), c.word}, {}, o);
    EXPECT_EQ(r.code, 111) << c.word;
    // The expected texts are written out literally here, so they must match the strerror wording
    // of the C library the program runs with.
    EXPECT_EQ(r.err, std::string("orvctl: fatal: unable to write to stdout: ") + c.error + "\n")
        << c.word;
  }
}

// The ldd check is skipped for sanitized builds.
TEST(EntryPoint, NeedsOnlyTheCLibrary) {
  if (ORV_SANITIZED) GTEST_SKIP() << "sanitizer runtimes bring their own libraries";
  for (char const* prog : {"orv", "orvctl-helper-echo", "orvctl-helper-kill"}) {
    // A program that was not built is skipped, not failed.
    if (!file_exists(bin_path(prog))) continue;
    result r = run({"/usr/bin/ldd", bin_path(prog)}, {"PATH=/usr/bin:/bin"});
    if (ORV_STATIC_PROGRAMS) {
      // For static builds, ldd's message is searched for in stdout and stderr together, and
      // nothing else is checked.
      EXPECT_NE((r.out + r.err).find("not a dynamic executable"), std::string::npos) << prog;
      continue;
    }
    // For dynamic builds, ldd must succeed, and neither the C++ runtime nor libgcc_s may appear
    // among the libraries it lists.
    ASSERT_EQ(r.code, 0) << prog << r.err;
    EXPECT_EQ(r.out.find("libstdc++"), std::string::npos) << prog << "\n" << r.out;
    EXPECT_EQ(r.out.find("libgcc_s"), std::string::npos) << prog << "\n" << r.out;
  }
}

}  // namespace
