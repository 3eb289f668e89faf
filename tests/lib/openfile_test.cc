// The open routines: their flags, and every kind of file that is not the
// expected one refused at once, without a terminal becoming the controlling
// one of a session leader.
#include "lib/openfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/odd_files.h"
#include "support/run.h"

namespace {

using orvtest::odd_files;
using orvtest::odd_kind;
using orvtest::odd_row;
using orvtest::tempdir;
using orvtest::write_file;

bool cloexec(int fd) {
  return fcntl(fd, F_GETFD) & FD_CLOEXEC;
}
bool nonblock(int fd) {
  return fcntl(fd, F_GETFL) & O_NONBLOCK;
}

TEST(OpenFile, EachRoutineOpensWhatItExpectsWithItsFlags) {
  tempdir d;
  write_file(d / "f", "data");
  int const dir = open(d.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  struct row {
    char const* name;
    std::function<int()> open_it;
    int mode;
    bool nonblock, cloexec;
  } const rows[] = {
      {"openc_read", [&] { return openc_read((d / "f").c_str()); }, O_RDONLY, true, true},
      {"openc_readat", [&] { return openc_readat(dir, "f"); }, O_RDONLY, true, true},
      {"openc_dir", [&] { return openc_dir(d.path().c_str()); }, O_RDONLY, true, true},
      {"openc_lock shared", [&] { return openc_lock((d / "f").c_str(), 0); }, O_RDONLY, true, true},
      {"openc_lock exclusive", [&] { return openc_lock((d / "f").c_str(), 1); }, O_RDWR, true,
       true},
      {"open_devnull read", [] { return open_devnull(0); }, O_RDONLY, false, false},
      {"open_devnull write", [] { return open_devnull(1); }, O_WRONLY, false, false},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.name);
    errno = 4321;
    int const fd = r.open_it();
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(errno, 4321);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, r.mode);
    EXPECT_EQ(nonblock(fd), r.nonblock);
    EXPECT_EQ(cloexec(fd), r.cloexec);
    close(fd);
  }
  errno = 0;
  EXPECT_EQ(openc_read((d / "missing").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(openc_lock((d / "missing").c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  close(dir);
}

// The exclusive lock empties its file, but not one that has another name:
// that would empty the file a hard link shares. Shared locks read only.
TEST(OpenFile, ExclusiveLockEmptiesOnlyAFileOfItsOwn) {
  tempdir d;
  std::string const lock = d / "lock", precious = d / "precious";
  write_file(lock, "left over");
  int fd = openc_lock(lock.c_str(), 1);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(orvtest::read_file(lock), "");

  ASSERT_EQ(unlink(lock.c_str()), 0);
  write_file(precious, "precious\n");
  ASSERT_EQ(link(precious.c_str(), lock.c_str()), 0);
  errno = 0;
  EXPECT_EQ(openc_lock(lock.c_str(), 1), -1);
  EXPECT_EQ(errno, EMLINK);
  EXPECT_EQ(orvtest::read_file(precious), "precious\n");
  fd = openc_lock(lock.c_str(), 0);
  EXPECT_GE(fd, 0);
  close(fd);
}

// What an open did in a child of its own that leads a session without a
// controlling terminal: its result and errno, and whether the child has a
// controlling terminal afterwards. An open that waits is ended by an alarm,
// which fails the row.
struct session_open {
  int fd = 0;
  int err = 0;
  bool took_terminal = true;
  int signal = 0;
};

session_open open_in_session(std::function<int()> const& open_it) {
  orvtest::child_result const c = orvtest::in_child([&] {
    alarm(10);
    if (setsid() < 0) _exit(125);
    errno = 0;
    int const fd = open_it();
    int const e = errno;
    int const tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    char out[64];
    int const n = std::snprintf(out, sizeof out, "%d %d %d", fd, e, tty >= 0);
    (void)!write(1, out, static_cast<size_t>(n));
    _exit(0);
  });
  session_open r;
  r.signal = c.signal;
  int took = 1;
  if (std::sscanf(c.out.c_str(), "%d %d %d", &r.fd, &r.err, &took) != 3) r.fd = -2;
  r.took_terminal = took;
  return r;
}

std::string const kPlace = "place";

// Every routine that reads or locks, on the place in folder d.
struct reader {
  char const* name;
  bool write;  // opens to write, creating the file and following no link
  std::function<int(std::string const& d, int dirfd, std::string const& name)> open_it;
};

std::vector<reader> const kReaders = {
    {"openc_read", false,
     [](std::string const& d, int, std::string const& n) { return openc_read((d + n).c_str()); }},
    {"openc_readat", false,
     [](std::string const&, int dirfd, std::string const& n) {
       return openc_readat(dirfd, n.c_str());
     }},
    {"openc_lock shared", false,
     [](std::string const& d, int, std::string const& n) {
       return openc_lock((d + n).c_str(), 0);
     }},
    {"openc_lock exclusive", true,
     [](std::string const& d, int, std::string const& n) {
       return openc_lock((d + n).c_str(), 1);
     }},
};

void expect_refused(session_open const& o, int want) {
  EXPECT_EQ(o.signal, 0) << "the open waited";
  EXPECT_EQ(o.fd, -1);
  EXPECT_EQ(o.err, want) << strerror(o.err) << ", not " << strerror(want);
  EXPECT_FALSE(o.took_terminal);
}

TEST(OpenFile, EveryOtherKindOfFileIsRefusedAtOnceWithoutTakingATerminal) {
  odd_files odd;
  tempdir t;
  std::string const d = t.path() + "/";
  int const dirfd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirfd, 0);
  for (auto const& rd : kReaders) {
    for (odd_row const& row : odd.rows()) {
      SCOPED_TRACE(std::string(rd.name) + ", " + row.name);
      odd.make(row, t / kPlace);
      expect_refused(open_in_session([&] { return rd.open_it(d, dirfd, kPlace); }),
                     odd.refusal(row, rd.write));
    }
    // The terminal by its own name, where no link stands in the way.
    SCOPED_TRACE(std::string(rd.name) + ", the terminal itself");
    std::string const& tty = odd.terminal();
    std::string const tty_dir = tty.substr(0, tty.rfind('/') + 1);
    int const ttydirfd = open(tty_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(ttydirfd, 0);
    expect_refused(
        open_in_session([&] { return rd.open_it(tty_dir, ttydirfd, tty.substr(tty_dir.size())); }),
        EINVAL);
    close(ttydirfd);
  }
  close(dirfd);
}

// The folder routine takes a folder, or a link to one, and nothing else.
TEST(OpenFile, DirectoryRoutineOpensOnlyDirectories) {
  odd_files odd;
  tempdir t;
  std::string const place = t / kPlace;
  for (odd_row const& row : odd.rows()) {
    SCOPED_TRACE(row.name);
    odd.make(row, place);
    session_open const o = open_in_session([&] { return openc_dir(place.c_str()); });
    if (row.kind == odd_kind::directory) {
      EXPECT_GE(o.fd, 0);
      EXPECT_FALSE(o.took_terminal);
    } else {
      expect_refused(o, ENOTDIR);
    }
  }
  SCOPED_TRACE("regular file");
  orvtest::remove_node(place);
  write_file(place, "");
  expect_refused(open_in_session([&] { return openc_dir(place.c_str()); }), ENOTDIR);
  SCOPED_TRACE("the terminal itself");
  expect_refused(open_in_session([&] { return openc_dir(odd.terminal().c_str()); }), ENOTDIR);
}

}  // namespace
