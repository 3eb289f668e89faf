// Test support: a temporary folder for the service manager's stand-ins. The
// testbed's compiler makes its compiled database from a description and
// the initialiser stand-in a live directory on it, neither leaving a line
// in the log; the stand-ins that a test then runs log their calls in, and
// read their control files from, the folder tb.
#pragma once

#include <string>
#include <vector>

#include "support/run.h"

namespace orvtest {

struct tuvo_sandbox {
  tuvo_sandbox();  // makes tb

  // Writes description (the compiler's statements, a line each) to the file
  // services and compiles it into compiled: the compiler's result.
  result compile(std::string const& description) const;
  // Makes live on compiled, with -b when blocking: the initialiser's result.
  result init(bool blocking = false) const;
  // compile, then init when it succeeded: the result of the last to run.
  result make(std::string const& description, bool blocking = false) const;

  // Runs the stand-in name with args, with testbed_env(tb, extra_env).
  result tool(std::string const& name, std::vector<std::string> args,
              std::vector<std::string> const& extra_env = {}) const;

  tempdir t;
  std::string const tb = t / "tb";
  std::string const compiled = t / "compiled";
  std::string const live = t / "live";
  std::string const scan = t / "scan";  // the initialiser's scan directory
};

}  // namespace orvtest
