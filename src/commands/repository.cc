/*
 * Routes "orv repository" to its subcommand handlers by name, using a compile-time-checked table,
 * and prints the group's help text. The handlers for check, init, list and sync are defined
 * elsewhere.
 */
#include "commands/repository.h"
#include "commands/dispatch.h"
#include "commands/kx.h"
#include "commands/set.h"

constexpr char repository_usage[] =
    "orv repository subcommand [ subcommand options ] [ services... ] Type \"orv repository help\" "
    "for details.";

namespace {

// Entries must stay in name order. The static_assert below rejects an unsorted table at compile
// time, so any new subcommand has to be inserted in its sorted place.
constexpr command commands[] = {
    {"check", &repository_check}, {"help", &repository_help}, {"init", &repository_init},
    {"list", &repository_list},   {"sync", &repository_sync},
};
static_assert(commands_sorted(commands));

}  // namespace

// Arguments are ignored. The check options come from ORV_CHECK_OPTIONS_HELP in set.h, so the text
// matches "orv set help".
void repository_help(char const* const*) {
  // The "check" line has spaces where the others have tabs.
  kx_print_and_exit(
      "Usage: orv repository subcommand [ options ]\n"
      "\n"
      "Subcommands:\n"
      "  help\t\tthis message\n"
      "  init\t\tinitialize a service repository\n"
      "  sync\t\tsynchronize repository with stores\n"
      "  list\t\tlist names of saved service sets\n"
      "  check         check all sets and fix inconsistencies\n"
      "\n"
      "\n"
      "orv repository init options:\n"
      "  -f\t\t--force\t\t\tOverwrite existing repository\n"
      "  -U\t\t--update-stores\t\tUpdate existing repository with new stores\n"
      "  -h USER\t--fdholder-user\t\tSet USER as reference fdholder owner\n"
      "\n"
      "orv repository sync options:\n"
      "  -h USER\t--fdholder-user\t\tSet USER as reference fdholder owner\n"
      "\n"
      "orv repository list options: none\n"
      "\n"
      "orv repository check options:\n" ORV_CHECK_OPTIONS_HELP "\n");
}

// repository_usage is passed along to kx_dispatch with the subcommand table.
void repository(char const* const* argv) {
  kx_dispatch(argv, commands, repository_usage);
}
