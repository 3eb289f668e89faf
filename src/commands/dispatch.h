// The command tables and their dispatch. Each group of commands declares its
// handlers in its own header. Handlers take the null-terminated vector of
// the words after their command word and never return: each ends the
// process.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

using command_handler = void (*)(char const* const* argv);

struct command {
  char const* name;
  command_handler handler;
};

// True when the table is in strictly ascending byte order, as the binary
// search of the dispatch needs. Tables prove it with static_assert.
constexpr bool commands_sorted(std::span<command const> t) {
  for (size_t i = 1; i < t.size(); i++)
    if (!(std::string_view(t[i - 1].name) < std::string_view(t[i].name))) return false;
  return true;
}

// Looks name up by binary search; null when absent.
command const* command_find(std::span<command const> table, char const* name);

// The common group dispatch: no option before the subcommand word ("--" is
// consumed), then the word is looked up; a missing or unknown word gives
// "usage: " and the group's usage text (exit 100); a handler that returns
// gives exit 101.
[[noreturn]] void kx_dispatch(char const* const* argv, std::span<command const> table,
                              char const* usage);
