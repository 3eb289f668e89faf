// Live directory locks (against a second process), state size and state.
#include "data/tuvo_live.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/lock_child.h"
#include "support/run.h"
#include "support/tuvo_db_bytes.h"

namespace {

using orvtest::lock_child;

// Whether another process could take path exclusively right now.
bool free_for_others(std::string const& path) {
  return lock_child(path, true).held();
}

class TuvoLive : public ::testing::Test {
 protected:
  orvtest::tempdir live;
  std::string compiled = live / "compiled";
  // The -7 sentinels let tests check that tuvo_lock leaves both descriptors untouched when a level
  // is 0 or the call fails; TearDown closes only values of 0 or more.
  int livefd = -7, compiledfd = -7;

  void SetUp() override { ASSERT_EQ(mkdir(compiled.c_str(), 0755), 0); }
  void TearDown() override {
    if (livefd >= 0) close(livefd);
    if (compiledfd >= 0) close(compiledfd);
  }
  // Levels, as the tests use them: 0 takes no lock, 1 a shared one, 2 an exclusive one; blocking 0
  // fails at once, 1 waits.
  int lock(int live_mode, int compiled_mode, int blocking) {
    return tuvo_lock(live.path().c_str(), live_mode, &livefd, compiled.c_str(), compiled_mode,
                     &compiledfd, blocking);
  }
};

TEST_F(TuvoLive, NoLevelsTouchNothing) {
  EXPECT_EQ(lock(0, 0, 0), 1);
  EXPECT_EQ(livefd, -7);
  EXPECT_EQ(compiledfd, -7);
  EXPECT_FALSE(orvtest::file_exists(live / "lock"));
}

TEST_F(TuvoLive, ExclusiveLockCreatesAnEmptyFileWithModeLessUmask) {
  // The file mode is 0644 less the umask: 022 gives 0644, 027 gives 0640, 0 gives 0644.
  for (mode_t mask : {022, 027, 0}) {
    unlink((live / "lock").c_str());
    mode_t const old = umask(mask);
    int const r = lock(2, 0, 0);
    umask(old);
    ASSERT_EQ(r, 1);
    struct stat st;
    ASSERT_EQ(stat((live / "lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
    EXPECT_EQ(compiledfd, -7);
    EXPECT_TRUE(fcntl(livefd, F_GETFD) & FD_CLOEXEC);
    close(livefd);
    livefd = -7;
  }
  // Content left in an existing lock file is truncated away when the exclusive lock is taken.
  orvtest::write_file(live / "lock", "left over");
  ASSERT_EQ(lock(2, 0, 0), 1);
  EXPECT_EQ(orvtest::read_file(live / "lock"), "");
}

TEST_F(TuvoLive, BothLocksAreHeldWithTheirLevels) {
  orvtest::write_file(compiled + "/lock", "");
  ASSERT_EQ(lock(2, 1, 0), 1);
  EXPECT_TRUE(fcntl(compiledfd, F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(free_for_others(live / "lock"));
  EXPECT_FALSE(free_for_others(compiled + "/lock"));  // shared: no one may take it exclusively
  lock_child reader(compiled + "/lock", false);
  EXPECT_TRUE(reader.held());  // but sharing it is fine
}

TEST_F(TuvoLive, LockHeldElsewhereIsBusyAndReleasesTheFirst) {
  orvtest::write_file(live / "lock", "");
  orvtest::write_file(compiled + "/lock", "");
  struct {
    char const* what;
    std::string held;
    int live_mode, compiled_mode;
  } const cases[] = {
      {"live lock held", live / "lock", 2, 1},
      {"compiled lock held exclusively", compiled + "/lock", 2, 1},
      {"compiled lock held, exclusive wanted alone", compiled + "/lock", 0, 2},
  };
  // In every case a child holds one file exclusively, so the non-blocking call must fail with
  // EBUSY and write neither descriptor.
  for (auto const& c : cases) {
    lock_child h(c.held, true);
    ASSERT_TRUE(h.held()) << c.what;
    errno = 0;
    EXPECT_EQ(lock(c.live_mode, c.compiled_mode, 0), 0) << c.what;
    EXPECT_EQ(errno, EBUSY) << c.what;
    EXPECT_EQ(livefd, -7) << c.what;
    EXPECT_EQ(compiledfd, -7) << c.what;
    h.release();
    // The live lock being free again shows that a failure on the compiled lock does not keep a
    // live lock already taken.
    EXPECT_TRUE(free_for_others(live / "lock")) << c.what;
  }
}

TEST_F(TuvoLive, MissingCompiledLockFileReleasesTheLiveLock) {
  errno = 0;
  // SetUp makes the compiled directory but no lock file in it, so even a blocking call fails with
  // ENOENT instead of creating that file.
  EXPECT_EQ(lock(2, 1, 1), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(livefd, -7);
  EXPECT_TRUE(free_for_others(live / "lock"));
}

// The other process says so just before it lets go: when the lock comes,
// that word is already there.
TEST_F(TuvoLive, BlockingWaitsForTheOtherProcess) {
  orvtest::write_file(live / "lock", "");
  lock_child h(live / "lock", true, 300);
  ASSERT_TRUE(h.held());
  ASSERT_EQ(lock(2, 0, 1), 1);
  // let_go() is true only if the child had announced its release before the lock was granted here.
  EXPECT_TRUE(h.let_go()) << "granted while the other process held it";
  EXPECT_FALSE(free_for_others(live / "lock"));
}

std::string sizes(uint32_t ncommand, uint32_t nlongrun) {
  // A 24-byte sizes file with only the two service counts set and the other four zero.
  return orvtest::db_sizes_bytes({.ncommand = ncommand, .nlongrun = nlongrun});
}

TEST_F(TuvoLive, StateSizeComesFromTheCompiledSizesFile) {
  // The 77s reveal any output written by a failing call.
  uint32_t nl = 77, nc = 77;
  orvtest::write_file(compiled + "/n", sizes(2, 3));
  ASSERT_EQ(tuvo_live_state_size(live.path().c_str(), &nl, &nc), 1);
  // nl gets nlongrun and nc gets ncommand: sizes(2, 3) yields 3 and 2.
  EXPECT_EQ(nl, 3u);
  EXPECT_EQ(nc, 2u);

  struct {
    char const* what;
    std::string n;
    int err;
  } const bad[] = {
      {"short sizes file", sizes(2, 3).substr(0, 23), EPIPE},
      {"long sizes file", sizes(2, 3) + "x", EINVAL},
      {"counts that add up past 32 bits", sizes(0x80000000, 0x80000000), EINVAL},
  };
  for (auto const& b : bad) {
    orvtest::write_file(compiled + "/n", b.n);
    nl = nc = 77;
    errno = 0;
    EXPECT_EQ(tuvo_live_state_size(live.path().c_str(), &nl, &nc), 0) << b.what;
    EXPECT_EQ(errno, b.err) << b.what;
    EXPECT_EQ(nl, 77u) << b.what;
    EXPECT_EQ(nc, 77u) << b.what;
  }
  errno = 0;
  EXPECT_EQ(tuvo_live_state_size((live / "nowhere").c_str(), &nl, &nc), 0);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(TuvoLive, StateKeepsOnlyTheUpDownBit) {
  // Only the low bit of each byte is kept: 03→01, 00→00, fe→00, 01→01, 02→00. Reading fewer bytes
  // than the file holds succeeds; asking for 6 from this 5-byte file fails with EINVAL.
  orvtest::write_file(live / "state", std::string("\x03\x00\xfe\x01\x02", 5));
  struct {
    uint32_t n;
    int result;
    std::string expected;
  } const reads[] = {
      {3, 1, std::string("\x01\x00\x00", 3)},
      {4, 1, std::string("\x01\x00\x00\x01", 4)},
      {5, 1, std::string("\x01\x00\x00\x01\x00", 5)},
      {6, 0, ""},
      {0, 1, ""},
  };
  for (auto const& r : reads) {
    // The extra 0x55 byte after the first n catches any write past n.
    std::string buf(r.n + 1, '\x55');
    errno = 0;
    EXPECT_EQ(tuvo_live_state_read(live.path().c_str(), buf.data(), r.n), r.result) << r.n;
    if (r.result) {
      EXPECT_EQ(buf.substr(0, r.n), r.expected) << r.n;
      EXPECT_EQ(buf[r.n], '\x55') << "wrote past n=" << r.n;
    } else {
      EXPECT_EQ(errno, EINVAL) << r.n;
    }
  }
  unlink((live / "state").c_str());
  char c;
  // Without the state file even n = 0 fails with ENOENT, so the file is opened before the length
  // matters.
  for (uint32_t n : {0u, 1u}) {
    errno = 0;
    EXPECT_EQ(tuvo_live_state_read(live.path().c_str(), &c, n), 0);
    EXPECT_EQ(errno, ENOENT);
  }
}

}  // namespace
