// Test support: the chain-loading vectors that orv live status execs, element
// for element, for the tests that check what it hands over and the tests
// that run them through the chain-loading stand-ins.
#pragma once

#include <string>
#include <vector>

namespace orvtest {

// Every service (20 elements): the list tool over live with the flag words
// up and then down, each list labelled "/up" or "/down" by sed.
std::vector<std::string> all_status_chain(std::string const& live, std::string const& up,
                                          std::string const& down);

// Named services (56 elements): atomics, the database tool's output, fed to
// grep as the names, and list, the list tool's, written to a pipe by the
// echo helper as the patterns; the names found labelled "/up", then those
// not found "/down".
std::vector<std::string> named_status_chain(std::string const& atomics, std::string const& list);

}  // namespace orvtest
