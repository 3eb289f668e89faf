/*
 * Builds files that are not regular for tests. The constructor opens a pseudo-terminal and finds
 * what open() reports for a socket. It also checks whether mknod works here and picks a block
 * device, then lists the rows: kinds by themselves first, then links. make() clears the place and
 * builds the node there. For a link it builds the node in side_, or uses the terminal, /dev/null,
 * /dev/ptmx or the found device, and points a symlink at it. FIFO writers and bound sockets stay
 * open in held_ until destruction.
 */
#include "support/odd_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace orvtest {

namespace {

// Reads errno as it throws, so it must be called right after the failing call.
[[noreturn]] void fail(std::string const& what) {
  throw std::runtime_error(what + ": " + strerror(errno));
}

// A socket bound at path; its descriptor.
int bound_socket(std::string const& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The path and its terminating null must fit in sun_path, so a size equal to its length is
  // refused.
  if (path.size() >= sizeof a.sun_path) throw std::runtime_error("socket path too long: " + path);
  memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // Close-on-exec, so programs that the tests start do not inherit the socket.
  if (fd < 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) fail("socket");
  if (bind(fd, reinterpret_cast<sockaddr const*>(&a), sizeof a) < 0) fail("bind " + path);
  return fd;
}

// The first block device under /dev that the test may open, loop devices
// first; empty when there is none.
std::string openable_block_device() {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto const& e : std::filesystem::directory_iterator("/dev", ec)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) found.push_back(e.path());
  }
  // Stable, so loop devices move to the front while each group keeps its directory order.
  std::stable_partition(found.begin(), found.end(),
                        [](std::string const& p) { return p.rfind("/dev/loop", 0) == 0; });
  for (auto const& p : found) {
    // O_NONBLOCK and O_NOCTTY, so opening neither waits nor takes the device as a controlling
    // terminal.
    int const fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return p;
    }
  }
  return "";
}

}  // namespace

void remove_node(std::string const& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) < 0) return;
  if ((S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) < 0)
    fail("remove " + path);
}

odd_files::odd_files() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || fcntl(master_, F_SETFD, FD_CLOEXEC) < 0 || grantpt(master_) < 0 ||
      unlockpt(master_) < 0)
    fail("posix_openpt");
  // The slave's name, which is usable once grantpt and unlockpt have succeeded.
  terminal_ = ptsname(master_);

  std::string const probe = side_ / "probe";
  held_.push_back(bound_socket(probe));
  // Opening a socket must fail, and the errno it leaves is what refusal() reports for sockets
  // here.
  int const fd = open(probe.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) throw std::runtime_error("a socket opens like a file");
  socket_errno_ = errno;
  // Frees the name for the mknod probe; the socket's descriptor stays in held_.
  unlink(probe.c_str());
  struct stat null;
  if (stat("/dev/null", &null) < 0) fail("stat /dev/null");
  // Usually true only with root; it decides whether a character device is offered by itself.
  bool const nodes = mknod(probe.c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
  unlink(probe.c_str());
  block_device_ = openable_block_device();

  struct {
    char const* name;
    odd_kind kind;
    bool alone;  // can be made by itself
    bool here;   // this system has one for the test
  } const kinds[] = {
      {"FIFO", odd_kind::fifo, true, true},
      {"FIFO with an idle writer", odd_kind::fifo_with_writer, true, true},
      {"directory", odd_kind::directory, true, true},
      {"character device", odd_kind::character_device, nodes, true},
      {"socket", odd_kind::socket, true, true},
      {"terminal", odd_kind::terminal, false, true},
      {"/dev/ptmx", odd_kind::ptmx, false, true},
      {"block device", odd_kind::block_device, false, !block_device_.empty()},
  };
  // For example, without root and without a block device this gives 4 rows by themselves and 7
  // links, 11 in all.
  for (auto const& k : kinds)
    if (k.alone) rows_.push_back({k.name, k.kind, false});
  for (auto const& k : kinds)
    if (k.here) rows_.push_back({std::string("link to ") + k.name, k.kind, true});
}

odd_files::~odd_files() {
  // Closing master_ ends the pseudo-terminal whose slave the terminal rows link to.
  for (int fd : held_) close(fd);
  close(master_);
}

void odd_files::make_node(odd_kind kind, std::string const& path) {
  switch (kind) {
    case odd_kind::fifo:
      if (mkfifo(path.c_str(), 0644) < 0) fail("mkfifo " + path);
      return;
    case odd_kind::fifo_with_writer: {
      make_node(odd_kind::fifo, path);
      // A reader for a moment, so that the writer's open does not wait.
      int const r = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      // A blocking write open returns at once because r reads. After close(r) the FIFO has a
      // writer and no reader.
      int const w = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (r < 0 || w < 0) fail("open " + path);
      close(r);
      held_.push_back(w);
      return;
    }
    case odd_kind::directory:
      if (mkdir(path.c_str(), 0755) < 0) fail("mkdir " + path);
      return;
    case odd_kind::character_device: {
      struct stat null;
      if (stat("/dev/null", &null) < 0 || mknod(path.c_str(), S_IFCHR | 0666, null.st_rdev) < 0)
        fail("mknod " + path);
      return;
    }
    case odd_kind::socket:
      held_.push_back(bound_socket(path));
      return;
    case odd_kind::terminal:
    case odd_kind::ptmx:
    case odd_kind::block_device:
      // These kinds exist only as link targets, so make() never asks for them by themselves.
      throw std::runtime_error("no node of its own: " + path);
  }
}

void odd_files::make(odd_row const& r, std::string const& path) {
  remove_node(path);
  // Not a link: the node itself goes at path.
  if (!r.link) return make_node(r.kind, path);
  std::string target;
  switch (r.kind) {
    case odd_kind::character_device:
      target = "/dev/null";
      break;
    case odd_kind::terminal:
      target = terminal_;
      break;
    case odd_kind::ptmx:
      target = "/dev/ptmx";
      break;
    case odd_kind::block_device:
      target = block_device_;
      break;
    default:
      // Targets in side_ are numbered 0, 1, 2 and so on, so each link gets a fresh node and never
      // meets an earlier one.
      target = side_ / std::to_string(made_++);
      make_node(r.kind, target);
  }
  if (symlink(target.c_str(), path.c_str()) < 0) fail("symlink " + path);
}

int odd_files::refusal(odd_row const& r, bool write) const {
  // Checked first, so for a write through a link the link's kind does not matter.
  if (write && r.link) {
#ifdef __FreeBSD__
    return EMLINK;  // FreeBSD's word for O_NOFOLLOW meeting a link
#else
    return ELOOP;
#endif
  }
  if (write && r.kind == odd_kind::directory) return EISDIR;
  // The same for reads and writes.
  if (r.kind == odd_kind::socket) return socket_errno_;
  return EINVAL;
}

}  // namespace orvtest
