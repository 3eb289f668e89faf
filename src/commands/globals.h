// The front end's configuration: its record, and the variables that fill
// it from the environment and the global options.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

struct globals_t {
  uint32_t verbosity;
  char const* scandir;
  char const* livedir;
  char const* repodir;
  char const* bootdb;
  char const* stmpdir;
  char const* storelist;
  uint32_t flags;  // whether output goes to a terminal and wants colour (orvctl.cc)
};

// The configuration variables: each is read from the environment and from
// the global option of the same name, and never reaches a tool. In this
// order: the record's paths, then verbosity (a number, read on its own).
// The slots of kx_config_read and of the global options follow this table.
struct kx_config_var {
  char const* name;
  char const* globals_t::*path;  // null for verbosity
  char letter;                   // the option's short letter, or '\0'
};
inline constexpr kx_config_var kx_config[] = {
    {"scandir", &globals_t::scandir, 's'}, {"livedir", &globals_t::livedir, 'l'},
    {"repodir", &globals_t::repodir, 'r'}, {"bootdb", &globals_t::bootdb, 'c'},
    {"stmpdir", &globals_t::stmpdir, 0},   {"storelist", &globals_t::storelist, 0},
    {"verbosity", nullptr, 'v'},
};
inline constexpr size_t KX_CONFIG_VARS = std::size(kx_config);

// Their names in slot order; then the same names, each ended by a NUL: the
// modification block (lib/env.h) that takes them all out of an environment.
inline constexpr std::array<std::string_view, KX_CONFIG_VARS> kx_config_names = [] {
  std::array<std::string_view, KX_CONFIG_VARS> names{};
  for (size_t i = 0; i < KX_CONFIG_VARS; i++) names[i] = kx_config[i].name;
  return names;
}();
inline constexpr auto kx_config_unset = [] {
  constexpr size_t size = [] {
    size_t n = 0;
    for (std::string_view name : kx_config_names) n += name.size() + 1;
    return n;
  }();
  std::array<char, size> block{};
  size_t n = 0;
  for (std::string_view name : kx_config_names) {
    for (char c : name) block[n++] = c;
    block[n++] = 0;
  }
  return block;
}();

// Fills slots[i] with the value of the variable kx_config[i] from the
// environment (the first entry of a name wins, as with getenv) and leaves
// absent ones alone.
void kx_config_read(char const** slots);

// The configuration record, filled at start-up and read-only afterwards;
// until then the compiled-in defaults.
extern globals_t const* g;
