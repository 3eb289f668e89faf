/*
 * Builds a tool's environment: the process's own, minus the configuration variables.
 */
#include "commands/kx_tool_env.h"

#include <array>

#include "commands/globals.h"
#include "lib/env.h"

extern char** environ;

kx_tool_env::kx_tool_env()
    : env_merged(environ, env_len(environ), kx_config_unset.data(), kx_config_unset.size(),
                 KX_CONFIG_VARS) {}
