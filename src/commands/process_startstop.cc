// process start and stop: one "orv-send" letter set per combination of
// direction, --permanent and --wait.
#include <cstddef>
#include <cstdint>

#include "commands/kx.h"
#include "commands/process.h"
#include "lib/gol.h"

namespace {

// PERMANENT and WAIT sit above bit 0, so adding them to up (0 or 1) gives distinct svcopts indexes
// 0 to 7.
enum : uint64_t { PERMANENT = 0x2, WAIT = 0x4 };
enum : uint32_t { TIMEOUT, NSLOTS };

constexpr gol_bool rgolb[] = {
    {0, PERMANENT, "no-permanent", 'P'},
    {PERMANENT, 0, "permanent", 'p'},
    {0, WAIT, "no-wait", 'W'},
    {WAIT, 0, "wait", 'w'},
};
constexpr gol_arg rgola[] = {
    {"timeout", TIMEOUT, 't'},
};

// Indexed by (1 for start) + PERMANENT + WAIT.
constexpr char const* svcopts[8] = {"-d", "-u", "-D", "-U", "-dwD", "-uwU", "-DwD", "-UwU"};

// up is 1 for start and 0 for stop, and usage is handed only to kx_operands. The function never
// returns, because process_send_svc ends in main_exec.
[[noreturn]] void process_startstop(char const* const* argv, unsigned up, char const* usage) {
  uint64_t flags = 0;
  char const* values[NSLOTS] = {};
  argv += gol_argv<rgolb, rgola>(argv, &flags, values);
  size_t const n = kx_operands(argv, usage);
  uint32_t const timeout = kx_timeout(values[TIMEOUT], KX_TIMEOUT_PROCESS);
  process_check_services(argv, n);
  // The index is built like this. For "start --permanent --wait" it is 1 + 2 + 4 = 7, which
  // selects "-UwU". For a plain stop it is 0, which selects "-d". For "stop --wait" it is 0 + 4 =
  // 4, which selects "-dwD".
  process_send_svc(svcopts[up + (flags & (PERMANENT | WAIT))], argv, n, timeout);
}

}  // namespace

void process_start(char const* const* argv) {
  process_startstop(argv, 1,
                    "orv process start [ --permanent ] [ --wait ] [ --timeout=millisecs ] "
                    "services...");
}

void process_stop(char const* const* argv) {
  process_startstop(argv, 0,
                    "orv process stop [ --permanent ] [ --wait ] [ --timeout=millisecs ] "
                    "services...");
}
