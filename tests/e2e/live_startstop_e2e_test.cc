// live start, stop and restart against a sandbox live directory and the
// working change stand-in: dependencies move, failed runs are reported by
// name, the lock is waited for, and concurrent runs never overlap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/run.h"
#include "support/tuvo_sandbox.h"
#include "testbed/common/tblog.h"

using namespace orvtest;

namespace {

using vec = std::vector<std::string>;

// Longruns db, cache, web (indices 0 to 2), then oneshots mount and net.
char const kServices[] =
    "longrun db\n"
    "longrun cache\n"
    "longrun web deps db cache\n"
    "oneshot mount\n"
    "oneshot net deps mount\n"
    "bundle site web net\n"
    "bundle all db cache web mount net\n";

struct signalled;

class LiveSandbox : public testing::Test, public tuvo_sandbox {
 protected:
  void SetUp() override {
    result const r = make(kServices);
    ASSERT_EQ(r.code, 0) << r.err;
  }

  vec orv(vec args) const {
    vec argv = {orv_path(), "-l", live};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  result live_cmd(vec args, vec extra_env = {}) const {
    return run(orv(std::move(args)), testbed_env(tb, extra_env));
  }

  // The state as one character per service, in index order.
  std::string state() const {
    std::string s = read_file(live + "/state");
    for (char& c : s) c = static_cast<char>('0' + (c & 1));
    return s;
  }

  void set_state(std::string const& bits) const {
    std::string s = bits;
    for (char& c : s) c = static_cast<char>(c - '0');
    write_file(live + "/state", s);
  }

  void signal_during_change(vec const& args, int sig, bool passed, char const* mode, signalled* r);

  std::vector<vec> tuvo_calls() const {
    std::vector<vec> r;
    for (auto const& c : tb::read_log(tb)) r.push_back(c.argv);
    return r;
  }
};

std::string const kUp = "orvctl: info: the following atomic services have been brought up:\n";
std::string const kDown = "orvctl: info: the following atomic services have been brought down:\n";

TEST_F(LiveSandbox, StartStopAndRestartMoveDependencies) {
  result r = live_cmd({"live", "start", "site"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(state(), "11111");

  r = live_cmd({"live", "stop", "db"});  // web needs db
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(state(), "01011");

  r = live_cmd({"live", "restart", "cache", "web"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(state(), "11111");
  auto calls = tuvo_calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2],
            (vec{"tuvo", "--no-lock", "-v", "1", "-l", live, "--", "stop", "cache", "web"}));
  EXPECT_EQ(calls[3],
            (vec{"tuvo", "--no-lock", "-v", "1", "-l", live, "--", "start", "cache", "web"}));
}

TEST_F(LiveSandbox, FailedRunsNameWhatChangedAnyway) {
  struct {
    char const* name;
    std::string initial;
    vec args;
    char const* fail;
    int code;
    std::string out;
    std::string final_state;
    size_t ncalls;
  } const cases[] = {
      // db and cache come up before web fails.
      {"Start", "00000", {"live", "start", "web"}, "web", 1, kUp + "db\ncache\n", "11000", 1},
      // web goes down before db fails.
      {"Stop", "11111", {"live", "stop", "db"}, "db", 1, kDown + "web\n", "11011", 1},
      {"NothingMoved",
       "00000",
       {"live", "start", "mount"},
       "mount",
       1,
       "orvctl: info: the global state has not changed.\n",
       "00000",
       1},
      {"Silent", "00000", {"-v", "0", "live", "start", "web"}, "web", 1, "", "11000", 1},
      // The stop part fails: the start is never tried.
      {"Restart", "11111", {"live", "restart", "db"}, "db", 1, kDown + "web\n", "11011", 1},
      // The stop part has nothing to do; the start brings mount up, then fails.
      {"RestartStart", "11100", {"live", "restart", "net"}, "net", 1, kUp + "mount\n", "11110", 2},
  };
  for (auto const& c : cases) {
    set_state(c.initial);
    write_file(tb + "/tuvo.fail", std::string(c.fail) + "\n");
    unlink((tb + "/log").c_str());
    result r = live_cmd(c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_NE(r.err.find("injected failure"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(state(), c.final_state) << c.name;
    EXPECT_EQ(tuvo_calls().size(), c.ncalls) << c.name;
  }
}

TEST_F(LiveSandbox, DryRunChangesNothing) {
  result r = live_cmd({"live", "start", "-n", "web"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "would start db\nwould start cache\nwould start web\n");
  EXPECT_EQ(state(), "00000");
}

pid_t spawn(vec const& argv, vec const& env, std::string const& out) {
  std::vector<char*> a, e;
  for (auto const& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  for (auto const& s : env) e.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

int exit_code(pid_t pid) {
  int wstat = 0;
  while (waitpid(pid, &wstat, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstat) ? WEXITSTATUS(wstat) : 1000 + WTERMSIG(wstat);
}

TEST_F(LiveSandbox, WaitsWhileAnotherProcessHoldsTheLiveLock) {
  int fd = open((live + "/lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &fl), 0);

  pid_t pid = spawn(orv({"live", "start", "web"}), testbed_env(tb), t / "out");
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  int wstat;
  EXPECT_EQ(waitpid(pid, &wstat, WNOHANG), 0) << "orv did not wait for the lock";
  EXPECT_TRUE(tuvo_calls().empty());
  EXPECT_EQ(state(), "00000");

  close(fd);  // releases the lock
  EXPECT_EQ(exit_code(pid), 0) << read_file(t / "out");
  EXPECT_EQ(tuvo_calls().size(), 1u);
  EXPECT_EQ(state(), "11100");
}

// Twenty runs at once, starting and stopping everything by turns: the change
// tool records when each run begins and ends. No two overlap, each exits 0,
// and the state is what the last run to hold the lock asked for.
TEST_F(LiveSandbox, ConcurrentRunsNeverOverlap) {
  constexpr int kRuns = 20;
  std::vector<pid_t> pids;
  vec const env = testbed_env(tb, {"ORV_TB_DELAY_MS=20"});
  for (int i = 0; i < kRuns; ++i) {
    pid_t pid =
        spawn(orv({"live", i % 2 ? "stop" : "start", "all"}), env, t / ("out" + std::to_string(i)));
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  for (int i = 0; i < kRuns; ++i)
    EXPECT_EQ(exit_code(pids[i]), 0) << read_file(t / ("out" + std::to_string(i)));

  struct event {
    long long ns;
    std::string what;
    std::string pid;
  };
  std::vector<event> events;
  std::istringstream in(read_file(tb + "/timeline"));
  for (event e; in >> e.what >> e.pid >> e.ns;) events.push_back(e);
  ASSERT_EQ(events.size(), 2u * kRuns);
  std::stable_sort(events.begin(), events.end(),
                   [](event const& a, event const& b) { return a.ns < b.ns; });
  for (size_t i = 0; i < events.size(); i += 2) {
    EXPECT_EQ(events[i].what, "begin") << i;
    EXPECT_EQ(events[i + 1].what, "end") << i;
    EXPECT_EQ(events[i].pid, events[i + 1].pid) << "runs overlap at event " << i;
  }

  // The log is written by each run under the lock, so its last record is
  // the last run to hold it.
  auto calls = tuvo_calls();
  ASSERT_EQ(calls.size(), static_cast<size_t>(kRuns));
  int starts = 0;
  for (auto const& c : calls) starts += c[c.size() - 2] == "start";
  EXPECT_EQ(starts, kRuns / 2);
  EXPECT_EQ(state(), calls.back()[calls.back().size() - 2] == "start" ? "11111" : "00000");
}

// Runs argv with descriptor fd closed, standard input on /dev/null,
// standard output and error in files.
result run_closed(vec const& argv, vec const& env, int fd) {
  std::vector<char*> a, e;
  for (auto const& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  for (auto const& s : env) e.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  e.push_back(nullptr);
  child_result const c = in_child(
      [&] {
        int const i = open("/dev/null", O_RDONLY);
        if (i < 3 || dup2(i, 0) < 0) _exit(125);
        close(i);
        close(fd);
        execve(a[0], a.data(), e.data());
      },
      {.prog = nullptr, .returned_code = 127});
  result r;
  r.wstat = c.wstat;
  r.code = c.code;
  r.out = c.out;
  r.err = c.err;
  return r;
}

// A closed standard descriptor stays closed in effect: the lock file never
// takes its place, and the report or diagnostic meant for it fails or is
// lost exactly as on the closed descriptor.
TEST_F(LiveSandbox, ClosedStandardDescriptorsNeverHoldTheLock) {
  std::string const report = kUp + "db\ncache\n";
  std::string const badout = "orvctl: fatal: unable to write to stdout: Bad file descriptor\n";
  std::string const nosize =
      "orvctl: fatal: unable to read state size in " + live + ": No such file or directory\n";
  struct {
    int fd;
    bool fatal;  // the sizes file is gone: a diagnostic after the locks are taken
    int code;
    std::string out;
    std::string err_end;  // what standard error ends with
  } const cases[] = {
      {0, false, 1, report, "injected failure\n"},
      {1, false, 111, "", badout},
      {2, false, 1, report, ""},
      {0, true, 111, "", nosize},
      {1, true, 111, "", nosize},
      {2, true, 111, "", ""},
  };
  write_file(tb + "/tuvo.fail", "web\n");
  std::string const sizes = read_file(live + "/compiled/n");
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << "fd " << c.fd << (c.fatal ? " fatal" : " report"));
    set_state("00000");
    if (c.fatal)
      unlink((live + "/compiled/n").c_str());
    else
      write_file(live + "/compiled/n", sizes);
    result r = run_closed(orv({"live", "start", "web"}), testbed_env(tb), c.fd);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.fd != 1) {
      EXPECT_EQ(r.out, c.out);
    }
    std::string const& err = r.err;
    if (c.err_end.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err.substr(err.size() - std::min(err.size(), c.err_end.size())), c.err_end) << err;
    }
    EXPECT_EQ(read_file(live + "/lock"), "");
  }
}

// The process holding a write lock on path, or 0 when none does.
pid_t lock_holder(std::string const& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  int const r = fcntl(fd, F_GETLK, &fl);
  close(fd);
  return r == 0 && fl.l_type != F_UNLCK ? fl.l_pid : 0;
}

// The change stand-in held still half-way (ORV_TB_HOLD): it says on one
// pipe which signals it found ignored, that it holds, and each signal it
// gets; it goes on once a byte (or end of file) comes on the other. The
// test's ends are close-on-exec; the tool's reach it through orv.
class held_tool {
 public:
  held_tool() {
    if (pipe(events_) < 0 || pipe(go_) < 0) throw std::runtime_error("pipe");
    for (int fd : {events_[0], events_[1], go_[0], go_[1]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ~held_tool() {
    for (int fd : {events_[0], events_[1], go_[0], go_[1]})
      if (fd >= 0) close(fd);
  }
  held_tool(held_tool const&) = delete;
  held_tool& operator=(held_tool const&) = delete;

  // A sanitizer's runtime would catch SEGV, BUS and FPE in orv and the tool
  // itself, over an ignore inherited too: the tests want the dispositions
  // the programs' own code sets.
  vec env(char const* mode = "1") const {
    vec e = {std::string("ORV_TB_HOLD=") + mode,
             "ORV_TB_HOLD_FDS=" + std::to_string(events_[1]) + " " + std::to_string(go_[0])};
    if (ORV_SANITIZED) e.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
    return e;
  }
  // In the child, before the exec.
  void inherit() const {
    fcntl(events_[1], F_SETFD, 0);
    fcntl(go_[0], F_SETFD, 0);
  }
  // Once orv runs: only orv and the tool keep the tool's ends, so that the
  // events end when both have ended.
  void started() {
    close(events_[1]);
    close(go_[0]);
    events_[1] = go_[0] = -1;
  }
  // The tool's pid once it holds; 0 when the events end first.
  pid_t held() {
    for (size_t i = 0;; ++i) {
      if (i == lines_.size() && !read_line()) return 0;
      if (lines_[i].rfind("held ", 0) == 0) return std::stoi(lines_[i].substr(5));
    }
  }
  // Whether the tool has told of signal sig; false when the events end first.
  bool heard(int sig) {
    std::string const want = "signal " + std::to_string(sig);
    for (size_t i = 0;; ++i) {
      if (i == lines_.size() && !read_line()) return false;
      if (lines_[i] == want) return true;
    }
  }
  void go() {
    close(go_[1]);
    go_[1] = -1;
  }
  // The numbers of the lines "<what> N", in order, once the events have
  // ended: all the tool found and got.
  std::vector<int> all(std::string const& what) {
    while (read_line()) {
    }
    std::vector<int> r;
    for (auto const& l : lines_)
      if (l.rfind(what + " ", 0) == 0) r.push_back(std::stoi(l.substr(what.size() + 1)));
    return r;
  }

 private:
  // One more line; false at end of file, or when nothing comes for a
  // minute (a bound for a test that fails, not a timing).
  bool read_line() {
    for (;;) {
      if (size_t const nl = buf_.find('\n'); nl != std::string::npos) {
        lines_.push_back(buf_.substr(0, nl));
        buf_.erase(0, nl + 1);
        return true;
      }
      pollfd p = {events_[0], POLLIN, 0};
      int const n = poll(&p, 1, 60000);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      char b[256];
      ssize_t const got = read(events_[0], b, sizeof b);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      buf_.append(b, static_cast<size_t>(got));
    }
  }

  int events_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  std::string buf_;
  std::vector<std::string> lines_;
};

// How a test starts the front end when spawn() cannot say it.
struct launch_opts {
  std::vector<int> ignore{};        // signals ignored at entry, as nohup or a shell's & leave them
  bool own_group = false;           // a process group of its own, to be signalled whole
  char const* tty = nullptr;        // a session of its own, led by orv, with this terminal
  int out = -1;                     // standard output, instead of the file
  held_tool const* tool = nullptr;  // the held tool's descriptors go to orv
};

// Runs argv; standard error (and output, unless given) goes to the file out.
// No core files: some rows end orv by signals that dump core.
pid_t launch(vec const& argv, vec const& env, std::string const& out, launch_opts const& o) {
  std::vector<char*> a, e;
  for (auto const& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  for (auto const& s : env) e.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  e.push_back(nullptr);
  pid_t const pid = fork();
  if (pid != 0) return pid;
  for (int sig : o.ignore) signal(sig, SIG_IGN);
  rlimit const no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (o.own_group && setpgid(0, 0) < 0) _exit(125);
  if (o.tty) {
    if (setsid() < 0) _exit(125);
    int const fd = open(o.tty, O_RDWR);
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) < 0 || dup2(fd, 0) < 0) _exit(125);
    if (fd) close(fd);
  }
  if (o.tool) o.tool->inherit();
  int const f = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (f < 0 || dup2(o.out >= 0 ? o.out : f, 1) < 0 || dup2(f, 2) < 0) _exit(125);
  execve(a[0], a.data(), e.data());
  _exit(127);
}

// Kills and reaps a front end that a failed assertion left running.
struct reaper {
  pid_t pid;
  ~reaper() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

int wait_status(pid_t pid) {
  int wstat = 0;
  while (waitpid(pid, &wstat, 0) < 0 && errno == EINTR) {
  }
  return wstat;
}

// The signals that orv catches while the tool runs, as the programs' C
// library has them: passed on to the tool, or held until it has ended.
struct relay_row {
  int sig;
  bool passed;
};
std::vector<relay_row> relay_rows() {
  result const r = run({bin_path("orv_libc_driver"), "relay"}, {});
  std::vector<relay_row> rows;
  std::istringstream in(r.out);
  int sig;
  std::string how;
  while (in >> sig >> how) rows.push_back({sig, how == "pass"});
  return rows;
}

std::string describe(int wstat) {
  if (WIFEXITED(wstat)) return "exit " + std::to_string(WEXITSTATUS(wstat));
  if (WIFSIGNALED(wstat)) return "signal " + std::to_string(WTERMSIG(wstat));
  return "wait status " + std::to_string(wstat);
}

// What orv does with a signal of its class while it runs the tool.
struct signalled {
  int orv;                // orv's wait status
  std::vector<int> tool;  // the signals the tool got, in order
};

// Sends sig to orv alone, running args with the tool held, and checks that
// orv still runs and holds the live lock while the tool lives. Once the
// tool has told of a signal that orv passed on, orv has handled every
// signal sent before it: a held one comes with TERM after it, to know that.
// Then lets the tool go and returns how orv and the tool ended.
void LiveSandbox::signal_during_change(vec const& args, int sig, bool passed, char const* mode,
                                       signalled* r) {
  held_tool tool;
  vec const env = testbed_env(tb, tool.env(mode));
  reaper orv_run{launch(orv(args), env, t / "out", {.tool = &tool})};
  ASSERT_GT(orv_run.pid, 0);
  tool.started();
  pid_t const tool_pid = tool.held();
  ASSERT_GT(tool_pid, 0) << read_file(t / "out");
  ASSERT_EQ(lock_holder(live + "/lock"), orv_run.pid);

  ASSERT_EQ(kill(orv_run.pid, sig), 0);
  if (!passed) {
    ASSERT_EQ(kill(orv_run.pid, SIGTERM), 0);
  }
  ASSERT_TRUE(tool.heard(passed ? sig : SIGTERM)) << "orv ended before the tool";
  int wstat;
  EXPECT_EQ(waitpid(orv_run.pid, &wstat, WNOHANG), 0) << "orv ended before the tool";
  EXPECT_EQ(lock_holder(live + "/lock"), orv_run.pid);
  EXPECT_EQ(kill(tool_pid, 0), 0);

  tool.go();
  r->orv = wait_status(orv_run.pid);
  orv_run.pid = 0;
  EXPECT_TRUE(kill(tool_pid, 0) < 0 && errno == ESRCH) << "orv ended before it reaped the tool";
  r->tool = tool.all("signal");
}

// Each signal whose default action ends a process, sent to orv alone while
// the tool runs: the tool keeps running under orv's locks, and orv ends
// after it, as the tool's end says for a signal passed on (TERM, INT, HUP,
// QUIT), by the signal itself for one held. The rows are the platform's
// signals as the programs' own C library derives them.
TEST_F(LiveSandbox, EverySignalThatEndsAProcessWaitsForTheToolUnderTheLocks) {
  std::vector<relay_row> const rows = relay_rows();
  ASSERT_GE(rows.size(), 25u);
  int npassed = 0;
  for (auto const& row : rows) {
    SCOPED_TRACE(testing::Message() << "signal " << row.sig << (row.passed ? " passed" : " held"));
    npassed += row.passed;
    set_state("00000");
    signalled r;
    signal_during_change({"live", "start", "web"}, row.sig, row.passed, "1", &r);
    if (HasFatalFailure()) return;
    if (row.passed) {
      EXPECT_EQ(describe(r.orv), "exit " + std::to_string(128 + row.sig));
      EXPECT_EQ(r.tool, std::vector<int>{row.sig});
    } else {
      EXPECT_EQ(describe(r.orv), "signal " + std::to_string(row.sig));
      EXPECT_EQ(r.tool, std::vector<int>{SIGTERM});
    }
    EXPECT_EQ(state(), "10000");  // db came up before the tool held still
  }
  EXPECT_EQ(npassed, 4);
}

// The same for stop and restart. A restart goes on to its start only when
// no signal came: not after one passed on, even when the tool then ends its
// stop run well, nor after one held, which ends orv after the stop run.
TEST_F(LiveSandbox, SignalsToTheFrontEndGoToTheChangeToolUnderTheLocks) {
  struct {
    char const* name;
    vec args;
    char const* initial;
    int sig;
    bool passed = true;
    char const* hold = "1";
  } const cases[] = {
      {"Start", {"live", "start", "web"}, "00000", SIGTERM},
      {"Stop", {"live", "stop", "db"}, "11111", SIGINT},
      {"Restart", {"live", "restart", "web"}, "11111", SIGHUP},
      {"RestartToolExits0", {"live", "restart", "web"}, "11111", SIGTERM, true, "survive"},
      {"RestartHeld", {"live", "restart", "web"}, "11111", SIGUSR1, false},
      {"StopHeldToolExits0", {"live", "stop", "db"}, "11111", SIGALRM, false, "survive"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    set_state(c.initial);
    unlink((tb + "/log").c_str());
    signalled r;
    signal_during_change(c.args, c.sig, c.passed, c.hold, &r);
    if (HasFatalFailure()) return;
    int const told = c.passed ? c.sig : SIGTERM;
    EXPECT_EQ(r.tool, std::vector<int>{told});
    std::string const end =
        c.passed ? "exit " + std::to_string(128 + c.sig) : "signal " + std::to_string(c.sig);
    EXPECT_EQ(describe(r.orv), end) << read_file(t / "out");
    EXPECT_EQ(tuvo_calls().size(), 1u);
  }
}

// Started as nohup or a script's background job leaves it, orv keeps the
// ignored signals ignored, and so does the tool: every signal that orv
// would catch, sent to the whole group and to orv, reaches nobody. A signal
// at its default action is still passed on.
TEST_F(LiveSandbox, SignalsIgnoredAtEntryStayIgnoredForTheTool) {
  std::vector<int> ignored;
  for (auto const& row : relay_rows())
    if (row.sig != SIGTERM) ignored.push_back(row.sig);
  ASSERT_GE(ignored.size(), 24u);
  held_tool tool;
  reaper orv_run{launch(orv({"live", "start", "web"}), testbed_env(tb, tool.env()), t / "out",
                        {.ignore = ignored, .own_group = true, .tool = &tool})};
  ASSERT_GT(orv_run.pid, 0);
  tool.started();
  ASSERT_GT(tool.held(), 0) << read_file(t / "out");
  for (int sig : ignored) {
    EXPECT_EQ(kill(-orv_run.pid, sig), 0);
    EXPECT_EQ(kill(orv_run.pid, sig), 0);
  }
  // Passed on after everything sent before it.
  ASSERT_EQ(kill(orv_run.pid, SIGTERM), 0);
  ASSERT_TRUE(tool.heard(SIGTERM));
  tool.go();
  EXPECT_EQ(describe(wait_status(orv_run.pid)), "exit " + std::to_string(128 + SIGTERM))
      << read_file(t / "out");
  orv_run.pid = 0;
  EXPECT_EQ(tool.all("ignored"), ignored);
  EXPECT_EQ(tool.all("signal"), std::vector<int>{SIGTERM});
}

// Polls cond every 10 ms, for up to a minute: a bound for a test that
// fails, not a timing.
bool within_a_minute(std::function<bool()> const& cond) {
  for (int i = 0; i < 6000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

// With the tool gone nothing needs the locks any more: a termination signal
// ends orv even while its report waits on a full pipe. One that comes
// between the reaping of the tool and the return of the defaults ends it
// too, once they are back.
TEST_F(LiveSandbox, OnceTheToolHasEndedATerminationSignalEndsTheFrontEnd) {
  write_file(tb + "/tuvo.fail", "web\n");
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(fcntl(p[0], F_SETFD, FD_CLOEXEC), 0);
  ASSERT_EQ(fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
  std::string const chunk(4096, 'x');
  while (write(p[1], chunk.data(), chunk.size()) > 0) {
  }
  while (write(p[1], "x", 1) > 0) {
  }
  ASSERT_EQ(fcntl(p[1], F_SETFL, 0), 0);
  held_tool tool;
  reaper orv_run{launch(orv({"live", "start", "web"}), testbed_env(tb, tool.env()), t / "err",
                        {.out = p[1], .tool = &tool})};
  close(p[1]);
  ASSERT_GT(orv_run.pid, 0);
  tool.started();
  pid_t const tool_pid = tool.held();
  ASSERT_GT(tool_pid, 0) << read_file(t / "err");
  tool.go();  // the tool fails at web; orv's report then waits on the pipe
  ASSERT_TRUE(within_a_minute([&] { return kill(tool_pid, 0) < 0 && errno == ESRCH; }))
      << "the tool was never reaped";
  ASSERT_EQ(kill(orv_run.pid, SIGTERM), 0);
  int wstat = 0;
  bool const ended =
      within_a_minute([&] { return waitpid(orv_run.pid, &wstat, WNOHANG) == orv_run.pid; });
  EXPECT_TRUE(ended) << "orv outlived its tool and a SIGTERM";
  if (ended) orv_run.pid = 0;
  close(p[0]);
  EXPECT_EQ(describe(wstat), "signal " + std::to_string(SIGTERM));
  EXPECT_EQ(lock_holder(live + "/lock"), 0);
}

// Signals that no process sent, told apart by where they went: the
// terminal's interrupt goes to the whole foreground group, the tool
// included, and is not passed on a second time; the hangup of the terminal
// goes to the session leader alone, and orv, leading, passes it on.
TEST_F(LiveSandbox, TerminalInterruptReachesTheToolOnceAndALeadersHangupIsPassedOn) {
  for (int const sig : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    set_state("00000");
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string const slave = ptsname(master);
    held_tool tool;
    reaper orv_run{launch(orv({"live", "start", "web"}), testbed_env(tb, tool.env()), t / "out",
                          {.tty = slave.c_str(), .tool = &tool})};
    ASSERT_GT(orv_run.pid, 0);
    tool.started();
    ASSERT_GT(tool.held(), 0) << read_file(t / "out");
    if (sig == SIGINT) {
      // orv stopped, so that its copy waits until the tool has taken its
      // own: two deliveries then cannot merge into one.
      ASSERT_EQ(kill(orv_run.pid, SIGSTOP), 0);
      int wstat;
      ASSERT_EQ(waitpid(orv_run.pid, &wstat, WUNTRACED), orv_run.pid);
      ASSERT_TRUE(WIFSTOPPED(wstat));
      termios tio;
      ASSERT_EQ(tcgetattr(master, &tio), 0);
      ASSERT_EQ(write(master, &tio.c_cc[VINTR], 1), 1);
      ASSERT_TRUE(tool.heard(SIGINT));
      ASSERT_EQ(kill(orv_run.pid, SIGCONT), 0);
    } else {
      close(master);
      master = -1;
      ASSERT_TRUE(tool.heard(SIGHUP));
    }
    // Passed on after orv has handled what came before it.
    ASSERT_EQ(kill(orv_run.pid, SIGTERM), 0);
    ASSERT_TRUE(tool.heard(SIGTERM));
    tool.go();
    EXPECT_EQ(describe(wait_status(orv_run.pid)), "exit " + std::to_string(128 + sig))
        << read_file(t / "out");
    orv_run.pid = 0;
    EXPECT_EQ(tool.all("signal"), (std::vector<int>{sig, SIGTERM}));
    if (master >= 0) close(master);
  }
}

// A "lock" replaced by a symbolic link is never opened through it, nor is
// one that is a hard link emptied: neither the file it names is emptied nor
// a missing one created.
TEST_F(LiveSandbox, LinkedLockIsRefused) {
  std::string const victim = t / "victim", missing = t / "missing";
  write_file(victim, "precious\n");
  struct {
    std::string target;
    bool hard;
  } const rows[] = {{victim, false}, {missing, false}, {victim, true}};
  for (auto const& row : rows) {
    SCOPED_TRACE(row.target + (row.hard ? ", hard" : ", symbolic"));
    unlink((live + "/lock").c_str());
    ASSERT_EQ((row.hard ? link : symlink)(row.target.c_str(), (live + "/lock").c_str()), 0);
    result r = live_cmd({"live", "start", "web"});
    EXPECT_EQ(r.code, 111);
    std::string const want = "orvctl: fatal: unable to take lock in " + live + ": ";
    EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
    EXPECT_TRUE(tuvo_calls().empty());
  }
  EXPECT_EQ(read_file(victim), "precious\n");
  EXPECT_FALSE(file_exists(missing));
}

}  // namespace
