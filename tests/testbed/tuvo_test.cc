// The service-manager stand-ins: compiled database bytes, live directory,
// start/stop with dependencies, failure injection, list and atomics.
#include <gtest/gtest.h>

#include <sstream>

#include "support/lock_child.h"
#include "support/names.h"
#include "support/run.h"
#include "support/tuvo_db_bytes.h"
#include "support/tuvo_sandbox.h"
#include "testbed/common/tblog.h"

namespace {

using orvtest::compiled_db;
using orvtest::db_record;
using orvtest::tuvo_sandbox;

TEST(TestbedTuvoCompile, LongrunAndCommandServiceGiveThe129ByteDatabase) {
  tuvo_sandbox s;
  auto r = s.compile("longrun a\noneshot b up x down   # vector 1 empty\n");
  ASSERT_EQ(r.code, 0) << r.err;
  compiled_db expect;
  expect.add_longrun("a");
  db_record& b = expect.add_command("b");
  // Only the up command "x" is given a vector; b's down vector is left as it is, matching the
  // empty vector 1 in the description.
  b.vec[0] = expect.add_vector({"x"});
  // The n file and the db bytes must both match what compiled_db builds for the same two services,
  // and the database must be exactly 129 bytes long.
  EXPECT_EQ(read_file(s.compiled + "/n"), expect.n());
  std::string db = read_file(s.compiled + "/db");
  EXPECT_EQ(db.size(), 129u);
  EXPECT_EQ(db, expect.db());
  EXPECT_TRUE(file_exists(s.compiled + "/lock"));
}

// Here b is index 0 and a is index 1. The first half of deps lists b's dependency (1, which is a).
// The second half lists a's dependent (0, which is b). a has no dependencies, so its empty run
// starts at 1, just after b's.
TEST(TestbedTuvoCompile, DependencyRunsFillTheTwoHalvesOfTheList) {
  tuvo_sandbox s;
  // A bundle in deps stands for its contents.
  auto r = s.compile("longrun b deps grp\nlongrun a\nbundle grp a\n");
  ASSERT_EQ(r.code, 0) << r.err;
  compiled_db expect;
  expect.deps = {1, 0};
  expect.add_longrun("b").dep_count[0] = 1;  // needs a
  db_record& a = expect.add_longrun("a");
  a.dep_count[1] = 1;  // needed by b
  a.dep_start[0] = 1;
  EXPECT_EQ(read_file(s.compiled + "/n"), expect.n());
  EXPECT_EQ(read_file(s.compiled + "/db"), expect.db());
}

// Each case compiles in a fresh sandbox, so earlier failures cannot affect later ones. Each case
// must exit with code 1 and put its message on stderr.
TEST(TestbedTuvoCompile, BadDescriptionsAreRefused) {
  struct {
    char const* text;
    char const* message;
  } const cases[] = {
      {"longrun a deps nowhere\n", "unknown service name: nowhere"},
      {"longrun a\noneshot a\n", "duplicate name: a"},
      {"longrun a deps b\nlongrun b deps a\n", "dependency cycle"},
      {"bundle x y\nbundle y x\nlongrun a deps x\n", "contains itself"},
      {"service a\n", "unknown statement"},
      {"longrun a extra\n", "unexpected word"},
  };
  for (auto const& c : cases) {
    tuvo_sandbox s;
    auto r = s.compile(c.text);
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << r.err;
  }
}

// log <- web -> net -> mounts (essential); "default" = web; cron alone.
constexpr char description[] =
    "longrun log\n"
    "longrun web deps log net\n"
    "longrun cron\n"
    "oneshot net deps mounts\n"
    "oneshot mounts up mount -a down umount -a\n"
    "bundle default web\n"
    "bundle all default cron\n"
    "essential mounts\n";

// Each test gets its own sandbox built from description by make(..., true). The fixture derives
// from tuvo_sandbox, so tests use live, compiled, tb, tool and init directly.
class TestbedTuvo : public ::testing::Test, public tuvo_sandbox {
 protected:
  void SetUp() override {
    auto r = make(description, true);
    ASSERT_EQ(r.code, 0) << r.err;
  }

  // The helper puts "--no-lock -l live --" in front of the command. The call then skips the live
  // lock, and everything after "--" is treated as the command and its names.
  result tuvo(std::vector<std::string> args, std::vector<std::string> const& env = {}) {
    args.insert(args.begin(), {"--no-lock", "-l", live, "--"});
    return tool("tuvo", args, env);
  }
  // State bytes in index order: log web cron net mounts.
  std::string state() { return read_file(live + "/state"); }
};

// Builds a string of raw byte values, for comparing against the state file.
std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// Right after make, all five services are down. A second init on the same live directory must
// fail.
TEST_F(TestbedTuvo, InitMakesTheLiveDirectoryAndRefusesToRunTwice) {
  EXPECT_EQ(state(), bytes({0, 0, 0, 0, 0}));
  EXPECT_TRUE(file_exists(live + "/lock"));
  EXPECT_TRUE(file_exists(live + "/compiled/lock"));
  EXPECT_EQ(read_file(live + "/compiled/db"), read_file(compiled + "/db"));
  auto r = init(true);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("already initialised"), std::string::npos);
}

// Starting default (web) also brings up log, net and mounts. Stopping net also stops its dependent
// web, but leaves log and mounts up. Starting cron and the already-up mounts succeeds and changes
// only cron.
TEST_F(TestbedTuvo, StartPullsDependenciesAndStopTakesDependents) {
  auto r = tuvo({"start", "default"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(state(), bytes({1, 1, 0, 1, 1}));
  r = tuvo({"stop", "net"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(state(), bytes({1, 0, 0, 0, 1}));
  r = tuvo({"start", "cron", "mounts"});  // already up: no change, success
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(state(), bytes({1, 0, 1, 0, 1}));
}

// The tuvo.fail file in tb names web as the service that fails.
TEST_F(TestbedTuvo, InjectedFailureLeavesThePartialChange) {
  write_file(tb + "/tuvo.fail", "web\n");
  auto r = tuvo({"start", "all"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("web"), std::string::npos);
  // Dependencies came first; web and what comes after it did not.
  EXPECT_EQ(state(), bytes({1, 0, 0, 1, 1}));
}

// In this dry run, dependents come before the service they need: web, then net, then mounts. State
// is unchanged. An unknown name fails the whole stop, so web stays up too.
TEST_F(TestbedTuvo, DryRunAndUnknownNamesChangeNothing) {
  auto r = tuvo({"start", "web"}, {});
  ASSERT_EQ(r.code, 0);
  r = tool("tuvo", {"--no-lock", "-v", "1", "-n1", "-l", live, "--", "stop", "mounts"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "would stop web\nwould stop net\nwould stop mounts\n");
  EXPECT_EQ(state(), bytes({1, 1, 0, 1, 1}));
  r = tuvo({"stop", "web", "nosuch"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("nosuch"), std::string::npos);
  EXPECT_EQ(state(), bytes({1, 1, 0, 1, 1}));
}

// With default up, -u and -d select up or down services. -e leaves out the essential mounts and -E
// keeps it. Names after list narrow the output to those given: cron is down, so only web is
// printed.
TEST_F(TestbedTuvo, ListAndAtomicsFollowTheFlagLetters) {
  ASSERT_EQ(tuvo({"start", "default"}).code, 0);
  struct {
    std::vector<std::string> args;
    char const* out;
  } const cases[] = {
      {{"-l", live, "-buae", "list"}, "log\nweb\nnet\n"},
      {{"-l", live, "-buaE", "list"}, "log\nweb\nnet\nmounts\n"},
      {{"-l", live, "-bdae", "list"}, "cron\n"},
      {{"-l", live, "-bae", "--", "list"}, "log\nweb\nnet\n"},
      {{"-l", live, "-bua", "list", "cron", "web"}, "web\n"},
  };
  for (auto const& c : cases) {
    auto r = tool("tuvo", c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    // c.args[2] is the flag word, and it labels which case failed.
    EXPECT_EQ(r.out, c.out) << c.args[2];
  }
  // atomics expands bundles: all becomes web and cron. Under -e, mounts is dropped. An unknown
  // name prints nothing and exits 1.
  auto r = tool("tuvo-db", {"-l", live, "-be", "--", "atomics", "all", "log", "mounts"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "web\ncron\nlog\n");
  r = tool("tuvo-db", {"-l", live, "-bE", "--", "atomics", "mounts", "default"});
  EXPECT_EQ(r.out, "mounts\nweb\n");
  r = tool("tuvo-db", {"-l", live, "-be", "--", "atomics", "web", "nosuch"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("nosuch"), std::string::npos);
}

// After everything is started, -d in change stops every service except the essential mounts. -D
// also takes mounts down.
TEST_F(TestbedTuvo, StopEverythingKeepsEssentialsUnlessAsked) {
  ASSERT_EQ(tool("tuvo", {"-l", live, "-b", "--", "start", "all"}).code, 0);
  EXPECT_EQ(state(), bytes({1, 1, 1, 1, 1}));
  auto r = tool("tuvo", {"-l", live, "-bda", "--", "change"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(state(), bytes({0, 0, 0, 0, 1}));
  r = tool("tuvo", {"-l", live, "-bDa", "--", "change"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(state(), bytes({0, 0, 0, 0, 0}));
}

// While another process holds the live lock, tuvo without --no-lock exits 111 and changes nothing.
// The helper's --no-lock lets the same start go through.
TEST_F(TestbedTuvo, TakesTheLiveLockUnlessToldNotTo) {
  orvtest::lock_child other(live + "/lock", true);
  ASSERT_TRUE(other.held());
  auto r = tool("tuvo", {"-l", live, "--", "start", "cron"});
  EXPECT_EQ(r.code, 111);
  EXPECT_EQ(state(), bytes({0, 0, 0, 0, 0}));
  r = tuvo({"start", "cron"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(state(), bytes({0, 0, 1, 0, 0}));
}

// With ORV_TB_DELAY_MS=200, the timeline must hold a begin and an end from the same pid. They must
// be at least 200 ms apart, counted as 200000000 in the timeline's units. The last recorded call
// must be the exact argv the helper built.
TEST_F(TestbedTuvo, ChangeRunsLeaveATimelineAndRecordTheirCall) {
  auto r = tuvo({"start", "web"}, {"ORV_TB_DELAY_MS=200"});
  ASSERT_EQ(r.code, 0);
  std::istringstream tl(read_file(tb + "/timeline"));
  std::string w1, w2;
  long p1, p2;
  long long n1, n2;
  ASSERT_TRUE(tl >> w1 >> p1 >> n1 >> w2 >> p2 >> n2);
  EXPECT_EQ(w1, "begin");
  EXPECT_EQ(w2, "end");
  EXPECT_EQ(p1, p2);
  EXPECT_GE(n2 - n1, 200000000LL);
  auto calls = tb::read_log(tb);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().argv, (std::vector<std::string>{testbed_bin() + "/tuvo", "--no-lock", "-l",
                                                         live, "--", "start", "web"}));
}

}  // namespace
