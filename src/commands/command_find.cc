/*
 * Looks a command word up in its sorted table by bsearch, comparing with stringkey_bcmp.
 */
#include <cstdlib>
#include <span>

#include "commands/dispatch.h"
#include "lib/stringkey.h"

command const* command_find(std::span<command const> table, char const* name) {
  return static_cast<command const*>(
      bsearch(name, table.data(), table.size(), sizeof(command), &stringkey_bcmp));
}
