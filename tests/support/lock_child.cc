/*
 * Holds the lock in a forked child that talks over two pipes. On one pipe the child sends 'y' or
 * 'n' after a single fcntl attempt that does not wait, and later 'r' as it lets go. It waits
 * before letting go until the parent closes the other pipe, or until its timer runs out. The
 * constructor waits for the first byte, and let_go() polls for the second.
 */
#include "support/lock_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace orvtest {

lock_child::lock_child(std::string const& path, bool exclusive, int release_after_ms) {
  int tell[2], hear[2];
  if (pipe(tell) || pipe(hear)) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    close(tell[1]);
    close(hear[0]);
    int const fd = open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
    // Zeroed, so l_start and l_len of 0 cover the whole file.
    struct flock l {};
    l.l_type = exclusive ? F_WRLCK : F_RDLCK;
    l.l_whence = SEEK_SET;
    char const ok = fd >= 0 && fcntl(fd, F_SETLK, &l) == 0 ? 'y' : 'n';
    if (write(hear[1], &ok, 1) != 1) _exit(2);
    char c;
    if (release_after_ms >= 0)
      usleep(static_cast<useconds_t>(release_after_ms) * 1000);
    else if (read(tell[0], &c, 1) < 0)
      _exit(2);
    if (write(hear[1], "r", 1) != 1) _exit(2);
    _exit(0);  // lets go of the lock
  }
  close(tell[0]);
  close(hear[1]);
  told_ = tell[1];
  heard_ = hear[0];
  char ok = 'n';
  held_ = read(heard_, &ok, 1) == 1 && ok == 'y';
  // Non-blocking, so let_go() returns at once.
  fcntl(heard_, F_SETFL, O_NONBLOCK);
}

bool lock_child::let_go() const {
  char c;
  if (!let_go_ && heard_ >= 0) let_go_ = read(heard_, &c, 1) == 1;
  return let_go_;
}

void lock_child::release() {
  if (pid_ < 0) return;
  // The child's read then sees end of file.
  close(told_);
  waitpid(pid_, nullptr, 0);
  close(heard_);
  pid_ = -1;
  heard_ = -1;
}

}  // namespace orvtest
