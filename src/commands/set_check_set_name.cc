// A set name follows the rules of a service name and is not "current", the
// working set's own name.
#include <cstring>

#include "commands/set.h"

bool set_check_set_name(char const* name) {
  return set_check_service_names(&name, 1) && strcmp(name, "current") != 0;
}
