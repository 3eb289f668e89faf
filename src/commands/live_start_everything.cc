// live start-everything: "tuvo" starts one bundle ("default" unless told).
#include <cstdint>

#include "commands/kx.h"
#include "commands/live.h"
#include "lib/gol.h"

namespace {

enum : uint64_t { DRY_RUN = 1 };
// Slot indices for the valued options; NSLOTS sizes values.
enum : uint32_t { TIMEOUT, BUNDLE, NSLOTS };

constexpr gol_bool rgolb[] = {
    {DRY_RUN, 0, "dry-run", 'n'},
};
constexpr gol_arg rgola[] = {
    {"timeout", TIMEOUT, 't'},
    {"default-bundle", BUNDLE, 'D'},
};

}  // namespace

void live_start_everything(char const* const* argv) {
  uint64_t flags = 0;
  // BUNDLE is preset, so "default" is started unless -D names another bundle.
  char const* values[NSLOTS] = {nullptr, "default"};
  gol_argv<rgolb, rgola>(argv, &flags, values);  // operands are ignored
  // With no -t the slot stays null and the timeout is 0.
  uint32_t const timeout = kx_timeout(values[TIMEOUT], KX_TIMEOUT_LIVE);
  exec_live_start_everything(timeout, flags & DRY_RUN, values[BUNDLE]);
}
