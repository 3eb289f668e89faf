// repository sync: "tuvo-repo-sync" brings the repository in line with its stores.
#include <cstdint>

#include "commands/globals.h"
#include "commands/handoff.h"
#include "commands/kx.h"
#include "commands/repository.h"
#include "lib/argv.h"
#include "lib/fmtscan.h"
#include "lib/gol.h"

namespace {

enum : uint32_t { USER, NSLOTS };

constexpr gol_arg rgola[] = {
    {"fdholder-user", USER, 'h'},
};

}  // namespace

void repository_sync(char const* const* argv) {
  char const* values[NSLOTS] = {};
  // There are no boolean options, so gol_no_bools and a null flags pointer are passed, and only
  // -h/--fdholder-user is collected. Operands are not rejected.
  gol_argv<gol_no_bools, rgola>(argv, nullptr, values);  // operands are ignored
  char const* const user = values[USER];
  char fmt[UINT64_FMT];
  argv_fixed<9> v;
  // "-h USER" is added only when the option was given. The repository path always comes from the
  // globals.
  main_exec(kx_tool_head(v.start(), "tuvo-repo-sync", fmt)
                .add("-r", g->repodir)
                .add_if(user, "-h", user)
                .add("--")
                .end());
}
