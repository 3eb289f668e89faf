// process restart: "orv-send" -r, or -rwR to return once the daemon is ready again.
#include <cstddef>
#include <cstdint>

#include "commands/kx.h"
#include "commands/process.h"
#include "lib/gol.h"

namespace {

// WAIT is the only flag bit. The two gol_bool entries carry it in opposite fields, so --wait and
// --no-wait both act on this one bit.
enum : uint64_t { WAIT = 0x1 };
enum : uint32_t { TIMEOUT, NSLOTS };

constexpr gol_bool rgolb[] = {
    {0, WAIT, "no-wait", 'W'},
    {WAIT, 0, "wait", 'w'},
};
constexpr gol_arg rgola[] = {
    {"timeout", TIMEOUT, 't'},
};

}  // namespace

void process_restart(char const* const* argv) {
  uint64_t flags = 0;
  char const* values[NSLOTS] = {};
  // After the options are parsed, argv is moved past them, so from here on it holds only the
  // service names.
  argv += gol_argv<rgolb, rgola>(argv, &flags, values);
  size_t const n = kx_operands(argv,
                               "orv process restart [ -W|--no-wait | -w|--wait ] "
                               "[ -t timeout | --timeout=timeout ] services...");
  uint32_t const timeout = kx_timeout(values[TIMEOUT], KX_TIMEOUT_PROCESS);
  process_check_services(argv, n);
  // A timeout of 0 from kx_timeout means process_send_svc passes no -T at all. Without WAIT the
  // command is plain "-r".
  process_send_svc(flags & WAIT ? "-rwR" : "-r", argv, n, timeout);
}
