// Every command that spawns, run as boot scripts and cron run it: with no
// PATH at all. The tools are then found through the default search path,
// which test builds point at the stand-ins first.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/names.h"
#include "support/run.h"
#include "support/tuvo_sandbox.h"
#include "testbed/common/tblog.h"

namespace {

class NoPath : public testing::Test, public orvtest::tuvo_sandbox {
 protected:
  void SetUp() override {
    ASSERT_EQ(compile("longrun db\n"
                      "longrun web deps db\n"
                      "oneshot net\n"
                      "bundle default web net\n")
                  .code,
              0);
  }
  // The front end with nothing in its environment but the stand-ins' log.
  result orv(strings args) const {
    args.insert(args.begin(),
                {orv_path(), "-l", live, "-s", scan, "-c", compiled, "-r", t / "repo"});
    return run(args, {"ORV_TB_DIR=" + tb});
  }
  strings tools_run() const {
    strings names;
    for (auto const& c : tb::read_log(tb)) names.push_back(c.argv[0]);
    return names;
  }
};

TEST_F(NoPath, BootThenLiveStartStopRestartAndStatus) {
  result r = orv({"system", "boot"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(live + "/state"), std::string("\1\1\1", 3));

  r = orv({"live", "status", "web", "db"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "web/up\ndb/up\n");
  EXPECT_EQ(r.err, "");

  // A failing run reports by name, so the compiled database is read too.
  write_file(tb + "/tuvo.fail", "db\n");
  r = orv({"live", "stop", "db"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "orvctl: info: the following atomic services have been brought down:\nweb\n");
  r = orv({"live", "restart", "web"});
  EXPECT_EQ(r.code, 0) << r.err;
  r = orv({"live", "status", "web", "db"});
  EXPECT_EQ(r.out, "web/up\ndb/up\n");
}

TEST_F(NoPath, ProcessStatusAndRepositoryInit) {
  result r = tool("tb-svdir", {scan, "web", "down", "age", "5"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = orv({"process", "status", "web"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(scan + "/web" + ": down [0-9]+ seconds\n")))
      << r.out;

  r = orv({"repository", "init"});
  EXPECT_EQ(r.code, 0) << r.err;
  strings names = tools_run();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(strings(names.end() - 2, names.end()), (strings{"tuvo-repo-init", "tuvo-set-new"}));
}

}  // namespace
