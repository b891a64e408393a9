/*
 * Looks variables up in the process's environment at each call, and builds the run's settings
 * through whichever lookup it is given.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace doorman {

Environment processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

RunSettings runSettings(const Environment& env) {
  RunSettings settings;
  settings.dropFile = dropFileKindNamed(env("DOORMAN_DROPFILE"));
  // A variable that is set but empty counts as named.
  settings.port1Named = env("DOORMAN_COM1").has_value();
  return settings;
}

}  // namespace doorman
