/*
 * Runs a program under controlled descriptors. The child wires the pipes, or a closed, /dev/full
 * or non-blocking output, onto 0, 1 and 2, and sets the directory, signals and address-space limit
 * before execve. The parent feeds input and drains both outputs in one poll loop, kills the child
 * at the deadline, and reaps it. With session_leader, a watcher forked inside the new session
 * waits until the parent has reaped the program, then reports whether SIGHUP is pending for it.
 * The rest are helpers for paths, environment and files.
 */
#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvtest {

namespace {

// Pointers into v's strings, ended by a null as execve wants; they are valid only while v lives
// unchanged.
std::vector<char*> cvec(std::vector<std::string> const& v) {
  std::vector<char*> r;
  for (auto const& s : v) r.push_back(const_cast<char*>(s.c_str()));
  r.push_back(nullptr);
  return r;
}

}  // namespace

result run(std::vector<std::string> const& argv, std::vector<std::string> const& env,
           run_opts const& opts) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
  // The watcher's go-ahead and its answer.
  int go[2] = {-1, -1}, answer[2] = {-1, -1};
  if (opts.session_leader && (pipe(go) || pipe(answer))) throw std::runtime_error("pipe");
  auto cargv = cvec(argv);
  auto cenv = cvec(env);
  bool const slow = opts.stdout_mode == out_mode::slow_nonblocking_pipe;
  // Set before fork, so the program inherits the flag on its standard output.
  if (slow) fcntl(out[1], F_SETFL, O_NONBLOCK);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (opts.session_leader) {
      // 125 marks a failure in the child before exec, apart from exec's own 126 and 127.
      if (setsid() < 0) _exit(125);
      // Blocked before the watcher exists, so that a hangup however early
      // waits for it; the program starts with the mask it had.
      sigset_t hup, old;
      sigemptyset(&hup);
      sigaddset(&hup, SIGHUP);
      sigprocmask(SIG_BLOCK, &hup, &old);
      pid_t const w = fork();
      if (w < 0) _exit(125);
      // The watcher closes every pipe end and 0, 1 and 2, so the parent's reads reach end of file
      // without waiting for it. SIGHUP stays blocked in the watcher, so a hangup sent to the group
      // stays pending for sigpending.
      if (w == 0) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], go[1], answer[0], 0, 1, 2})
          close(fd);
        char c;
        (void)!read(go[0], &c, 1);  // the program has ended
        sigset_t pending;
        sigpending(&pending);
        c = sigismember(&pending, SIGHUP) ? 'H' : '-';
        (void)!write(answer[1], &c, 1);
        _exit(0);
      }
      // Only the program gets its old mask back.
      sigprocmask(SIG_SETMASK, &old, nullptr);
      close(go[0]);
      close(go[1]);
      close(answer[0]);
      close(answer[1]);
    }
    dup2(in[0], 0);
    switch (opts.stdout_mode) {
      case out_mode::pipe:
      case out_mode::slow_nonblocking_pipe:
        dup2(out[1], 1);
        break;
      case out_mode::closed:
        close(1);
        break;
      case out_mode::devfull: {
        int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
        if (fd != 1) close(fd);
        break;
      }
    }
    dup2(err[1], 2);
    // Ends numbered 0 to 2 are skipped, because dup2 may already have put one of them in place.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd > 2) close(fd);
    // A pipe end numbered 1 was skipped above, so standard output is closed again.
    if (opts.stdout_mode == out_mode::closed) close(1);
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str())) _exit(125);
    // An ignored disposition survives exec, so SIGPIPE is reset before the requested signals are
    // ignored.
    signal(SIGPIPE, SIG_DFL);
    for (int sig : opts.ignored) signal(sig, SIG_IGN);
    if (opts.address_space) {
      rlimit as;
      // Only the soft limit changes; the hard limit is kept.
      if (getrlimit(RLIMIT_AS, &as)) _exit(125);
      as.rlim_cur = opts.address_space;
      if (setrlimit(RLIMIT_AS, &as)) _exit(125);
    }
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(errno == ENOENT ? 127 : 126);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Feed the input and collect both outputs without deadlocking.
  result r;
  size_t inpos = 0;
  // With no input the program sees end of file at once; otherwise writes must not block the loop.
  if (opts.input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  // In slow mode nothing is read for half a second, so the pipe can fill.
  if (slow) usleep(500000);
  time_t deadline = time(nullptr) + opts.timeout_seconds;
  int open_fds = 2;
  bool killed = false;
  while (open_fds > 0 || in[1] >= 0) {
    pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // The one-second timeout lets the deadline be checked while the program is silent.
    int n = poll(p, 3, 1000);
    if (n < 0 && errno != EINTR) break;
    // With 60 seconds the kill comes about 61 to 62 seconds after the start, and only once. The
    // loop then runs on until both pipes close.
    if (!killed && time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    for (int i = 0; i < 2; i++) {
      // A closed output is passed to poll as -1, which poll ignores.
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t k = read(p[i].fd, buf, sizeof buf);
      if (k > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(k));
      } else if (k == 0 || errno != EINTR) {
        close(p[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        open_fds--;
      }
    }
    if (in[1] >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t k = write(in[1], opts.input.data() + inpos, opts.input.size() - inpos);
      if (k > 0) inpos += static_cast<size_t>(k);
      // Partial writes advance inpos. An error such as a reader that has gone stops the feeding.
      if (k < 0 || inpos == opts.input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  while (waitpid(pid, &r.wstat, 0) < 0 && errno == EINTR) {
  }
  // code stays -1 and signal 0 unless set here.
  if (WIFEXITED(r.wstat)) r.code = WEXITSTATUS(r.wstat);
  if (WIFSIGNALED(r.wstat)) r.signal = WTERMSIG(r.wstat);
  if (opts.session_leader) {
    close(go[0]);
    close(answer[1]);
    char c = 0;
    (void)!write(go[1], "g", 1);
    close(go[1]);
    r.hangup = read(answer[0], &c, 1) != 1 || c != '-';  // no answer: it was killed
    close(answer[0]);
  }
  return r;
}

std::string orv_path() {
  return std::string(ORV_BIN_DIR) + "/orv";
}
std::string bin_path(char const* name) {
  return std::string(ORV_BIN_DIR) + "/" + name;
}
std::string testbed_bin() {
  return ORV_TESTBED_BIN;
}

std::string program_strerror(int e) {
  result r = run({bin_path("orv_libc_driver"), "strerror", std::to_string(e)}, {});
  if (r.code != 0 || r.out.empty()) return "(orv_libc_driver strerror failed: " + r.err + ")";
  // Drops the trailing newline.
  r.out.pop_back();
  return r.out;
}

std::vector<std::string> testbed_env(std::string const& tbdir,
                                     std::vector<std::string> const& extra) {
  std::vector<std::string> env = {"PATH=" + testbed_bin() + ":/usr/bin:/bin",
                                  "ORV_TB_DIR=" + tbdir};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

tempdir::tempdir() {
  char const* t = getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/orvtest.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp replaces the Xs in buf in place.
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp");
  path_ = buf.data();
}

tempdir::~tempdir() {
  std::error_code ec;
  // Make everything removable first: tests drop permissions on purpose.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Directories become 0700 so remove_all can enter and empty them; symlinks are skipped so
    // their targets stay untouched.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

void write_file(std::string const& path, std::string const& content, unsigned mode) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
  f.close();
  // chmod after writing, so the mode does not depend on the umask.
  chmod(path.c_str(), mode);
}

std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  ssize_t r;
  while ((r = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(r));
  return s;
}

std::string read_file(std::string const& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool file_exists(std::string const& path) {
  struct stat st;
  // lstat, so a link counts even when it dangles.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace orvtest
