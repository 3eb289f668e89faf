// set check: "tuvo-set-fix" on the working set.
#include "commands/set.h"

void set_check(char const* const* argv) {
  exec_set_fix(argv, "current");
}
