// Descriptor wrappers and record locks.
#include "lib/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "support/lock_child.h"
#include "support/run.h"

namespace {

using orvtest::lock_child;
using orvtest::tempdir;
using orvtest::write_file;

// Owns both ends of a pipe and closes any end still at 0 or above. A test that closes an end
// itself, or hands it to another descriptor, updates the field to match.
struct pipe_pair {
  int r = -1, w = -1;
  pipe_pair() {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    r = p[0];
    w = p[1];
  }
  ~pipe_pair() {
    if (r >= 0) close(r);
    if (w >= 0) close(w);
  }
};

// F_GETFD fails on a descriptor number that is not open.
bool is_open(int fd) {
  return fcntl(fd, F_GETFD) >= 0;
}
bool cloexec(int fd) {
  return fcntl(fd, F_GETFD) & FD_CLOEXEC;
}

void on_alarm(int) {}

// Interrupts the next blocking call with SIGALRM (no SA_RESTART) after ms.
struct alarm_soon {
  // Holds the SIGALRM action in force before the constructor, which the destructor puts back.
  struct sigaction old {};
  explicit alarm_soon(int ms) {
    struct sigaction sa {};
    sa.sa_handler = on_alarm;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART, a blocking call that the alarm interrupts fails with EINTR. Any wrapper
    // under test has to retry it itself.
    sa.sa_flags = 0;
    sigaction(SIGALRM, &sa, &old);
    itimerval it{};
    // Only it_value is set, so the timer fires once and does not repeat.
    it.it_value.tv_usec = ms * 1000;
    setitimer(ITIMER_REAL, &it, nullptr);
  }
  ~alarm_soon() {
    itimerval it{};
    setitimer(ITIMER_REAL, &it, nullptr);
    sigaction(SIGALRM, &old, nullptr);
  }
};

TEST(Fd, VectorReadAndWriteMoveAllPiecesAndKeepErrno) {
  pipe_pair p;
  char a[] = "hello, ", b[] = "world";
  iovec out[2] = {{a, 7}, {b, 5}};
  // Setting errno to a value no call produces shows that a successful call leaves errno alone.
  errno = 4242;
  EXPECT_EQ(fd_writev(p.w, out, 2), 12);
  EXPECT_EQ(errno, 4242);
  // A 5-byte x takes "hello", and y takes the remaining 7 bytes, ", world".
  char x[5], y[16];
  iovec in[2] = {{x, sizeof x}, {y, sizeof y}};
  EXPECT_EQ(fd_readv(p.r, in, 2), 12);
  EXPECT_EQ(errno, 4242);
  EXPECT_EQ(std::string(x, 5) + std::string(y, 7), "hello, world");
  close(p.w);
  p.w = -1;
  EXPECT_EQ(fd_readv(p.r, in, 2), 0);  // end of file
  EXPECT_EQ(errno, 4242);
}

TEST(Fd, FailuresReturnMinusOneWithTheCallsErrno) {
  char c;
  iovec v = {&c, 1};
  errno = 0;
  EXPECT_EQ(fd_read(-1, &c, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(fd_write(-1, &c, 1), -1);
  EXPECT_EQ(fd_readv(-1, &v, 1), -1);
  EXPECT_EQ(fd_writev(-1, &v, 1), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(Fd, ReadIsRetriedWhenASignalInterruptsIt) {
  pipe_pair p;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The byte comes well after the 50 ms alarm, so the parent's read is interrupted first.
    // Returning 1 with errno untouched shows that it was retried.
    usleep(300 * 1000);
    (void)!write(p.w, "x", 1);
    _exit(0);
  }
  char c = 0;
  errno = 77;
  ssize_t r;
  {
    alarm_soon a(50);
    r = fd_read(p.r, &c, 1);
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(errno, 77);
  waitpid(pid, nullptr, 0);
}

TEST(Fd, CloseKeepsErrnoEvenWhenItFails) {
  int fd = open("/dev/null", O_RDONLY);
  errno = 55;
  fd_close(fd);
  EXPECT_EQ(errno, 55);
  EXPECT_FALSE(is_open(fd));
  errno = 55;
  // The second close targets a number that is no longer open.
  fd_close(fd);  // already closed: EBADF is swallowed
  EXPECT_EQ(errno, 55);
}

TEST(Fd, CopyOntoItselfFailsWithEinvalAndLeavesItOpen) {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  errno = 0;
  EXPECT_EQ(fd_copy(fd, fd), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(is_open(fd));
  EXPECT_TRUE(cloexec(fd));
  close(fd);
}

TEST(Fd, CopyDuplicatesAndKeepsTheSource) {
  pipe_pair p;
  // The copy target is a number other than the source. Writing through it must reach the same
  // pipe.
  int to = p.w + 10;
  errno = 31;
  EXPECT_EQ(fd_copy(to, p.w), to);
  EXPECT_EQ(errno, 31);
  EXPECT_TRUE(is_open(p.w));
  EXPECT_EQ(fd_write(to, "z", 1), 1);
  char c;
  EXPECT_EQ(fd_read(p.r, &c, 1), 1);
  EXPECT_EQ(c, 'z');
  close(to);
}

TEST(Fd, MoveOntoItselfOnlyClearsCloseOnExec) {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(cloexec(fd));
  EXPECT_EQ(fd_move(fd, fd), 0);
  EXPECT_TRUE(is_open(fd));
  EXPECT_FALSE(cloexec(fd));
  close(fd);
}

TEST(Fd, MoveTransfersAndClosesTheSource) {
  pipe_pair p;
  int to = p.w + 10;
  ASSERT_EQ(fd_move(to, p.w), 0);
  EXPECT_FALSE(is_open(p.w));
  // The destructor now closes the moved descriptor rather than the old number.
  p.w = to;
  EXPECT_EQ(fd_write(to, "m", 1), 1);
}

// A failed move must leave the target open and its close-on-exec flag unchanged.
TEST(Fd, MoveFromAClosedDescriptorLeavesTheTargetAlone) {
  int to = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int from = open("/dev/null", O_RDONLY);
  close(from);
  EXPECT_EQ(fd_move(to, from), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(is_open(to));
  EXPECT_TRUE(cloexec(to));
  close(to);
}

TEST(Fd, UncoeClearsCloseOnExec) {
  pipe_pair p;
  fcntl(p.r, F_SETFD, FD_CLOEXEC);
  EXPECT_EQ(uncoe(p.r), 0);
  EXPECT_FALSE(cloexec(p.r));
  EXPECT_EQ(uncoe(p.r), 0);  // already clear
  EXPECT_EQ(uncoe(-1), -1);
}

TEST(FdLock, NonBlockingAgainstAnotherProcess) {
  tempdir d;
  write_file(d / "lock", "");
  // A lock is refused (0) whenever either side wants a write lock. Only two read locks coexist
  // (1). The last argument 1 asks fd_lock not to wait.
  struct row {
    bool other_w, w;
    int want;
  } rows[] = {
      {true, true, 0},
      {true, false, 0},
      {false, true, 0},
      {false, false, 1},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(std::to_string(r.other_w) + " " + std::to_string(r.w));
    lock_child other(d / "lock", r.other_w);
    ASSERT_TRUE(other.held());
    int fd = open((d / "lock").c_str(), O_RDWR);
    errno = 1234;
    EXPECT_EQ(fd_lock(fd, r.w, 1), r.want);
    // A refusal is a result, not a failure, so errno keeps its value.
    EXPECT_EQ(errno, 1234);
    close(fd);  // releases ours before the next row
  }
}

// The other process says so just before it lets go: when the lock comes,
// that word is already there.
TEST(FdLock, BlockingWaitsForTheReleaseEvenAcrossSignals) {
  tempdir d;
  write_file(d / "lock", "");
  lock_child other(d / "lock", true, 400);
  ASSERT_TRUE(other.held());
  int fd = open((d / "lock").c_str(), O_RDWR);
  int r;
  {
    // The alarm at 50 ms interrupts the wait. fd_lock must go on waiting and return 1 only once
    // the other process releases the lock.
    alarm_soon a(50);
    r = fd_lock(fd, 1, 0);
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(other.let_go()) << "granted while the other process held it";
  close(fd);
}

TEST(FdLock, OtherFailuresReturnMinusOne) {
  errno = 0;
  EXPECT_EQ(fd_lock(-1, 1, 1), -1);
  EXPECT_EQ(errno, EBADF);
  // A write lock needs a descriptor open for writing.
  tempdir d;
  write_file(d / "lock", "");
  int fd = open((d / "lock").c_str(), O_RDONLY);
  // The descriptor is read-only, so the write lock fails with EBADF.
  EXPECT_EQ(fd_lock(fd, 1, 1), -1);
  EXPECT_EQ(errno, EBADF);
  close(fd);
}

}  // namespace
