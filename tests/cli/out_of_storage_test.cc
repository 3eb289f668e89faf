// Storage that runs out ends a command with one diagnostic line and 111:
// the programs run with their address space limited, against tools whose
// output, or a live state whose size, needs far more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "support/bigendian.h"
#include "support/names.h"
#include "support/placeholders.h"
#include "support/run.h"

namespace {

using orvtest::be32_words;

// Far above what any build of the programs needs to start, far below what
// the cases ask for.
constexpr size_t kAddressSpace = size_t{64} << 20;

// A tool that prints n bytes of nothing but c.
std::string printing(char const* n, char const* c) {
  return std::string("#!/bin/sh\nhead -c ") + n + " /dev/zero | tr '\\0' '" + c + "'\n";
}

struct row {
  char const* name;
  strings args;  // after orv -l LIVE
  std::function<void(std::string const& tools, std::string const& live)> setup;
  std::string err;  // before ": " and the text for ENOMEM; @LIVE@: the live folder
};

// Rows print as their name in test listings.
void PrintTo(row const& r, std::ostream* os) {
  *os << r.name;
}

class OutOfStorage : public testing::TestWithParam<row> {};

TEST_P(OutOfStorage, EndsWithOneLineAnd111) {
  if (ORV_SANITIZED) GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
  row const& c = GetParam();
  tempdir t;
  std::string const tools = t / "tools", live = t / "live";
  mkdir(tools.c_str(), 0755);
  mkdir(live.c_str(), 0755);
  mkdir((live + "/compiled").c_str(), 0755);
  write_file(live + "/compiled/lock", "");
  c.setup(tools, live);
  strings argv = {orv_path(), "-l", live};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  orvtest::run_opts opts;
  opts.address_space = kAddressSpace;
  result r = run(argv, {"PATH=" + tools + ":/usr/bin:/bin"}, opts);
  EXPECT_EQ(r.code, 111);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "orvctl: fatal: " + orvtest::fill(c.err, {{"LIVE", live}}) + ": " +
                       orvtest::program_strerror(ENOMEM) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutOfStorage,
    testing::Values(
        // The output of a query is read whole before anything is written.
        row{.name = "NamedStatusQueryOutput",
            .args = {"live", "status", "web"},
            .setup =
                [](std::string const& tools, std::string const&) {
                  write_file(tools + "/tuvo-db", printing("268435456", "a"), 0755);
                },
            .err = "unable to read output from tuvo-db"},
        row{.name = "JsonStatusQueryOutput",
            .args = {"live", "status", "--json"},
            .setup =
                [](std::string const& tools, std::string const&) {
                  write_file(tools + "/tuvo", printing("268435456", "a"), 0755);
                },
            .err = "unable to read output from tuvo"},
        // Twenty million names that are up, each looked up in a table.
        row{.name = "JsonStatusTableOfNamesUp",
            .args = {"live", "status", "--json", "web"},
            .setup =
                [](std::string const& tools, std::string const&) {
                  write_file(tools + "/tuvo-db", "#!/bin/sh\necho web\n", 0755);
                  write_file(tools + "/tuvo", printing("20000000", "\\n"), 0755);
                },
            .err = "unable to allocate the list of services up"},
        // A database of 2^32 - 1 services, and no state file yet: both
        // snapshots are taken before the tool runs (none is on the path).
        row{.name = "StartSnapshotsOfAHugeState",
            .args = {"live", "start", "web"},
            .setup =
                [](std::string const&, std::string const& live) {
                  write_file(live + "/compiled/n",
                             be32_words({0x7fffffff, 0x80000000, 0, 0, 0, 0}));
                },
            .err = "unable to allocate state snapshots"},
        // A change that fails reports what changed, from the database. Its
        // two million records (a sparse file of 98 MB whose counts fit its
        // size) need more than the address space holds.
        row{.name = "ReportOfAHugeDatabase",
            .args = {"live", "start", "web"},
            .setup =
                [](std::string const& tools, std::string const& live) {
                  uint32_t const ncommand = 2000000, strings = 16;
                  write_file(live + "/compiled/n", be32_words({ncommand, 0, strings, 0, 0, 0}));
                  std::string const db = live + "/compiled/db";
                  write_file(db, "tuvo-db: start\n");
                  off_t const size = 15 + strings + off_t{49} * ncommand + 14;
                  ASSERT_EQ(truncate(db.c_str(), size), 0);
                  write_file(live + "/state", std::string(ncommand, '\0'));
                  // The tool brings the first service up, then fails.
                  write_file(tools + "/tuvo",
                             "#!/bin/sh\nprintf '\\001' | dd of=" + live +
                                 "/state conv=notrunc 2>/dev/null\nexit 1\n",
                             0755);
                },
            .err = "unable to read @LIVE@/compiled/db"}),
    [](testing::TestParamInfo<row> const& i) { return std::string(i.param.name); });

}  // namespace
