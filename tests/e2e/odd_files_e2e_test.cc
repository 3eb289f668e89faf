// Every file orv reads or locks, replaced by each kind of file that is not a
// regular one, or by a link to it: orv refuses it at once with its usual
// diagnostic and exit code, never waits on it, and, leading a session of
// its own, never takes a terminal met there as its controlling terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "support/json_check.h"
#include "support/names.h"
#include "support/odd_files.h"
#include "support/placeholders.h"
#include "support/run.h"
#include "support/tuvo_sandbox.h"
#include "testbed/common/tblog.h"

namespace {

using orvtest::odd_files;
using orvtest::odd_row;
using orvtest::program_strerror;

// Where a file lies and what orv says when it cannot read it. In the
// texts, @LIVE@ and @SCAN@ stand for the live and scan folders, @E@ for
// the error's text and @J@ for the JSON form's words for it.
struct place {
  char const* name = "";
  char const* path = "";  // under the sandbox folder
  bool write = false;     // opened as the live lock: created, emptied, no link followed
  strings args{};         // after orv's global options
  int code = 111;
  std::string out{};
  std::string err{};
  bool tool_runs = false;  // read by the report after a failed change run
};

void PrintTo(place const& p, std::ostream* os) {
  *os << p.name;
}

std::string const kVtalrmWarning = "orvctl: warning: signal " + std::to_string(SIGVTALRM) +
                                   " is not natively supported by orv-send, cannot ensure "
                                   "reliability\n";

place const kPlaces[] = {
    {.name = "LiveLock",
     .path = "live/lock",
     .write = true,
     .args = {"live", "start", "web"},
     .err = "orvctl: fatal: unable to take lock in @LIVE@: @E@\n"},
    {.name = "CompiledLock",
     .path = "live/compiled/lock",
     .args = {"live", "stop", "web"},
     .err = "orvctl: fatal: unable to take lock in @LIVE@: @E@\n"},
    {.name = "SizesFile",
     .path = "live/compiled/n",
     .args = {"live", "restart", "web"},
     .err = "orvctl: fatal: unable to read state size in @LIVE@: @E@\n"},
    {.name = "StateFile",
     .path = "live/state",
     .args = {"live", "start", "web"},
     .err = "orvctl: fatal: unable to read state in @LIVE@: @E@\n"},
    {.name = "Database",
     .path = "live/compiled/db",
     .args = {"live", "start", "web"},
     .err = "orvctl: fatal: unable to read @LIVE@/compiled/db: @E@\n",
     .tool_runs = true},
    {.name = "StatusRecordForKill",
     .path = "scan/web/supervise/status",
     .args = {"process", "kill", "-s", "VTALRM", "web"},
     .err = kVtalrmWarning +
            "orvctl: fatal: unable to read status file for service @SCAN@/web: @E@\n"},
    {.name = "StatusRecordForJson",
     .path = "scan/web/supervise/status",
     .args = {"process", "status", "--json", "web"},
     .code = 1,
     .out = R"([{"service":"web","dir":"@SCAN@/web","logger":false,"up":false,"error":"@J@"}])"},
};

class OddFiles : public testing::TestWithParam<place>, public orvtest::tuvo_sandbox {
 protected:
  // A live folder over db and web, a supervised web, and a change tool of
  // the test's own, which notes that it ran, moves db up and fails: the
  // report then reads the database. No other tool is needed.
  void SetUp() override {
    mkdir(bin.c_str(), 0755);
    ASSERT_EQ(make("longrun db\nlongrun web deps db\n").code, 0);
    ASSERT_EQ(tool("tb-svdir", {scan, "web", "down"}).code, 0);
    write_file(bin + "/tuvo",
               "#!/bin/sh\nwhile [ \"$1\" != -l ]; do shift; done\n: >'" + ran +
                   "'\nprintf '\\001\\000' >\"$2/state\"\nexit 1\n",
               0755);
    for (place const& p : kPlaces) originals.push_back({t / p.path, read_file(t / p.path)});
  }
  // Every file as it was, the tool's traces gone.
  void restore() const {
    for (auto const& [path, content] : originals) {
      orvtest::remove_node(path);
      write_file(path, content);
    }
    orvtest::remove_node(ran);
    orvtest::remove_node(tb + "/log");
  }

  std::string const bin = t / "bin", ran = t / "tuvo-ran";
  std::vector<std::pair<std::string, std::string>> originals;
};

TEST_P(OddFiles, EachKindIsRefusedAtOnceWithTheUsualDiagnostic) {
  place const& p = GetParam();
  odd_files odd;
  strings argv = {orv_path(), "-l", live, "-s", scan};
  argv.insert(argv.end(), p.args.begin(), p.args.end());
  strings const env = {"PATH=" + bin + ":" + testbed_bin() + ":/usr/bin:/bin", "ORV_TB_DIR=" + tb};
  for (odd_row const& row : odd.rows()) {
    SCOPED_TRACE(row.name);
    restore();
    odd.make(row, t / p.path);
    int const e = odd.refusal(row, p.write);
    std::string const words =
        e == EINVAL ? "status record is not a regular file" : program_strerror(e);
    orvtest::placeholders const values = {
        {"LIVE", live}, {"SCAN", scan}, {"E", program_strerror(e)}, {"J", words}};

    result const r = run(argv, env, {.timeout_seconds = 10, .session_leader = true});
    ASSERT_EQ(r.signal, 0) << "orv waited on it until killed";
    EXPECT_EQ(r.code, p.code);
    EXPECT_EQ(r.err, orvtest::fill(p.err, values));
    if (p.out.empty())
      EXPECT_EQ(r.out, "");
    else
      EXPECT_EQ(json_canonical(r.out), orvtest::fill(p.out, values));
    EXPECT_FALSE(r.hangup) << "orv took " << odd.terminal() << " as its controlling terminal";
    EXPECT_EQ(file_exists(ran), p.tool_runs);
    EXPECT_TRUE(tb::read_log(tb).empty()) << "a stand-in ran";
  }
}

INSTANTIATE_TEST_SUITE_P(Places, OddFiles, testing::ValuesIn(kPlaces),
                         [](testing::TestParamInfo<place> const& i) { return i.param.name; });

}  // namespace
