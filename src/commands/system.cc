/*
 * Runs an "orv system" subcommand: kx_dispatch looks up the name in a table of handlers, and
 * system_help prints the help text for "help".
 */
#include "commands/system.h"
#include "commands/dispatch.h"
#include "commands/kx.h"

constexpr char orvsystem_usage[] =
    "orv system subcommand [ subcommand options ] [ services... ] Type \"orv system help\" for "
    "details.";

namespace {

// "shutdown" and "poweroff" share system_poweroff.
constexpr command commands[] = {
    {"boot", &system_boot},         {"halt", &system_halt},     {"help", &system_help},
    {"poweroff", &system_poweroff}, {"reboot", &system_reboot}, {"shutdown", &system_poweroff},
};
// A new entry out of name order fails the build here.
static_assert(commands_sorted(commands));

}  // namespace

void system_help(char const* const*) {
  kx_print_and_exit(
      "Usage: orv system subcommand\n"
      "\n"
      "Subcommands:\n"
      "  help\t\tthis message\n"
      "  boot\t\tinitialize the service manager and start default services\n"
      "\n"
      " plus, if orvctl has been built with kolm support:\n"
      "  halt\t\thalt the system (without powering it off)\n"
      "  poweroff\thalt the system, powering it off\n"
      "  shutdown\tsynonymous with poweroff\n"
      "  reboot\treboot the system\n"
      "\n"
      "No options.\n"
      "\n");
}

void orvsystem(char const* const* argv) {
  // kx_dispatch gets the table and the usage line together with argv.
  kx_dispatch(argv, commands, orvsystem_usage);
}
