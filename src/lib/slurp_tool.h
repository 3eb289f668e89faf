// Reading what a program writes: spawn it with its standard output on a
// pipe, read that to the end, wait for it.
#pragma once

struct stralloc;

// The step of slurp_tool that failed, for a caller that words each failure
// its own way.
enum slurp_tool_step : unsigned {
  SLURP_TOOL_SPAWN,  // nothing ran: the pipe or the spawn failed
  SLURP_TOOL_READ,   // the output could not be read or stored
  SLURP_TOOL_WAIT,   // waiting for the program failed
  SLURP_TOOL_STEPS
};

// Runs argv[0], found as cspawn finds it (lib/spawn.h), with argv and envp,
// its standard output on a pipe and everything else inherited; appends
// all it writes, up to end of file, to sa; then waits for it.
// 1: the program ended and *wstat holds its wait status, whatever that says.
// 0: errno from the failed step, named in *step. After a failed read the
//    pipe is closed and the program waited for, so that nothing is left
//    behind; after a failed wait it may still run.
// When the result is 0 after the spawn, and when the program died by a
// signal (its output may be cut anywhere), sa is as it was on entry: cut
// back to its entry length, or freed when it had no storage then.
// REQUIRES: argv[0] is not null; sa is a valid stralloc.
int slurp_tool(char const* const* argv, char const* const* envp, stralloc* sa, int* wstat,
               slurp_tool_step* step);
