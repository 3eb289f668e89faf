#include "commands/globals.h"
#include "commands/kx.h"
#include "lib/fmtscan.h"

// Writes the verbosity as decimal text, except for level 1 unless always is set.
bool kx_verbosity_fmt(char (&vfmt)[UINT64_FMT], bool always) {
  if (!always && g->verbosity == 1) return false;
  uint64_fmt_str(vfmt, g->verbosity);
  return true;
}
