// orv live start's report over databases far larger in what they name than
// in what they hold, run under an address-space limit of 64 MB: the report
// takes memory by the size of the file, never by the vector slots or the
// counts that the sizes file claims.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/names.h"
#include "support/placeholders.h"
#include "support/run.h"
#include "support/tuvo_db_bytes.h"

namespace {

using orvtest::compiled_db;
using orvtest::db_sizes;

std::string const kUp = "orvctl: info: the following atomic services have been brought up:\n";

struct memory_case {
  char const* name;
  compiled_db db;
  db_sizes sizes;
  int code;
  std::string out, err;  // @LIVE@ stands for the live directory
};

// Command services s0, s1, ... each with two vectors of `strings` strings
// over the same run of empty strings, stored once.
compiled_db shared_empty_strings(uint32_t services, uint32_t strings) {
  compiled_db b;
  for (uint32_t i = 0; i < services; ++i) b.add_string("s" + std::to_string(i));
  orvtest::db_vector const v{strings, static_cast<uint32_t>(b.strings.size())};
  b.strings += std::string(strings, '\0');
  for (uint32_t i = 0; i < services; ++i) {
    b.records.push_back({.longrun = false, .vec = {v, v}});
    b.records.back().name = static_cast<uint32_t>(b.strings.find("s" + std::to_string(i) + '\0'));
  }
  return b;
}

std::string names_up(uint32_t services) {
  std::string s = kUp;
  for (uint32_t i = 0; i < services; ++i) s += "s" + std::to_string(i) + "\n";
  return s;
}

TEST(LiveReportMemory, ReportsWithinTheFilesSizeWhateverTheVectorsOrCountsName) {
  std::vector<memory_case> cases;
  {
    // 700 kB naming 4,000,020,000 slots: 32 GB of pointers, were they kept.
    compiled_db b = shared_empty_strings(10000, 200000);
    db_sizes const z = b.sizes();
    cases.push_back({"FourBillionSlotsFrom700kB", b, z, 1, names_up(10000), ""});
  }
  {
    compiled_db b = shared_empty_strings(100, 1000);
    db_sizes z = b.sizes();
    z.nvecslots = 0xffffffff;
    cases.push_back({"SizesClaimAllSlots", b, z, 4, "",
                     "orvctl: fatal: invalid service database in @LIVE@/compiled/db\n"});
    z = b.sizes();
    z.strings_size = 0xfffffff0;
    cases.push_back({"SizesClaimAFourGigabyteBlock", b, z, 111, "",
                     "orvctl: fatal: unable to read @LIVE@/compiled/db: " +
                         orvtest::program_strerror(EPIPE) + "\n"});
    z = b.sizes();
    z.nedges = 0x7fffffff;
    cases.push_back({"SizesClaimTwoBillionEdges", b, z, 4, "",
                     "orvctl: fatal: invalid service database in @LIVE@/compiled/db\n"});
  }

  // Sanitizer runtimes reserve terabytes of address space, and valgrind
  // (the memcheck lane wraps orv in a script that runs it) needs more than
  // the limit: no limit there.
  bool const unlimited = ORV_SANITIZED || read_file(orv_path()).rfind("#!", 0) == 0;
  for (memory_case const& c : cases) {
    tempdir t;
    std::string const live = t / "live";
    mkdir(live.c_str(), 0755);
    c.db.write(live + "/compiled", c.sizes);
    write_file(live + "/compiled/lock", "");
    write_file(live + "/lock", "");
    uint32_t const n = c.sizes.nlongrun + c.sizes.ncommand;
    write_file(live + "/state", std::string(n, '\0'));
    write_file(live + "/state.up", std::string(n, '\1'));
    // The change tool brings every service up, then fails.
    mkdir((t / "bin").c_str(), 0755);
    write_file(t / "bin/tuvo", "#!/bin/sh\ncp \"$5/state.up\" \"$5/state\"\nexit 1\n", 0755);
    std::string const limit = unlimited ? "" : "ulimit -v 65536 && ";
    result r = run({"/bin/sh", "-c", limit + "exec \"$@\"", "sh", orv_path(), "-l", live, "live",
                    "start", "all"},
                   {"PATH=" + t / "bin" + ":/usr/bin:/bin"});
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, orvtest::fill(c.err, {{"LIVE", live}})) << c.name;
  }
}

}  // namespace
