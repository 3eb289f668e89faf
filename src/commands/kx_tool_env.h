// The environment a tool is given by the hand-off, for a tool that the
// front end runs by the library's own routines.
#pragma once

#include "lib/env.h"

// The process's environment without the configuration variables, as the
// hand-off gives it to tools. get() is null (errno ENOMEM) when the storage
// cannot be had.
struct kx_tool_env : env_merged {
  kx_tool_env();
};
