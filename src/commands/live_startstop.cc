// live start, stop and restart: the front end holds the service manager's
// locks itself, runs the change tool with its locking off, and after a
// failed run tells what changed anyway.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "commands/globals.h"
#include "commands/handoff.h"
#include "commands/kx.h"
#include "commands/live.h"
#include "data/tuvo_live.h"
#include "lib/argv.h"
#include "lib/exitcode.h"
#include "lib/fmtscan.h"
#include "lib/gol.h"
#include "lib/path.h"
#include "lib/relay.h"
#include "lib/smallbuf.h"
#include "lib/strerr.h"
#include "lib/wait.h"

namespace {

namespace parse_options {
enum : uint64_t { DRY_RUN = 1 };
enum : uint32_t { TIMEOUT, NSLOTS };
constexpr gol_bool rgolb[] = {
    {DRY_RUN, 0, "dry-run", 'n'},
};
constexpr gol_arg rgola[] = {
    {"timeout", TIMEOUT, 't'},
};
}  // namespace parse_options

// What start, stop and restart share once the locks are held.
struct request {
  char const* const* names;
  size_t nnames;
  unsigned dryrun;
  uint32_t timeout;
  uint32_t statesize;
};

// Options, names, compiled path, both locks and the state length; dies on
// any failure with the diagnostics the three commands share.
void prepare(char const* const* argv, char const* usage, path_join const& compiled, request* req) {
  uint64_t flags = 0;
  char const* values[parse_options::NSLOTS] = {};
  unsigned const skip = gol_argv<parse_options::rgolb, parse_options::rgola>(argv, &flags, values);
  uint32_t const timeout = kx_timeout(values[parse_options::TIMEOUT], KX_TIMEOUT_LIVE);
  char const* const* names = argv + skip;
  size_t const nnames = kx_operands(names, usage);

  if (!compiled) strerr_die_alloc("the compiled path");

  // Held until the process exits; the descriptors are close-on-exec.
  int livefd, compiledfd;
  if (!tuvo_lock(g->livedir, TUVO_LOCK_EXCLUSIVE, &livefd, compiled.get(), TUVO_LOCK_SHARED,
                 &compiledfd, 1))
    strerr_diesys(EXIT_SYSTEM, {"unable to ", "take lock in ", g->livedir});
  uint32_t nlongrun, ncommand;
  if (!tuvo_live_state_size(g->livedir, &nlongrun, &ncommand))
    strerr_diesys(EXIT_SYSTEM, {"unable to ", "read state size in ", g->livedir});

  req->names = names;
  req->nnames = nnames;
  req->dryrun = flags & parse_options::DRY_RUN;
  req->timeout = timeout;
  req->statesize = nlongrun + ncommand;  // the sum is known to fit
}

[[noreturn]] void die_state() {
  strerr_diesys(EXIT_SYSTEM, {"unable to ", "read state in ", g->livedir});
}

// The state length comes from a file someone else wrote: a state file too
// short for it fails here, before any storage is taken for the snapshots.
void check_state_length(uint32_t statesize) {
  if (tuvo_live_state_check(g->livedir, statesize)) return;
  if (errno == ENOMEM) strerr_die_alloc("the state path");
  die_state();
}

int run(request const& req, int up, char const* compiled) {
  return run_tuvo_change(req.names, req.nnames, up, req.dryrun, req.timeout, req.statesize,
                         compiled);
}

}  // namespace

int run_tuvo_change(char const* const* names, size_t nnames, int up, unsigned dryrun,
                    uint32_t timeout, uint32_t statesize, char const* compiled) {
  check_state_length(statesize);
  // Both snapshots are taken up front, so that a failed run is never left
  // unreported for want of memory.
  bool const report = g->verbosity != 0;
  smallbuf<char, 1024> snapshots(report ? 2 * size_t{statesize} : statesize);
  if (!snapshots) strerr_die_alloc("state snapshots");
  char* const before = snapshots.get();
  char* const after = before + statesize;
  if (!tuvo_live_state_read(g->livedir, before, statesize)) die_state();

  argv_heap<12> v(nnames);
  if (!v) strerr_die_alloc("the tool's arguments");
  char vfmt[UINT64_FMT];
  char tfmt[UINT64_FMT];
  kx_verbosity_fmt(vfmt, true);
  if (timeout) uint64_fmt_str(tfmt, timeout);
  auto a = v.start()
               .add("tuvo", "--no-lock", "-v", vfmt)
               .add_if(timeout, "-t", tfmt)
               .add_if(dryrun, "-n1")
               .add("-l", g->livedir, "--", up ? "start" : "stop")
               .add_all(names, nnames);

  // No signal ends the front end while the tool runs: the tool changes the
  // state under our locks (see lib/relay.h for which go on to it).
  relay_start();
  pid_t const pid = main_spawn(kx_argv(a.end()));
  relay_child(pid);
  int wstat;
  if (relay_reap(pid, &wstat) < 0) strerr_diesys(EXIT_SYSTEM, {"unable to ", "wait for tuvo"});
  relay_stop();

  if (!(WIFEXITED(wstat) && WEXITSTATUS(wstat) == 0) && report) {
    if (!tuvo_live_state_read(g->livedir, after, statesize)) die_state();
    kx_report_state_change(statesize, before, after, compiled, up);
  }
  return wait_estatus(wstat);
}

int live_startstop(char const* const* argv, int up) {
  path_join const compiled = tuvo_live_compiled(g->livedir);
  request req;
  prepare(argv, up ? "orv live start services..." : "orv live stop services...", compiled, &req);
  return run(req, up, compiled.get());
}

void live_start(char const* const* argv) {
  _exit(live_startstop(argv, 1));
}

void live_stop(char const* const* argv) {
  _exit(live_startstop(argv, 0));
}

void live_restart(char const* const* argv) {
  path_join const compiled = tuvo_live_compiled(g->livedir);
  request req;
  prepare(argv, "orv live restart services...", compiled, &req);
  // One pair of locks over both runs; no start after a failed stop, nor
  // after a signal asked the front end to end.
  int r = run(req, 0, compiled.get());
  if (!r && relay_passed()) r = 128 + relay_passed();
  if (!r) r = run(req, 1, compiled.get());
  _exit(r);
}
