// The one place that spells open flags.
#include "lib/openfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/fd.h"

namespace {

// Flags of every open, and those every read and lock adds.
constexpr int kAlways = O_NOCTTY;
constexpr int kRead = O_NONBLOCK | O_CLOEXEC;

// openat() until it does not fail with EINTR; errno restored on success.
int open_retry(int dirfd, char const* path, int flags, mode_t mode = 0) {
  int const e = errno;
  for (;;) {
    int const fd = openat(dirfd, path, flags | kAlways, mode);
    if (fd >= 0) {
      errno = e;
      return fd;
    }
    if (errno != EINTR) return -1;
  }
}

// fd when it is open on a regular file, and (alone) on one with no other
// name; otherwise closes it and fails.
int regular_only(int fd, bool alone = false) {
  if (fd < 0) return -1;
  int const e = errno;
  struct stat st;
  if (fstat(fd, &st) < 0) {
    fd_close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode) || (alone && st.st_nlink > 1)) {
    fd_close(fd);
    errno = S_ISREG(st.st_mode) ? EMLINK : EINVAL;
    return -1;
  }
  errno = e;
  return fd;
}

}  // namespace

int openc_read(char const* path) {
  return openc_readat(AT_FDCWD, path);
}

int openc_readat(int dirfd, char const* path) {
  return regular_only(open_retry(dirfd, path, O_RDONLY | kRead));
}

int openc_dir(char const* path) {
  return open_retry(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | kRead);
}

int openc_lock(char const* path, int exclusive) {
  if (!exclusive) return regular_only(open_retry(AT_FDCWD, path, O_RDONLY | kRead));
  // Emptied only once known to be a file of its own: a hard link would
  // have us empty whatever file it shares.
  int const fd =
      regular_only(open_retry(AT_FDCWD, path, O_RDWR | O_CREAT | O_NOFOLLOW | kRead, 0644), true);
  if (fd < 0) return -1;
  int const e = errno;
  while (ftruncate(fd, 0) < 0) {
    if (errno != EINTR) {
      fd_close(fd);
      return -1;
    }
  }
  errno = e;
  return fd;
}

int open_devnull(int wronly) {
  return open_retry(AT_FDCWD, "/dev/null", wronly ? O_WRONLY : O_RDONLY);
}
