#include "lib/relay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/child.h"

namespace {

using orvtest::child_result;
using orvtest::in_child;

void say(char const* s) {
  (void)!write(1, s, strlen(s));
}

// How a process ends by signal sig at its default action, raised by itself:
// "ends", "stops" or "goes on" (ignored, or continue).
std::string default_action(int sig) {
  pid_t const pid = fork();
  if (pid == 0) {
    rlimit const no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(0);
  }
  int wstat = 0;
  if (pid < 0 || waitpid(pid, &wstat, WUNTRACED) != pid) return "unknown";
  if (WIFSTOPPED(wstat)) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstat, 0);
    return "stops";
  }
  if (WIFSIGNALED(wstat) && WTERMSIG(wstat) == sig) return "ends";
  if (WIFEXITED(wstat) && WEXITSTATUS(wstat) == 0) return "goes on";
  return "wait status " + std::to_string(wstat);
}

// The list of exceptions in the relay against what this system's kernel
// does: every number sigaction() takes is caught exactly when its default
// action ends the process, and the four requests to end are the ones
// passed on. The real-time signals are all held.
TEST(Relay, CatchesExactlyTheSignalsWhoseDefaultActionEndsTheProcess) {
  int const max = relay_sigmax();
  EXPECT_LE(SIGRTMAX, max);
  EXPECT_EQ(relay_class(0), RELAY_NONE);
  EXPECT_EQ(relay_class(max + 1), RELAY_NONE);
  EXPECT_EQ(relay_class(-1), RELAY_NONE);
  int nheld = 0;
  for (int sig = 1; sig <= max; ++sig) {
    SCOPED_TRACE(sig);
    relay_kind const k = relay_class(sig);
    struct sigaction sa;
    if (sigaction(sig, nullptr, &sa) < 0 || sig == SIGKILL || sig == SIGSTOP) {
      EXPECT_EQ(k, RELAY_NONE);
      continue;
    }
    EXPECT_EQ(k != RELAY_NONE, default_action(sig) == "ends");
    bool const request = sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGQUIT;
    EXPECT_EQ(k == RELAY_PASS, request);
    nheld += k == RELAY_HOLD;
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) EXPECT_EQ(relay_class(sig), RELAY_HOLD) << sig;
  EXPECT_GE(nheld, 20);
}

// A child that runs until killed: exec resets the relay's handler.
pid_t sleeper() {
  char const* const argv[] = {"sleep", "60", nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, const_cast<char* const*>(argv), nullptr) !=
      0)
    return 0;
  return pid;
}

char const* end_of(int wstat) {
  if (WIFSIGNALED(wstat) && WTERMSIG(wstat) == SIGTERM) return "TERM";
  if (WIFEXITED(wstat) && WEXITSTATUS(wstat) == 0) return "0";
  return "?";
}

// The window the relay cannot close by itself: the child has been reaped,
// the handlers are still in place. A signal caught there has no child to
// go to; it ends the process once relay_stop() has put the defaults back,
// as it would have with no relay. And one passed on before the child was
// known goes to the child as soon as it is.
TEST(Relay, SignalsWithNoChildToGoToAreActedOn) {
  struct {
    char const* name;
    int sig;  // sent before relay_child() or after relay_reap(); 0 for none
    bool before;
    char const* out;
    int ends_by;   // 0: relay_stop() returns
    int then = 0;  // sent after relay_reap() too
  } const cases[] = {
      {"PassedAfterReap", SIGTERM, false, "child 0\nreaped\n", SIGTERM},
      {"HeldAfterReap", SIGUSR1, false, "child 0\nreaped\n", SIGUSR1},
      {"RealTimeAfterReap", SIGRTMIN, false, "child 0\nreaped\n", SIGRTMIN},
      {"PassedBeforeChild", SIGTERM, true, "child TERM\nreaped\nreturned\n", 0},
      {"HeldBeforeChild", SIGUSR2, true, "child 0\nreaped\n", SIGUSR2},
      {"None", 0, false, "child 0\nreaped\nreturned\n", 0},
      // The first one held is the one acted on.
      {"FirstHeldWins", SIGUSR2, true, "child 0\nreaped\n", SIGUSR2, SIGUSR1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    child_result const r = in_child([&] {
      relay_start();
      if (c.sig && c.before) kill(getpid(), c.sig);  // handled before kill returns
      // A child that would run for long unless the signal reaches it.
      pid_t const pid = c.sig && c.before && c.sig == SIGTERM ? sleeper() : fork();
      if (pid == 0) _exit(0);
      relay_child(pid);
      int wstat = -1;
      if (relay_reap(pid, &wstat) < 0) _exit(111);
      say("child ");
      say(end_of(wstat));
      say("\n");
      if (c.sig && !c.before) kill(getpid(), c.sig);
      if (c.then) kill(getpid(), c.then);
      say("reaped\n");
      relay_stop();
      say("returned\n");
      _exit(0);
    });
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.signal, c.ends_by) << r.wstat;
  }
}

// The faults themselves, each in its own process.
void read_protected_page() {
  long const page = sysconf(_SC_PAGESIZE);
  void* p = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANON, -1, 0);
  if (p == MAP_FAILED) _exit(111);
  (void)*static_cast<char volatile*>(p);
}

void read_past_the_end_of_a_file() {
  char name[] = "/tmp/orv-relay-XXXXXX";
  int const fd = mkstemp(name);
  if (fd < 0) _exit(111);
  unlink(name);
  long const page = sysconf(_SC_PAGESIZE);
  void* p = mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) _exit(111);
  (void)*static_cast<char volatile*>(p);
}

void trap() {
  __builtin_trap();
}

void divide_by_zero() {
  int volatile zero = 0;
  int volatile one = 1;
  one = one / zero;
}

// A fault of the process's own, while the relay holds signals, ends it as
// with no relay: it is not held, and the faulting
// instruction is not run again forever. A processor-time limit bounds a
// process that would loop.
TEST(Relay, FaultsOfItsOwnStillEndTheProcess) {
  struct {
    char const* name;
    void (*fault)();
  } const cases[] = {
      {"ProtectedPage", read_protected_page},
      {"PastTheEndOfAFile", read_past_the_end_of_a_file},
      {"Trap", trap},
      {"DivideByZero", divide_by_zero},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](bool relay) {
      return in_child([&] {
        rlimit const no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        rlimit const cpu = {5, 5};
        setrlimit(RLIMIT_CPU, &cpu);
        if (relay) relay_start();
        c.fault();
        _exit(0);
      });
    };
    // A sanitizer's runtime reports the fault and exits 1 instead.
    child_result const alone = run(false);
    ASSERT_NE(alone.code, 0) << "no fault";
    child_result const relayed = run(true);
    EXPECT_EQ(relayed.signal, alone.signal);
    EXPECT_EQ(relayed.code, alone.code);
  }
}

}  // namespace
