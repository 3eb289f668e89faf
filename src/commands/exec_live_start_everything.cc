// "tuvo" starting one bundle, as live start-everything and system boot (after
// the initialiser) both end.
#include <cstdint>

#include "commands/globals.h"
#include "commands/handoff.h"
#include "commands/kx.h"
#include "commands/live.h"
#include "lib/argv.h"
#include "lib/fmtscan.h"

void exec_live_start_everything(uint32_t timeout, unsigned dryrun, char const* bundle) {
  char vfmt[UINT64_FMT];
  char tfmt[UINT64_FMT];
  if (timeout) uint64_fmt_str(tfmt, timeout);
  argv_fixed<13> v;
  main_exec(kx_tool_head(v.start(), "tuvo", vfmt)
                .add_if(timeout, "-t", tfmt)
                .add_if(dryrun, "-n1")
                .add("-l", g->livedir, "-b", "--", "start", bundle)
                .end());
}
