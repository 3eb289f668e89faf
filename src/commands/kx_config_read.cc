#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "commands/globals.h"

extern char** environ;

// Every name of ours starts with a lower-case letter, and most of an
// environment's with an upper-case one: those are passed over at once.
static_assert([] {
  for (std::string_view name : kx_config_names)
    if (name[0] < 'a' || name[0] > 'z') return false;
  return true;
}());

// One pass over the environment.
void kx_config_read(char const** slots) {
  for (char const* const* e = environ; *e; e++) {
    char const* v = *e;
    if (v[0] < 'a' || v[0] > 'z') continue;
    for (size_t slot = 0; slot < KX_CONFIG_VARS; slot++) {
      std::string_view const name = kx_config_names[slot];
      if (v[0] == name[0] && !slots[slot] && !strncmp(v, name.data(), name.size()) &&
          v[name.size()] == '=')
        slots[slot] = v + name.size() + 1;
    }
  }
}
