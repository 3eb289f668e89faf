// A service's directory in the scan directory, the one path every process
// subcommand builds.
#include <cstddef>

#include "commands/globals.h"
#include "commands/process.h"
#include "lib/path.h"

process_dir::process_dir(char const* name) : path_join(g->scandir, "/", name) {}

size_t process_dir_len(char const* name) {
  return path_len(g->scandir, "/", name);
}

char* process_dir_put(char* p, char const* name) {
  return path_put(p, g->scandir, "/", name);
}
