// Signals while a child runs that must not lose its parent: the parent
// holds locks on the child's behalf (the live change tool runs with its own
// locking off), so no signal may end the parent before the child has ended.
//
// Use, for each child:
//   relay_start();  pid = spawn(...);  relay_child(pid);
//   relay_reap(pid, &wstat);  relay_stop();
//
// From relay_start() until relay_stop(), every signal whose default action
// ends the process and that can be caught is caught, except those ignored
// at relay_start(): they stay ignored, and the child inherits them ignored.
// The set is derived from the platform by relay_class(): every number from 1
// to relay_sigmax() that sigaction() takes, real-time ones included, less
// those whose default is to ignore, stop or continue. Numbers that
// sigaction() refuses are not signals here or are the C library's own
// (glibc keeps 32 and 33, musl 32 to 34): nothing can catch them.
//
// Two classes, by what the signal asks of the process that gets it:
//
// - Passed on (RELAY_PASS): TERM, INT, HUP and QUIT, the requests to end
//   that the child hears from its terminal anyway and is written to stop
//   on cleanly. While the child runs, one that another process sent goes on
//   to it at once, and the parent ends as the child's end then says. One
//   that no process sent is judged by where it went: the terminal's
//   interrupt and quit, and a hangup while the parent does not lead its
//   session, went to the whole foreground group and so have reached the
//   child already; they are not sent again. A hangup to a session leader
//   went to the leader alone and is passed on.
// - Held (RELAY_HOLD): every other one: USR1, USR2, ALRM, VTALRM, PROF,
//   XCPU, XFSZ, PIPE, IO (POLL), PWR, STKFLT, SYS, TRAP, ABRT, BUS, FPE, ILL,
//   SEGV, EMT, the real-time signals and the numbers the platform leaves
//   unnamed. Their meaning is private to the process that gets them (USR1,
//   USR2, the real-time ones) or they report a condition of the parent's
//   own (its timers, its pipes, its limits, a fault): the child is not
//   told, and would end abruptly at its default action if it were. The
//   parent keeps the first one and acts on it once the child has ended:
//   relay_stop() raises it, and the parent ends by it.
//
// A fault of the parent's own (SEGV, BUS, FPE, ILL, TRAP, SYS or EMT with a
// code from the system rather than sent by a process) is not held: the
// handler puts back the disposition found (the default action) and the
// parent ends by the signal at once, since returning would only run the
// faulting instruction again.
//
// A signal caught while no child is known is acted on too: one passed on
// before relay_child() goes to the child there; any one caught after
// relay_reap() has seen the child end is raised by relay_stop() once the
// dispositions are back, so that it ends the parent just as it would have
// with no relay.
//
// Only the C library's async-signal-safe calls run in the handler; errno is
// kept. One child at a time; the state is the process's own.
#pragma once

#include <sys/types.h>

enum relay_kind : int { RELAY_NONE = 0, RELAY_PASS = 1, RELAY_HOLD = 2 };

// The largest signal number of the platform (NSIG - 1, or FreeBSD's
// _SIG_MAXSIG), which bounds SIGRTMAX.
int relay_sigmax();

// What the relay does with sig: RELAY_NONE for a number out of 1 to
// relay_sigmax(), one that sigaction() refuses, one that cannot be caught
// (KILL, STOP) or one whose default action does not end the process.
relay_kind relay_class(int sig);

// Catches every signal of the two classes that is not ignored now, keeping
// the disposition found for relay_stop(). Cannot fail: a number sigaction()
// refuses is left alone.
void relay_start();

// pid is the child: passed-on signals go to it from now on, one already
// caught included.
void relay_child(pid_t pid);

// Waits for the child pid to end, retrying on EINTR. The child is forgotten
// before it is reaped, so that no signal is ever sent to its pid once
// another process may have it. 0 with *wstat filled, or -1 with errno from
// waitid or waitpid (the child then stays known).
int relay_reap(pid_t pid, int* wstat);

// Puts back the dispositions relay_start() found, then raises the signal
// caught with no child to pass it to (one caught after relay_reap()) or the
// first held one; either ends the process. Returns when there is none.
void relay_stop();

// The last passed-on signal caught since the first relay_start(), 0 when
// none was.
int relay_passed();
