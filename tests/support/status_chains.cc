/*
 * Builds the argument vectors that the tests expect the tools to receive for status listings. Each
 * vector is two chains: the first tags its lines with /up through sed, and the second tags the
 * rest with /down. Words of an inner block carry one more leading space, and a word that is only
 * indentation ends that block.
 */
#include "support/status_chains.h"

#include "support/run.h"

namespace orvtest {

// live goes to both tuvo -l calls; up selects the first chain's listing and down the second's.
std::vector<std::string> all_status_chain(std::string const& live, std::string const& up,
                                          std::string const& down) {
  return {"ifthen",   " pipeto",  "  tuvo",    "  -l", "  " + live, "  " + up,   "  list",
          " ",        " sed",     " s|$|/up|", "",     "pipeto",    " tuvo",     " -l",
          " " + live, " " + down, " list",     "",     "sed",       "s|$|/down|"};
}

// The same sequence twice, first with grep -Fx and /up, then with grep -vFx and /down. Both take
// their patterns from /dev/fd/3 and give echo the list, with atomics after feedin.
std::vector<std::string> named_status_chain(std::string const& atomics, std::string const& list) {
  std::string const echo = bin_path("orvctl-helper-echo");
  return {"ifthen",    " mkpipe", " 3",   " 4",          " spawnbg", "  shutfd",    "  3",
          "  fdshift", "  1",     "  4",  "  " + echo,   "  -n",     "  --",        "  " + list,
          " ",         " shutfd", " 4",   " feedin",     " 0",       " " + atomics, " pipeto",
          "  grep",    "  -Fx",   "  -f", "  /dev/fd/3", " ",        " sed",        " s|$|/up|",
          "",          "mkpipe",  "3",    "4",           "spawnbg",  " shutfd",     " 3",
          " fdshift",  " 1",      " 4",   " " + echo,    " -n",      " --",         " " + list,
          "",          "shutfd",  "4",    "feedin",      "0",        atomics,       "pipeto",
          " grep",     " -vFx",   " -f",  " /dev/fd/3",  "",         "sed",         "s|$|/down|"};
}

}  // namespace orvtest
