// Test support: every kind of file that is not a regular one, put where a
// program expects a regular file, by itself or as a symbolic link to one.
#pragma once

#include <string>
#include <vector>

#include "support/run.h"

namespace orvtest {

enum class odd_kind {
  fifo,
  fifo_with_writer,  // a writer holds it open and writes nothing
  directory,
  character_device,  // a node of /dev/null's device; a link goes to /dev/null
  socket,            // a bound AF_UNIX socket
  terminal,          // a pseudo-terminal's slave (link only)
  ptmx,              // /dev/ptmx, whose reads wait for ever (link only)
  block_device,      // one of the system's (link only)
};

struct odd_row {
  std::string name;
  odd_kind kind;
  bool link;  // a symbolic link in the place, to the file elsewhere
};

class odd_files {
 public:
  // Opens a pseudo-terminal, and finds out what this system lets the test
  // make: a device node of its own needs root, a block device one to link to.
  odd_files();
  ~odd_files();
  odd_files(odd_files const&) = delete;
  odd_files& operator=(odd_files const&) = delete;

  // The kinds by themselves (the terminal, /dev/ptmx and block device only
  // as links, having no node of their own here), then a link to each.
  std::vector<odd_row> const& rows() const { return rows_; }
  // Replaces what is at path (a file of any kind or an empty folder) by r.
  void make(odd_row const& r, std::string const& path);
  // The error a program that opens the place read-only, or (write) as a
  // lock it creates and never follows a link to, refuses r with: open()'s
  // own for a socket, a folder to write or a link not followed, EINVAL
  // (the programs' "not a regular file") for everything else.
  int refusal(odd_row const& r, bool write) const;
  std::string const& terminal() const { return terminal_; }

 private:
  tempdir side_;
  int master_ = -1;
  std::string terminal_;
  std::string block_device_;
  int socket_errno_ = 0;   // what open() says of a socket here
  std::vector<int> held_;  // writers and sockets, closed at the end
  std::vector<odd_row> rows_;
  unsigned made_ = 0;
  void make_node(odd_kind kind, std::string const& path);
};

// Removes whatever is at path: a file of any kind, a link, an empty folder.
void remove_node(std::string const& path);

}  // namespace orvtest
