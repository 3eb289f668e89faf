#include "lib/relay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "lib/wait.h"

namespace {

// Room for every signal number. SIGRTMAX is a run-time value on some
// systems; it never exceeds these (glibc and musl: NSIG - 1; FreeBSD: 126).
#if defined(_SIG_MAXSIG)
constexpr int kSigMax = _SIG_MAXSIG;
#elif defined(NSIG)
constexpr int kSigMax = NSIG - 1;
#else
#error "no bound on signal numbers: neither NSIG nor _SIG_MAXSIG"
#endif

// The numbers that are not to be caught. POSIX has no call that reports a
// default action, so the exceptions are listed and every other number is
// caught. Missing a stop or continue default here would make the parent
// stop itself after the child; those are fixed by POSIX and all listed. An
// ignore default missed would be held and raised to no effect.
constexpr int kNotEnding[] = {
    // Cannot be caught.
    SIGKILL, SIGSTOP,
    // Stop, continue.
    SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
    // Ignored.
    SIGCHLD, SIGURG,
#ifdef SIGWINCH
    SIGWINCH,  // ignored everywhere it exists
#endif
#ifdef SIGINFO
    SIGINFO,  // BSD: the terminal's status request, ignored
#endif
#ifdef SIGTHR
    SIGTHR,  // FreeBSD: the threads library's, ignored
#endif
#ifdef SIGLIBRT
    SIGLIBRT,  // FreeBSD: the real-time library's, ignored
#endif
#if defined(SIGIO) && (defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__) || \
                       defined(__DragonFly__) || defined(__APPLE__))
    SIGIO,  // ignored on the BSDs; on Linux and System V it ends the process
#endif
};

constexpr int kPassed[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Signals the system sends for a fault of the instruction being run.
constexpr int kFaults[] = {
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
};

template <size_t N>
constexpr bool among(int sig, int const (&set)[N]) {
  for (int s : set)
    if (s == sig) return true;
  return false;
}

volatile sig_atomic_t child;    // the child waited for, 0 when none is known
volatile sig_atomic_t pending;  // passed on with no child known, not yet acted on
volatile sig_atomic_t held;     // the first held one, not yet acted on
volatile sig_atomic_t passed;   // the last passed-on one since the first start
volatile sig_atomic_t leader;   // the process leads its session

// The class of each signal caught now (RELAY_NONE where the handler is not
// installed), and the disposition found before.
volatile sig_atomic_t kind[kSigMax + 1];
struct sigaction found[kSigMax + 1];

// Whether another process sent the signal (kill, sigqueue, a thread's
// kill) rather than the terminal or the system.
bool from_process(int code) {
  if (code == SI_USER || code == SI_QUEUE) return true;
#ifdef SI_TKILL
  if (code == SI_TKILL) return true;
#endif
#ifdef SI_LWP
  if (code == SI_LWP) return true;
#endif
  return false;
}

// Whether a passed-on signal has reached the child by itself: the
// terminal's interrupt and quit go to the whole foreground group, and so
// does its hangup, except the one a session leader gets alone.
bool reached_child(int sig, int code) {
  if (from_process(code)) return false;
  if (sig == SIGHUP) return !leader;
  return sig == SIGINT || sig == SIGQUIT;
}

extern "C" void on_signal(int sig, siginfo_t* info, void*) {
  int const e = errno;
  int const code = info->si_code;
  if (among(sig, kFaults) && !from_process(code)) {
    // The disposition found (the default; a sanitizer's handler under one)
    // takes the fault: the raised signal, blocked while this handler runs,
    // comes as soon as it returns, and so would the fault again.
    sigaction(sig, &found[sig], nullptr);
    (void)raise(sig);
  } else if (kind[sig] == RELAY_PASS) {
    passed = sig;
    if (pid_t const pid = static_cast<pid_t>(child)) {
      if (!reached_child(sig, code)) kill(pid, sig);
    } else {
      pending = sig;
    }
  } else if (!held) {
    held = sig;
  }
  errno = e;
}

// What the relay does with sig by the platform's rules alone; the same
// result for every number but those sigaction() refuses.
relay_kind class_of(int sig) {
  if (sig < 1 || sig > kSigMax || among(sig, kNotEnding)) return RELAY_NONE;
  return among(sig, kPassed) ? RELAY_PASS : RELAY_HOLD;
}

}  // namespace

int relay_sigmax() {
  return kSigMax;
}

relay_kind relay_class(int sig) {
  relay_kind const k = class_of(sig);
  struct sigaction now;
  if (k == RELAY_NONE || sigaction(sig, nullptr, &now) < 0) return RELAY_NONE;
  return k;
}

void relay_start() {
  leader = getsid(0) == getpid();
  struct sigaction sa {};
  sa.sa_sigaction = on_signal;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&sa.sa_mask);
  for (int sig = 1; sig <= kSigMax; ++sig) {
    relay_kind const k = class_of(sig);
    if (k == RELAY_NONE || sigaction(sig, nullptr, &found[sig]) < 0) continue;
    if (!(found[sig].sa_flags & SA_SIGINFO) && found[sig].sa_handler == SIG_IGN) continue;
    kind[sig] = k;
    if (sigaction(sig, &sa, nullptr) < 0) kind[sig] = RELAY_NONE;
  }
}

void relay_child(pid_t pid) {
  child = pid;
  if (int const sig = pending) {
    pending = 0;
    kill(pid, sig);
  }
}

int relay_reap(pid_t pid, int* wstat) {
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0)
    if (errno != EINTR) return -1;
  child = 0;
  return waitpid_nointr(pid, wstat, 0) < 0 ? -1 : 0;
}

void relay_stop() {
  for (int sig = 1; sig <= kSigMax; ++sig) {
    if (kind[sig] == RELAY_NONE) continue;
    sigaction(sig, &found[sig], nullptr);
    kind[sig] = RELAY_NONE;
  }
  int const sig = held ? static_cast<int>(held) : static_cast<int>(pending);
  held = 0;
  pending = 0;
  if (sig) (void)raise(sig);
}

int relay_passed() {
  return passed;
}
