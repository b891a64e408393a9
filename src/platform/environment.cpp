/*
 * Reads two variables through the lookup; DOORMAN_COM1 counts even when set but empty.
 */
#include "platform/environment.h"

namespace doorman {

RunSettings runSettings(const Environment& env) {
  RunSettings settings;
  settings.dropFile = dropFileKindNamed(env("DOORMAN_DROPFILE"));
  settings.port1Named = env("DOORMAN_COM1").has_value();
  return settings;
}

}  // namespace doorman
