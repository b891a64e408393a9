/*
 * Maps ports counted from 1 to devices counted from 0: port 2 is /dev/ttyS1.
 */
#include "serial/port_device.h"

namespace doorman {

std::string systemPort(int commPort) {
  return "/dev/ttyS" + std::to_string(commPort - 1);
}

}  // namespace doorman
