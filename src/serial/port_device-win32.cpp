/*
 * Names a port by its number unchanged: port 2 is COM2.
 */
#include "serial/port_device.h"

namespace doorman {

std::string systemPort(int commPort) {
  return "COM" + std::to_string(commPort);
}

}  // namespace doorman
