// Test support: expectations that name what exists only while a test runs
// (a temporary folder, a built program's path, an error's text) hold a
// placeholder of one form, @NAME@, filled in before they are compared.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvtest {

// Names and their values: {"LIVE", live} fills @LIVE@ with live.
using placeholders = std::vector<std::pair<std::string, std::string>>;

// s with every @NAME@ of values replaced by its value, read once from left
// to right: what a value holds is never taken for a placeholder. An "@"
// that starts no placeholder of values stays as it is.
std::string fill(std::string const& s, placeholders const& values);

}  // namespace orvtest
