#include "lib/slurp_tool.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstddef>

#include "lib/fd.h"
#include "lib/readfile.h"
#include "lib/spawn.h"
#include "lib/stralloc.h"
#include "lib/wait.h"

int slurp_tool(char const* const* argv, char const* const* envp, stralloc* sa, int* wstat,
               slurp_tool_step* step) {
  int fd;
  pid_t const pid = child_spawn1_pipe(argv[0], argv, envp, &fd, 1);
  if (!pid) {
    *step = SLURP_TOOL_SPAWN;
    return 0;
  }
  size_t const entrylen = sa->len;
  bool const hadstorage = sa->data != nullptr;
  bool const read = slurpn(fd, sa, 0);
  int e = errno;
  // Closed first: a program still writing after a failed read ends on
  // the broken pipe instead of keeping the wait from returning.
  fd_close(fd);
  bool const waited = waitpid_nointr(pid, wstat, 0) == pid;
  if (read && waited && !WIFSIGNALED(*wstat)) return 1;
  if (read && !waited) e = errno;
  if (hadstorage)
    sa->len = entrylen;
  else
    stralloc_free(sa);
  errno = e;
  if (!read) {
    *step = SLURP_TOOL_READ;
    return 0;
  }
  if (!waited) {
    *step = SLURP_TOOL_WAIT;
    return 0;
  }
  return 1;
}
