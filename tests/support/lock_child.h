// Test support: a record lock on a file held by another process, as a
// second program would hold it, for tests of who gets a lock and when.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvtest {

class lock_child {
 public:
  // A child opens path (to write for an exclusive lock, to read for a shared
  // one) and tries the lock once, without waiting; returns once it has. The
  // child lets go when release() is called or the object ends, or by itself
  // release_after_ms after it took the lock when that is not negative. Just
  // before it lets go it writes a byte that let_go() then finds.
  lock_child(std::string const& path, bool exclusive, int release_after_ms = -1);
  ~lock_child() { release(); }
  lock_child(lock_child const&) = delete;
  lock_child& operator=(lock_child const&) = delete;

  // Whether the child took the lock.
  bool held() const { return held_; }
  // Whether the child has said that it lets go, which it does before the
  // lock is free for anyone else. Never waits.
  bool let_go() const;
  // Tells the child to let go and waits until it has ended.
  void release();

 private:
  pid_t pid_ = -1;
  int told_ = -1;   // closed: let go
  int heard_ = -1;  // the child's bytes: 'y' or 'n' for the lock, then one as it lets go
  bool held_ = false;
  mutable bool let_go_ = false;
};

}  // namespace orvtest
