// live status: the front end computes no state. It asks the service
// manager's tools for lists of names and hands a chain of small commands,
// grep and sed the job of labelling them "/up" or "/down". With --json it
// runs the same queries and labels the names itself.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "commands/globals.h"
#include "commands/handoff.h"
#include "commands/kx.h"
#include "commands/kx_tool_env.h"
#include "commands/live.h"
#include "lib/argv.h"
#include "lib/buffer.h"
#include "lib/bytestr.h"
#include "lib/exitcode.h"
#include "lib/fmtscan.h"
#include "lib/gol.h"
#include "lib/json.h"
#include "lib/slurp_tool.h"
#include "lib/smallbuf.h"
#include "lib/stralloc.h"
#include "lib/strerr.h"
#include "lib/wait.h"

extern char** environ;

namespace {

enum : uint64_t { WITH_ESSENTIALS = 1, JSON = 2 };

constexpr gol_bool rgolb[] = {
    {0, WITH_ESSENTIALS, "without-essentials", 'e'},
    {WITH_ESSENTIALS, 0, "with-essentials", 'E'},
    {JSON, 0, "json", 0},
};

// The chains nest commands in blocks, and an element gets one more leading
// space for each block it sits in. A text used at several depths is kept
// once, behind the spaces of its deepest use, and read from further in for
// a shallower one.
class nested {
 public:
  // A literal, written with the spaces of its deepest use.
  consteval nested(char const* text) : text_(text), deepest_(0) {
    while (text[deepest_] == ' ') deepest_++;
  }
  nested(char const* text, unsigned deepest) : text_(text), deepest_(deepest) {}
  // REQUIRES: depth is at most the depth the text is kept at.
  char const* at(unsigned depth) const { return text_ + (deepest_ - depth); }

 private:
  char const* text_;
  unsigned deepest_;
};

// The chains run the echo helper from blocks of depth 2 and 1.
constexpr nested echo = "  " ORV_HELPER_ECHO;

// What the list tool is asked for: the services up or down (the
// all-services forms), or the atomic services up (the named forms).
enum listing : unsigned { SERVICES_UP, SERVICES_DOWN, ATOMICS_UP, LISTINGS };

// The words of a query, "tuvo" "-l" L FLAGS "list", at a block depth, the
// live directory given for that depth or deeper.
struct list_words {
  char const *tool, *dir, *livedir, *flags, *list;
};

list_words list_query(listing what, unsigned with_essentials, unsigned depth, nested livedir) {
  // Kept at depth 2, the deepest block a query sits in. In each flag word
  // "b" and "a" always, "u" up or "d" down (neither: the atomic services
  // up), "E" with essential services or "e" without.
  static constexpr nested tool = "  tuvo", dir = "  -l", list = "  list";
  static constexpr nested flags[][2] = {
      {"  -buae", "  -buaE"},
      {"  -bdae", "  -bdaE"},
      {"  -bae", "  -baE"},
  };
  static_assert(std::size(flags) == LISTINGS);
  return {tool.at(depth), dir.at(depth), livedir.at(depth), flags[what][with_essentials].at(depth),
          list.at(depth)};
}

// Runs argv with its standard output appended to sa. 0 when the tool exited
// 0; otherwise the exit code to use, the diagnostic printed (a tool that
// exits with a code of its own has said why).
int read_tool(char const* const* argv, stralloc* sa, char const* const* envp = environ) {
  static constexpr char const* failed[] = {"spawn ", "read output from ", "wait for "};
  static_assert(std::size(failed) == SLURP_TOOL_STEPS);
  int wstat;
  slurp_tool_step step;
  if (!slurp_tool(argv, envp, sa, &wstat, &step)) {
    strerr_fatalsys({"unable to ", failed[step], argv[0]});
    return EXIT_SYSTEM;
  }
  if (WIFSIGNALED(wstat)) {
    char fmt[UINT64_FMT];
    strerr_fatal({argv[0], " crashed with signal ", uint64_fmt_str(fmt, WTERMSIG(wstat))});
    return EXIT_SYSTEM;
  }
  return wait_estatus(wstat);  // its own code below 128, else 128
}

int get_atomics(char const* const* names, size_t nnames, stralloc* sa, unsigned with_essentials) {
  argv_heap<7> v(nnames);
  if (!v) kx_die_argv();
  auto a = v.start()
               .add("tuvo-db", "-l", g->livedir, with_essentials ? "-bE" : "-be", "--", "atomics")
               .add_all(names, nnames);
  return read_tool(kx_argv(a.end()), sa);
}

// The list tool run directly, its output appended to sa: an all-services
// query, or the named forms' query of the atomic services up, which ends
// the options with "--". As read_tool.
int read_list(listing what, unsigned with_essentials, stralloc* sa,
              char const* const* envp = environ) {
  list_words const q = list_query(what, with_essentials, 0, nested(g->livedir, 0));
  if (what == ATOMICS_UP) {
    char const* const v[] = {q.tool, q.dir, q.livedir, q.flags, "--", q.list, nullptr};
    return read_tool(v, sa, envp);
  }
  char const* const v[] = {q.tool, q.dir, q.livedir, q.flags, q.list, nullptr};
  return read_tool(v, sa, envp);
}

[[noreturn]] void live_status_all(unsigned with_essentials) {
  // L once, behind the spaces of depth 2, for both depths.
  constexpr unsigned depth = 2;
  size_t const len = strlen(g->livedir);
  smallbuf<char, 256> lbuf(depth + len + 1);
  if (!lbuf) kx_die_argv();
  memset(lbuf.get(), ' ', depth);
  memcpy(lbuf.get() + depth, g->livedir, len + 1);
  nested const l(lbuf.get(), depth);

  list_words const up = list_query(SERVICES_UP, with_essentials, 2, l);
  list_words const down = list_query(SERVICES_DOWN, with_essentials, 1, l);
  // clang-format off
  char const* const v[] = {
      "ifthen",
        " pipeto", up.tool, up.dir, up.livedir, up.flags, up.list, " ",
        " sed", " s|$|/up|",
      "",
      "pipeto", down.tool, down.dir, down.livedir, down.flags, down.list, "",
      "sed", "s|$|/down|",
      nullptr,
  };
  // clang-format on
  main_pretty_exec(v);
}

void catb(stralloc* sa, char const* s, size_t n) {
  if (!stralloc_catb(sa, s, n)) strerr_diesys(EXIT_SYSTEM, {"unable to ", "stralloc_catb"});
}

// Starts a text in sa behind depth spaces; returns where it starts.
size_t open_nested(stralloc* sa, unsigned depth) {
  size_t const start = sa->len;
  for (unsigned i = 0; i < depth; i++) catb(sa, " ", 1);
  return start;
}

// Ends the text with its NUL.
void close_nested(stralloc* sa) {
  catb(sa, "", 1);
}

[[noreturn]] void live_status_some(char const* const* names, size_t nnames,
                                   unsigned with_essentials) {
  // One buffer holds ATOMICS behind one space and LIST behind two: the chain
  // takes each at two depths from it, without a copy.
  stralloc sa = stralloc_zero;
  size_t const tstart = open_nested(&sa, 1);
  if (int const r = get_atomics(names, nnames, &sa, with_essentials)) _exit(r);
  close_nested(&sa);
  size_t const lstart = open_nested(&sa, 2);
  if (int const r = read_list(ATOMICS_UP, with_essentials, &sa)) _exit(r);
  close_nested(&sa);
  nested const t(sa.data + tstart, 1);
  nested const l(sa.data + lstart, 2);

  // clang-format off
  char const* const v[] = {
      "ifthen",
        " mkpipe", " 3", " 4",
        " spawnbg",
          "  shutfd", "  3", "  fdshift", "  1", "  4", echo.at(2), "  -n", "  --", l.at(2),
        " ",
        " shutfd", " 4", " feedin", " 0", t.at(1),
        " pipeto", "  grep", "  -Fx", "  -f", "  /dev/fd/3", " ",
        " sed", " s|$|/up|",
      "",
      "mkpipe", "3", "4",
      "spawnbg",
        " shutfd", " 3", " fdshift", " 1", " 4", echo.at(1), " -n", " --", l.at(1),
      "",
      "shutfd", "4", "feedin", "0", t.at(0),
      "pipeto", " grep", " -vFx", " -f", " /dev/fd/3", "",
      "sed", "s|$|/down|",
      nullptr,
  };
  // clang-format on
  main_pretty_exec(v);
}

// The --json form. The queries are the text form's, in the same
// environments: the named ones see the environment as it is, the list tool
// of the all-services chain sees it without the configuration variables.
// Nothing is written until both have succeeded.

struct line {
  char const* s;
  size_t n;
};

bool line_less(line const& a, line const& b) {
  int const c = memcmp(a.s, b.s, std::min(a.n, b.n));
  return c ? c < 0 : a.n < b.n;
}

// Calls f on each line of the n bytes at s: every newline ends one, and
// bytes after the last newline make one more, as grep and sed see them.
template <class F>
void each_line(char const* s, size_t n, F f) {
  while (n) {
    size_t const k = byte_chr(s, n, '\n');
    f(line{s, k});
    if (k == n) break;
    s += k + 1;
    n -= k + 1;
  }
}

size_t count_lines(char const* s, size_t n) {
  size_t const newlines = byte_count(s, n, '\n');
  return newlines + (n && s[n - 1] != '\n');
}

void entry(json* j, line l, bool up) {
  json_object_open(j);
  json_keys(j, "name");
  json_bytes(j, l.s, l.n);
  json_keys(j, "up");
  json_bool(j, up);
  json_object_close(j);
}

[[noreturn]] void finish(json* j) {
  json_array_close(j);
  if (!json_finish(j)) strerr_die_write_stdout();
  _exit(EXIT_OK);
}

[[noreturn]] void live_status_all_json(unsigned with_essentials) {
  kx_tool_env const env;
  if (!env.get()) strerr_diesys(EXIT_SYSTEM, {"unable to ", "build environment"});

  stralloc up = stralloc_zero;
  stralloc down = stralloc_zero;
  if (int const r = read_list(SERVICES_UP, with_essentials, &up, env.get())) _exit(r);
  if (int const r = read_list(SERVICES_DOWN, with_essentials, &down, env.get())) _exit(r);

  json j;
  json_init(&j, buffer_1);
  json_array_open(&j);
  each_line(up.data, up.len, [&](line l) { entry(&j, l, true); });
  each_line(down.data, down.len, [&](line l) { entry(&j, l, false); });
  finish(&j);
}

[[noreturn]] void live_status_some_json(char const* const* names, size_t nnames,
                                        unsigned with_essentials) {
  stralloc atomics = stralloc_zero;
  if (int const r = get_atomics(names, nnames, &atomics, with_essentials)) _exit(r);
  stralloc list = stralloc_zero;
  if (int const r = read_list(ATOMICS_UP, with_essentials, &list)) _exit(r);

  // The names that are up, sorted, to look each atomic service up in.
  size_t const nup = count_lines(list.data, list.len);
  smallbuf<line, 64> upbuf(nup);
  if (!upbuf) strerr_die_alloc("the list of services up");
  line* const ups = upbuf.get();
  size_t k = 0;
  each_line(list.data, list.len, [&](line l) { ups[k++] = l; });
  std::sort(ups, ups + nup, line_less);
  auto const isup = [&](line l) { return std::binary_search(ups, ups + nup, l, line_less); };

  json j;
  json_init(&j, buffer_1);
  json_array_open(&j);
  each_line(atomics.data, atomics.len, [&](line l) {
    if (isup(l)) entry(&j, l, true);
  });
  each_line(atomics.data, atomics.len, [&](line l) {
    if (!isup(l)) entry(&j, l, false);
  });
  finish(&j);
}

}  // namespace

void live_status(char const* const* argv) {
  uint64_t flags = 0;
  argv += gol_argv<rgolb>(argv, &flags);
  unsigned const with_essentials = flags & WITH_ESSENTIALS;
  size_t nnames = 0;
  while (argv[nnames]) nnames++;
  if (flags & JSON) {
    if (nnames) live_status_some_json(argv, nnames, with_essentials);
    live_status_all_json(with_essentials);
  }
  if (nnames) live_status_some(argv, nnames, with_essentials);
  live_status_all(with_essentials);
}
