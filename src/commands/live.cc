/*
 * Runs the "live" subcommands by looking the first word up in a table of handlers, and prints
 * their help text.
 */
#include "commands/live.h"
#include "commands/dispatch.h"
#include "commands/kx.h"

// Given to kx_dispatch as the usage line for a missing or unknown subcommand.
constexpr char live_usage[] =
    "orv live subcommand [ subcommand options ] [ services... ] Type \"orv live help\" for "
    "details.";

namespace {

// Maps each subcommand word to its handler; a handler gets the words after its own.
constexpr command commands[] = {
    {"help", &live_help},
    {"install", &live_install},
    {"restart", &live_restart},
    {"start", &live_start},
    {"start-everything", &live_start_everything},
    {"status", &live_status},
    {"stop", &live_stop},
    {"stop-everything", &live_stop_everything},
};
// The build fails if an entry is added out of the order commands_sorted checks, so new names must
// be placed where that order puts them.
static_assert(commands_sorted(commands));

}  // namespace

// Written whatever follows "help".
void live_help(char const* const*) {
  // Prints the whole text through kx_print_and_exit and does not return to the dispatcher; every
  // option shown here must match the tables in the subcommands' own files.
  kx_print_and_exit(
      "Usage: orv live subcommand [ options ] services...\n"
      "\n"
      "Subcommands:\n"
      "  help\t\t\tthis message\n"
      "  status\t\tread the status of a list of services\n"
      "  start\t\t\tstart a service (with all its dependencies)\n"
      "  stop\t\t\tstop a service (and everything depending on it)\n"
      "  restart\t\tstop, then start, a service, with dependencies\n"
      "  install\t\tinstall the latest committed service set\n"
      "  start-everything\tstart all the services enabled at boot\n"
      "  stop-everything\tstop all the non-essential services\n"
      "\n"
      "orv live status options:\n"
      "  -e\t\t--without-essentials\tignore essential services (default)\n"
      "  -E\t\t--with-essentials\talso list essential services\n"
      "\n"
      "orv live start, orv live stop, orv live restart, orv live stop-everything options:\n"
      "  -n\t\t--dry-run\t\tonly show what would be done, don't do it\n"
      "  -t TIMEOUT\t--timeout=TIMEOUT\tif not done after TIMEOUT milliseconds, abort\n"
      "\n"
      "orv live install options:\n"
      "  -b\t\t--block\t\t\ton contention, wait rather than fail\n"
      "  -K\t\t--keep-old\t\tkeep the old db and write its path to stdout\n"
      "  -e\t\t--force-essentials\tstop old essential services if needed (default)\n"
      "  -E\t\t--no-force-essentials\tkeep obsolete essential services up\n"
      "  -f FILE\t--conversion-file=FILE\tuse a conversion file from current to new set\n"
      "\t\t--init\t\t\tinstall the initial db. DO NOT USE WHEN LIVE.\n"
      "\n"
      "orv live start-everything options:\n"
      "  -n\t\t--dry-run\t\tonly show what would be done, don't do it\n"
      "  -t TIMEOUT\t--timeout=TIMEOUT\tif not done after TIMEOUT milliseconds, abort\n"
      "  -D BUN\t--default-bundle=BUN\tname of the bundle to start (\"default\")\n"
      "\n");
}

// argv starts at the subcommand word, since the entry point passes the words after "live".
void live(char const* const* argv) {
  // The table and usage line above are the only inputs the dispatch takes from this file.
  kx_dispatch(argv, commands, live_usage);
}
