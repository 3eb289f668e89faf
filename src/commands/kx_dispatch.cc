/*
 * Skips what gol_argv consumes, looks the next word up in the table, and runs its handler on the
 * words after it; the handler must end the process.
 */
#include <unistd.h>

#include <span>

#include "commands/dispatch.h"
#include "commands/kx_exitcode.h"
#include "lib/exitcode.h"
#include "lib/gol.h"
#include "lib/strerr.h"

void kx_dispatch(char const* const* argv, std::span<command const> table, char const* usage) {
  argv += gol_argv(argv);
  command const* c = *argv ? command_find(table, *argv) : nullptr;
  if (!c) strerr_dieusage(EXIT_USAGE, {usage});
  c->handler(argv + 1);
  _exit(EXIT_HANDLER_RETURNED);
}
