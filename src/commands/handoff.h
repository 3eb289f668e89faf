// The hand-off to outside tools: exec or spawn with the front end's
// configuration variables (commands/globals.h) taken out of the tool's
// environment.
#pragma once

#include <sys/types.h>

[[noreturn]] void main_exec(char const* const* argv);
[[noreturn]] void main_pretty_exec(char const* const* argv);
// Starts argv[0] as a child; returns its pid, never 0 (dies with 127/126).
pid_t main_spawn(char const* const* argv);
