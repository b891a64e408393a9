// Looking at a caller's line from a test, on every system.
#pragma once

#include "door/failure.h"
#include "door/io/serial_link.h"

namespace doorman::test {

// Whether the link opened with a carrier: a watched send (and its write
// out) on a line without one throws.
inline bool hasCarrier(SerialLink& link) {
  link.setCarrierWatch(1);
  try {
    link.send("x");
    link.flush();
  } catch (const CarrierLost&) {
    return false;
  }
  return true;
}

}  // namespace doorman::test
