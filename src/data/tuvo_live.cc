/*
 * Locks the live and compiled directories through their lock files, and gets the counts that size
 * the live state from the compiled database's sizes file. It then reads or checks the state file
 * against a length n. tuvo_lock can take one or both locks. tuvo_live_state_size yields nlongrun
 * and ncommand, which the state functions' callers turn into n.
 */
#include "data/tuvo_live.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include "data/tuvo_db.h"
#include "lib/fd.h"
#include "lib/openfile.h"
#include "lib/path.h"
#include "lib/readfile.h"

namespace {

// Opens dir + "/lock" at level mode and locks it: the descriptor, or -1 with
// nothing left open.
int lock_one(char const* dir, int mode, int blocking) {
  path_join const path(dir, TUVO_LIVE_LOCK);
  if (!path) return -1;
  // Any mode at or above TUVO_LOCK_EXCLUSIVE locks exclusively; a lower nonzero mode takes a
  // shared lock.
  bool const exclusive = mode >= TUVO_LOCK_EXCLUSIVE;
  int const fd = openc_lock(path.get(), exclusive);
  if (fd < 0) return -1;
  // With blocking 0 the lock is tried once; a result of 0 becomes EBUSY, and other failures keep
  // fd_lock's errno.
  int const r = fd_lock(fd, exclusive, !blocking);
  if (r == 1) return fd;
  if (r == 0) errno = EBUSY;
  fd_close(fd);
  return -1;
}

}  // namespace

// A mode of 0 skips that directory and leaves its output untouched. The live lock is taken before
// the compiled one, and a failed second lock releases the first, so the outputs are written only
// when every requested lock is held.
int tuvo_lock(char const* livedir, int live_mode, int* live_fd_out, char const* compiled_dir,
              int compiled_mode, int* compiled_fd_out, int blocking) {
  int livefd = -1;
  if (live_mode) {
    livefd = lock_one(livedir, live_mode, blocking);
    if (livefd < 0) return 0;
  }
  int compiledfd = -1;
  if (compiled_mode) {
    compiledfd = lock_one(compiled_dir, compiled_mode, blocking);
    if (compiledfd < 0) {
      if (livefd >= 0) fd_close(livefd);
      return 0;
    }
  }
  if (live_mode) *live_fd_out = livefd;
  if (compiled_mode) *compiled_fd_out = compiledfd;
  return 1;
}

int tuvo_live_state_size(char const* livedir, uint32_t* nlongrun_out, uint32_t* ncommand_out) {
  path_join const path = tuvo_live_compiled(livedir);
  if (!path) return 0;
  int const dirfd = openc_dir(path.get());
  if (dirfd < 0) return 0;
  // Zeroed so the storage pointers are null; only the six counts get filled.
  tuvo_db_t db{};
  int const r = tuvo_db_read_sizes(dirfd, &db);
  fd_close(dirfd);
  if (!r) return 0;
  // The callers add the two into a 32-bit length: a sum that wraps would
  // size the state far too small.
  if (uint64_t{db.nlongrun} + db.ncommand > UINT32_MAX) {
    errno = EINVAL;
    return 0;
  }
  *nlongrun_out = db.nlongrun;
  *ncommand_out = db.ncommand;
  return 1;
}

int tuvo_live_state_read(char const* livedir, char* buf, uint32_t n) {
  path_join const path(livedir, TUVO_LIVE_STATE);
  if (!path) return 0;
  ssize_t const r = openreadnclose(path.get(), buf, n);
  if (r < 0) return 0;
  if (static_cast<uint64_t>(r) < n) {
    errno = EINVAL;
    return 0;
  }
  // Keeps only the low bit of each byte, so every entry reads as 0 or 1.
  for (uint32_t i = 0; i < n; ++i) buf[i] &= 1;
  return 1;
}

int tuvo_live_state_check(char const* livedir, uint32_t n) {
  path_join const path(livedir, TUVO_LIVE_STATE);
  if (!path) return 0;
  struct stat st;
  // A state file that cannot be stat'ed passes. Only a regular file shorter than n fails, so a
  // device or directory also passes.
  if (stat(path.get(), &st) < 0) return 1;
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) < n) {
    errno = EINVAL;
    return 0;
  }
  return 1;
}
