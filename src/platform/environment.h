// Settings the platform layer takes from the environment (DOORMAN_DRIVE_X,
// DOORMAN_COM<n>), passed in as a lookup so tests can give their own, and
// the run's settings that the door's logic is handed (DOORMAN_DROPFILE,
// whether DOORMAN_COM1 is set).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "door/run_settings.h"

namespace doorman {

using Environment =
    std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment, each system's (environment-posix.cpp,
// environment-win32.cpp): on Linux the bytes as they are; on Windows each
// value as the system holds it (UTF-16) in UTF-8, so a host path in it
// (DOORMAN_DRIVE_X, DOORMAN_LOG) comes whole whatever the code pages.
Environment processEnvironment();

// What the host chose for the run, as the door and the tools alike take it.
RunSettings runSettings(const Environment& env);

}  // namespace doorman
