/*
 * Maps signal names to this platform's numbers through a table kept in case-insensitive order,
 * which a static_assert checks at compile time so that the bsearch in sig_number can find every
 * row. sig0_scan builds on sig_number, taking a name, a decimal number, or either one after a SIG
 * prefix.
 */
#include "lib/sig.h"

#include <signal.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "lib/fmtscan.h"
#include "lib/stringkey.h"

constexpr sig_row sig_table[] = {
    {"ABRT", SIGABRT},     {"ALRM", SIGALRM}, {"BUS", SIGBUS},   {"CHLD", SIGCHLD},
    {"CONT", SIGCONT},     {"FPE", SIGFPE},   {"HUP", SIGHUP},   {"ILL", SIGILL},
    {"INT", SIGINT},       {"KILL", SIGKILL}, {"PIPE", SIGPIPE}, {"PROF", SIGPROF},
    {"QUIT", SIGQUIT},     {"SEGV", SIGSEGV}, {"STOP", SIGSTOP}, {"SYS", SIGSYS},
    {"TERM", SIGTERM},     {"TRAP", SIGTRAP}, {"TSTP", SIGTSTP}, {"TTIN", SIGTTIN},
    {"TTOU", SIGTTOU},     {"URG", SIGURG},   {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
    {"VTALRM", SIGVTALRM}, {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ},
};
constexpr size_t sig_table_len = std::size(sig_table);

namespace {

// strcasecmp's order: bytes compared after folding to lower case.
constexpr int fold(char c) {
  // Only A to Z are folded, so the comparison matches strcasecmp for the table's ASCII names.
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
constexpr bool caseless_less(char const* a, char const* b) {
  // Stops at the first byte that differs or at a shared end; equal names are not less, so a
  // duplicate name fails the assert.
  for (; fold(*a) == fold(*b); a++, b++)
    if (!*a) return false;
  return fold(*a) < fold(*b);
}
constexpr bool sorted_for_bsearch() {
  for (size_t k = 1; k < sig_table_len; k++)
    if (!caseless_less(sig_table[k - 1].name, sig_table[k].name)) return false;
  return true;
}
static_assert(sorted_for_bsearch(), "sig_table must be strictly sorted, ignoring case");

}  // namespace

int sig_number(char const* name) {
  auto const* row = static_cast<sig_row const*>(
      bsearch(name, sig_table, sig_table_len, sizeof sig_table[0], stringkey_bcasecmp));
  return row ? row->number : 0;
}

// A name from the table or a 32-bit decimal number, the whole of s.
static int name_or_number(char const* s, int* sig) {
  // No name maps to 0, so a name is tried first; a number such as 15 is then taken as given,
  // whether or not it is in the table.
  if (int const n = sig_number(s)) {
    *sig = n;
    return 1;
  }
  uint32_t u;
  if (!uint320_scan_base(s, &u, 10)) return 0;
  *sig = static_cast<int>(u);
  return 1;
}

size_t sig0_scan(char const* s, int* sig) {
  if (name_or_number(s, sig)) return strlen(s);
  // The prefix is matched in any case, and the rest is tried as a name or a number: both SIGterm
  // and sig15 are taken.
  if (!strncasecmp(s, "sig", 3) && name_or_number(s + 3, sig)) return strlen(s);
  return 0;
}
