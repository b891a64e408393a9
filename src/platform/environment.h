// Settings the platform layer takes from the environment (DOORMAN_DRIVE_X,
// DOORMAN_COM<n>), passed in as a lookup so tests can give their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace doorman {

using Environment =
    std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
Environment processEnvironment();

}  // namespace doorman
