#include "serial/port_device.h"

namespace doorman {

std::string portDevice(const Environment& env, int commPort,
                       const std::string& hostLine) {
  if (commPort < 1) return {};
  if (env) {
    if (auto path = env("DOORMAN_COM" + std::to_string(commPort))) {
      return *path;
    }
  }
  if (!hostLine.empty()) return hostLine;
  return systemPort(commPort);
}

}  // namespace doorman
