// The rules of every name in the set group: no leading ".", no "/", no
// newline. The empty name passes.
#include <cstddef>
#include <cstring>

#include "commands/set.h"

int set_check_service_names(char const* const* names, size_t count) {
  for (size_t i = 0; i < count; i++) {
    char const* const name = names[i];
    if (name[0] == '.' || strchr(name, '/') || strchr(name, '\n')) return 0;
  }
  return 1;
}
