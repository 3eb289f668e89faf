// The report of a failed change over a compiled database whose command
// services share their command lines, as a compiler that stores each line
// once writes it: installed by the initialiser stand-in, changed by the
// change stand-in, reported by orv live start and stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/names.h"
#include "support/run.h"
#include "support/tuvo_db_bytes.h"
#include "support/tuvo_sandbox.h"

namespace {

std::string const kUp = "orvctl: info: the following atomic services have been brought up:\n";
std::string const kDown = "orvctl: info: the following atomic services have been brought down:\n";

TEST(LiveReportE2E, ServicesThatShareOneCommandLineAreNamed) {
  orvtest::tuvo_sandbox s;
  std::string const& live = s.live;

  // Thirty command services that all run one eight-word command, stored
  // once; each stops with the last three words of the same line.
  orvtest::compiled_db b;
  orvtest::db_vector const line =
      b.add_vector({"/sbin/mount", "-t", "nfs", "-o", "ro", "--", "srv:/x", "/x"});
  uint32_t tail = line.offset;
  for (int i = 0; i < 5; ++i) tail = static_cast<uint32_t>(b.strings.find('\0', tail) + 1);
  strings names;
  for (int i = 0; i < 30; ++i) {
    names.push_back("j" + std::to_string(i));
    b.add_command(names.back(), line, {3, tail});
  }
  // More strings named than the block has bytes: vectors share them.
  ASSERT_GT(30u * (8 + 3), b.strings.size());
  b.write(s.compiled);
  write_file(s.compiled + "/lock", "");
  result r = s.init();
  ASSERT_EQ(r.code, 0) << r.err;
  strings const env = testbed_env(s.tb);

  strings start = {orv_path(), "-l", live, "live", "start"};
  start.insert(start.end(), names.begin(), names.end());
  write_file(s.tb + "/tuvo.fail", "j20\n");
  r = run(start, env);
  std::string up = kUp;
  for (int i = 0; i < 20; ++i) up += names[i] + "\n";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, up);
  EXPECT_NE(r.err.find("injected failure"), std::string::npos) << r.err;

  // Those twenty go down again until j5, stopped last, fails.
  write_file(s.tb + "/tuvo.fail", "j5\n");
  r = run({orv_path(), "-l", live, "live", "stop", "j19", "j12", "j5", "j0"}, env);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, kDown + "j12\nj19\n");
}

}  // namespace
