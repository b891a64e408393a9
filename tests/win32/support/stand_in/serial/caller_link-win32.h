// A stand-in for the caller's line on Windows, until the real one is in
// src/serial/ (cmake/win32.cmake takes this only while it is not): a line
// that never has carrier, so a local run works and a remote one ends
// quietly at its first send, as with a port that cannot be opened.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/failure.h"
#include "door/io/serial_link.h"
#include "platform/console_claim.h"
#include "platform/environment.h"
#include "platform/stop_signal-win32.h"

namespace doorman {

class CallerLink : public SerialLink {
 public:
  CallerLink(Environment, const StopSignal&, ConsoleClaim* = nullptr) {}
  void open(const LineRequest&) override {}
  void setCarrierWatch(int mode) override { watched_ = mode != 0; }
  void send(std::string_view) override { lost(); }
  void flush() override {}
  bool poll(int) override {
    lost();
    return false;
  }
  std::uint8_t readByte() override { return 0; }
  void close() override {}

 private:
  void lost() const {
    if (watched_) throw CarrierLost();
  }
  bool watched_ = false;
};

}  // namespace doorman
