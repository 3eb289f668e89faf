#include "support/tuvo_sandbox.h"

#include <sys/stat.h>

namespace orvtest {

namespace {

// The stand-in name with args, found on the stand-ins' folder, logging nowhere.
result unlogged(std::string const& name, std::vector<std::string> args) {
  args.insert(args.begin(), testbed_bin() + "/" + name);
  return run(args, {"PATH=" + testbed_bin() + ":/usr/bin:/bin"});
}

}  // namespace

tuvo_sandbox::tuvo_sandbox() {
  mkdir(tb.c_str(), 0755);
}

result tuvo_sandbox::compile(std::string const& description) const {
  write_file(t / "services", description);
  return unlogged("tb-tuvo-compile", {t / "services", compiled});
}

result tuvo_sandbox::init(bool blocking) const {
  std::vector<std::string> args = {"-l", live, "-c", compiled, "--", scan};
  // Inserting at begin() + 4 puts -b after "-c compiled" and before "--", giving -l live -c
  // compiled -b -- scan.
  if (blocking) args.insert(args.begin() + 4, "-b");
  return unlogged("tuvo-init", args);
}

result tuvo_sandbox::make(std::string const& description, bool blocking) const {
  result const r = compile(description);
  return r.code != 0 ? r : init(blocking);
}

result tuvo_sandbox::tool(std::string const& name, std::vector<std::string> args,
                          std::vector<std::string> const& extra_env) const {
  args.insert(args.begin(), testbed_bin() + "/" + name);
  return run(args, testbed_env(tb, extra_env));
}

}  // namespace orvtest
