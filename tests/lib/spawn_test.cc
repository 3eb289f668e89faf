// Spawning children and waiting for them.
#include "lib/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/strerr.h"
#include "lib/wait.h"
#include "support/child.h"
#include "support/run.h"

extern char** environ;

namespace {

using orvtest::read_all;
using orvtest::tempdir;
using orvtest::write_file;

char const* const kNoEnv[] = {nullptr};

int wait_for(pid_t pid) {
  int st = 0;
  EXPECT_EQ(waitpid_nointr(pid, &st, 0), pid);
  return st;
}

// Runs a shell command line as a spawned child and returns its wait status.
int sh_status(char const* cmd, uint16_t flags = 0) {
  char const* argv[] = {"sh", "-c", cmd, nullptr};
  pid_t pid = cspawn("sh", argv, kNoEnv, flags, nullptr, 0);
  EXPECT_NE(pid, 0) << strerror(errno);
  return pid ? wait_for(pid) : -1;
}

// Sets PATH for the life of the object, restoring the old value after.
struct path_guard {
  std::string old;
  bool had;
  explicit path_guard(char const* value) {
    char const* p = getenv("PATH");
    had = p != nullptr;
    if (had) old = p;
    if (value)
      setenv("PATH", value, 1);
    else
      unsetenv("PATH");
  }
  ~path_guard() {
    if (had)
      setenv("PATH", old.c_str(), 1);
    else
      unsetenv("PATH");
  }
};

TEST(Spawn, ExitCodesAndSignalsGiveTheDocumentedStatus) {
  struct row {
    char const* cmd;
    int want;
  } rows[] = {
      {"exit 0", 0},     {"exit 5", 5},     {"exit 127", 127},       {"exit 128", 128},
      {"exit 200", 128}, {"exit 255", 128}, {"kill -9 $$", 128 + 9}, {"kill -15 $$", 128 + 15},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.cmd);
    EXPECT_EQ(wait_estatus(sh_status(r.cmd)), r.want);
  }
}

TEST(Spawn, SearchesTheCallersPathNotTheChildsEnvironment) {
  tempdir d;
  write_file(d / "orv-probe", "#!/bin/sh\nexit 42\n", 0755);
  path_guard g(d.path().c_str());
  char const* argv[] = {"orv-probe", nullptr};
  char const* envp[] = {"PATH=/nonexistent", nullptr};
  pid_t pid = cspawn("orv-probe", argv, envp, 0, nullptr, 0);
  ASSERT_NE(pid, 0) << strerror(errno);
  EXPECT_EQ(wait_estatus(wait_for(pid)), 42);
  EXPECT_STREQ(getenv("PATH"), d.path().c_str());
}

TEST(Spawn, UnsetPathMeansTheDefaultPathAndStaysUnset) {
  path_guard g(nullptr);
  char const* argv[] = {"sh", "-c", "exit 3", nullptr};
  pid_t pid = cspawn("sh", argv, kNoEnv, 0, nullptr, 0);
  ASSERT_NE(pid, 0) << strerror(errno);
  EXPECT_EQ(getenv("PATH"), nullptr);
  EXPECT_EQ(wait_estatus(wait_for(pid)), 3);
}

// Boot and cron environments have no PATH, and named live status hands the
// process's own environment to its children: a spawn that touched the
// environment would hand the next child a freed array.
TEST(Spawn, UnsetPathLeavesTheProcessEnvironmentAlone) {
  path_guard g(nullptr);
  char** const before = environ;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    char const* argv[] = {"sh", "-c", "exit 7", nullptr};
    pid_t pid = cspawn("sh", argv, environ, 0, nullptr, 0);
    ASSERT_NE(pid, 0) << strerror(errno);
    EXPECT_EQ(wait_estatus(wait_for(pid)), 7);
    EXPECT_EQ(environ, before);
    EXPECT_EQ(getenv("PATH"), nullptr);
  }
}

TEST(Spawn, MissingProgramFailsWithEnoent) {
  char const* argv[] = {"orv-no-such-program", nullptr};
  errno = 0;
  EXPECT_EQ(cspawn("orv-no-such-program", argv, kNoEnv, 0, nullptr, 0), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(cspawn("/nonexistent/prog", argv, kNoEnv, 0, nullptr, 0), 0);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Spawn, NotExecutableFailsWithEacces) {
  tempdir d;
  write_file(d / "tool", "#!/bin/sh\nexit 0\n", 0644);
  std::string p = d / "tool";
  char const* argv[] = {"tool", nullptr};
  errno = 0;
  EXPECT_EQ(cspawn(p.c_str(), argv, kNoEnv, 0, nullptr, 0), 0);
  EXPECT_EQ(errno, EACCES);
}

TEST(Spawn, UnblockSignalsGivesTheChildAnEmptyMask) {
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &old);
  // The shell signals itself: blocked, it survives; unblocked, it dies.
  int inherit = sh_status("kill -USR1 $$; exit 0", 0);
  int unblock = sh_status("kill -USR1 $$; exit 0", SPAWN_UNBLOCK_SIGNALS);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  EXPECT_TRUE(WIFEXITED(inherit) && WEXITSTATUS(inherit) == 0);
  EXPECT_TRUE(WIFSIGNALED(unblock) && WTERMSIG(unblock) == SIGUSR1);
}

TEST(Spawn, ActionsCloseAndMoveDescriptorsInTheChild) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  int extra = open("/dev/null", O_RDONLY);  // not close-on-exec: the child would see it
  spawn_action a[3];
  a[0].kind = SPAWN_ACTION_CLOSE;
  a[0].x.fd = p[0];
  a[1].kind = SPAWN_ACTION_MOVE;
  a[1].x.fd2 = {1, static_cast<unsigned>(p[1])};
  a[2].kind = SPAWN_ACTION_CLOSE;
  a[2].x.fd = extra;
  std::string cmd = "for f in " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                    std::to_string(extra) +
                    "; do if { true <&$f; } 2>/dev/null; then echo open $f; fi; done; echo end";
  char const* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = cspawn("sh", argv, kNoEnv, 0, a, 3);
  ASSERT_NE(pid, 0) << strerror(errno);
  close(p[1]);
  EXPECT_EQ(read_all(p[0]), "end\n");
  EXPECT_EQ(wait_estatus(wait_for(pid)), 0);
  close(p[0]);
  close(extra);
}

// A descriptor moved onto itself stays open in the child: the move must
// not close what it has just kept.
TEST(Spawn, MovingADescriptorOntoItselfKeepsIt) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  spawn_action a[2];
  a[0].kind = SPAWN_ACTION_CLOSE;
  a[0].x.fd = p[0];
  a[1].kind = SPAWN_ACTION_MOVE;
  a[1].x.fd2 = {static_cast<unsigned>(p[1]), static_cast<unsigned>(p[1])};
  std::string cmd = "echo kept >&" + std::to_string(p[1]);
  char const* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = cspawn("sh", argv, kNoEnv, 0, a, 2);
  ASSERT_NE(pid, 0) << strerror(errno);
  close(p[1]);
  EXPECT_EQ(read_all(p[0]), "kept\n");
  EXPECT_EQ(wait_estatus(wait_for(pid)), 0);
  close(p[0]);
}

// An action of a kind that does not exist, wherever it stands, fails the
// spawn with EINVAL before any child is started.
TEST(Spawn, UnknownActionFailsWithoutAChild) {
  for (uint32_t kind : {1u, 3u, UINT32_MAX}) {
    for (size_t at : {0u, 1u}) {
      SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(at));
      spawn_action a[2];
      a[0].kind = SPAWN_ACTION_CLOSE;
      a[0].x.fd = 100;
      a[1] = a[0];
      a[at].kind = kind;
      char const* argv[] = {"sh", "-c", "exit 0", nullptr};
      errno = 0;
      EXPECT_EQ(cspawn("sh", argv, kNoEnv, 0, a, 2), 0);
      EXPECT_EQ(errno, EINVAL);
      int st;
      EXPECT_EQ(waitpid(-1, &st, WNOHANG), -1);
      EXPECT_EQ(errno, ECHILD);
    }
  }
}

// An action on a descriptor that cannot exist fails the spawn with EBADF
// before any child is started.
TEST(Spawn, ActionOnImpossibleDescriptorFailsWithoutAChild) {
  spawn_action close_bad, move_from_bad, move_to_bad;
  close_bad.kind = SPAWN_ACTION_CLOSE;
  close_bad.x.fd = -1;
  move_from_bad.kind = SPAWN_ACTION_MOVE;
  move_from_bad.x.fd2 = {1, 1u << 30};
  move_to_bad.kind = SPAWN_ACTION_MOVE;
  move_to_bad.x.fd2 = {1u << 30, 1};
  for (spawn_action const& a : {close_bad, move_from_bad, move_to_bad}) {
    SCOPED_TRACE(a.kind);
    char const* argv[] = {"sh", "-c", "exit 0", nullptr};
    errno = 0;
    EXPECT_EQ(cspawn("sh", argv, kNoEnv, 0, &a, 1), 0);
    EXPECT_EQ(errno, EBADF);
    int st;
    EXPECT_EQ(waitpid(-1, &st, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

// Without a free descriptor there is no pipe: no child, and the error. The
// descriptors are given back before the child ends, so that what ends it
// (a coverage build writing its counts) may open files again.
TEST(Spawn, PipeSpawnWithoutDescriptorsFails) {
  auto r = orvtest::in_child([] {
    rlimit const few = {16, 16};
    if (setrlimit(RLIMIT_NOFILE, &few) < 0) _exit(2);
    int last = 0;
    for (int fd; (fd = dup(0)) >= 0;) last = fd;
    if (errno != EMFILE) _exit(3);
    int fd = -1;
    char const* argv[] = {"sh", "-c", "exit 0", nullptr};
    errno = 0;
    pid_t const pid = child_spawn1_pipe("sh", argv, kNoEnv, &fd, 1);
    int const e = errno;
    int st;
    int const code = pid == 0 && fd == -1 && e == EMFILE && waitpid(-1, &st, WNOHANG) < 0 &&
                             errno == ECHILD
                         ? 0
                         : 4;
    for (int k = 3; k <= last; ++k) close(k);
    _exit(code);
  });
  EXPECT_EQ(r.code, 0);
}

TEST(Spawn, PipeToOneReadsTheChildsOutputThenEndOfFile) {
  int fd = -1;
  char const* argv[] = {"sh", "-c", "echo one; echo two", nullptr};
  pid_t pid = child_spawn1_pipe("sh", argv, kNoEnv, &fd, 1);
  ASSERT_NE(pid, 0) << strerror(errno);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
  // End of file arrives only if no copy of the write end is left here.
  EXPECT_EQ(read_all(fd), "one\ntwo\n");
  EXPECT_EQ(wait_estatus(wait_for(pid)), 0);
  close(fd);
}

TEST(Spawn, PipeToZeroFeedsTheChildsInput) {
  int fd = -1;
  char const* argv[] = {"sh", "-c", "read x; test \"$x\" = hello && exit 9", nullptr};
  pid_t pid = child_spawn1_pipe("sh", argv, kNoEnv, &fd, 0);
  ASSERT_NE(pid, 0) << strerror(errno);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_WRONLY);
  EXPECT_EQ(write(fd, "hello\n", 6), 6);
  close(fd);
  EXPECT_EQ(wait_estatus(wait_for(pid)), 9);
}

TEST(Spawn, FailedPipeSpawnClosesBothEnds) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  char const* argv[] = {"orv-no-such-program", nullptr};
  EXPECT_EQ(child_spawn1_internal("orv-no-such-program", argv, kNoEnv, p, 1), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(fcntl(p[0], F_GETFD), -1);
  EXPECT_EQ(fcntl(p[1], F_GETFD), -1);
}

void on_alarm(int) {}

TEST(Wait, NoHangWhileRunningThenCollectsAcrossSignals) {
  char const* argv[] = {"sh", "-c", "sleep 0.3; exit 4", nullptr};
  pid_t pid = cspawn("sh", argv, kNoEnv, 0, nullptr, 0);
  ASSERT_NE(pid, 0);
  int st = -1;
  errno = 66;
  EXPECT_EQ(waitpid_nointr(pid, &st, WNOHANG), 0);
  EXPECT_EQ(errno, 66);

  struct sigaction sa {
  }, old{};
  sa.sa_handler = on_alarm;
  sigaction(SIGALRM, &sa, &old);  // no SA_RESTART: waitpid fails with EINTR
  itimerval it{};
  it.it_value.tv_usec = 50 * 1000;
  setitimer(ITIMER_REAL, &it, nullptr);
  EXPECT_EQ(waitpid_nointr(pid, &st, 0), pid);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(errno, 66);
  EXPECT_EQ(wait_estatus(st), 4);
  EXPECT_EQ(waitpid_nointr(pid, &st, 0), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
