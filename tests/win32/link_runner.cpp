// link_runner.exe: the Windows link (CallerLink) driven a command a line
// from standard input, each answered with a line on standard output, for
// the tests on Linux that play the caller on a pseudo-terminal mapped as a
// COM port (host/com_link_test.cpp). It also holds a COM handle of its
// own, as a host would, to hand the link as "fd:N" and to read back
// what the link leaves of its state.
//
//   open VALUE PORTSPEED CTS LINKSPEED  -> ok runs=0|1 (VALUE: port 1's)
//   openport N PORTSPEED CTS LINKSPEED  -> ok runs=0|1 (port N, no value
//                                          named: the system's COMn)
//   watch                               -> ok
//   send HEX | pattern N | flush        -> ok | lost
//   poll MS                             -> yes|no|lost MS_TAKEN
//   read N MS                           -> bytes HEX | lost HEX
//   expect N MS                         -> match | differs AT | short N |
//                                          lost
//   close                               -> ok
//   port NAME                           -> handle N (inheritable,
//                                          synchronous) | failed ERROR
//   state                               -> dcb BAUD SIZE PARITY STOP
//                                          CTS RTS DTR timeouts A B C D E
//   set BAUD SIZE PARITY STOP CTS A B C D E  -> ok | failed ERROR
//   exit
// HEX is two hex digits a byte; the pattern is byte i = (i*7 + i/251) mod
// 256, the one the tests on Linux make.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "door/failure.h"
#include "serial/caller_link-win32.h"

namespace {

using namespace doorman;

char patternByte(std::size_t i) {
  return static_cast<char>((i * 7 + i / 251) & 0xff);
}

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string toHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// DOORMAN_COM1 = `value`, when there is one; no other setting.
Environment lineValue(const std::string& value) {
  return [value](const std::string& name) -> std::optional<std::string> {
    if (name == "DOORMAN_COM1" && !value.empty()) return value;
    return std::nullopt;
  };
}

class Runner {
 public:
  std::string answer(std::istringstream& in, const std::string& command) {
    try {
      return run(in, command);
    } catch (const CarrierLost&) {
      return "lost";
    }
  }

 private:
  std::string run(std::istringstream& in, const std::string& command) {
    if (command == "open" || command == "openport") {
      std::string value;
      LineRequest request;
      request.commPort = 1;
      int cts = 0;
      if (command == "open") {
        in >> value;
      } else {
        in >> request.commPort;
      }
      in >> request.portSpeed >> cts >> request.linkSpeed;
      request.ctsFlow = cts != 0;
      link_ = std::make_unique<CallerLink>(lineValue(value), stop_);
      link_->open(request);
      return std::string("ok runs=") + (link_->takesRuns() ? "1" : "0");
    }
    if (command == "watch") {
      link_->setCarrierWatch(1);
      return "ok";
    }
    if (command == "send" || command == "pattern") {
      std::string arg;
      in >> arg;
      std::string bytes;
      if (command == "send") {
        bytes = fromHex(arg);
      } else {
        bytes.resize(std::stoul(arg));
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = patternByte(i);
      }
      link_->send(bytes);
      return "ok";
    }
    if (command == "flush") {
      link_->flush();
      return "ok";
    }
    if (command == "poll") {
      int ms = 0;
      in >> ms;
      const long long started = nowMs();
      try {
        const bool waiting = link_->poll(ms);
        return std::string(waiting ? "yes " : "no ") +
               std::to_string(nowMs() - started);
      } catch (const CarrierLost&) {
        return "lost " + std::to_string(nowMs() - started);
      }
    }
    if (command == "read" || command == "expect") {
      std::size_t count = 0;
      int ms = 0;
      in >> count >> ms;
      std::string got;
      bool lost = false;
      const long long until = nowMs() + ms;
      try {
        while (got.size() < count) {
          const long long left = until - nowMs();
          if (left <= 0 || !link_->poll(static_cast<int>(left))) {
            if (nowMs() >= until) break;
            continue;
          }
          while (got.size() < count && link_->poll(0)) {
            got += static_cast<char>(link_->readByte());
          }
        }
      } catch (const CarrierLost&) {
        lost = true;
      }
      if (command == "read") return (lost ? "lost " : "bytes ") + toHex(got);
      if (lost) return "lost";
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != patternByte(i)) return "differs " + std::to_string(i);
      }
      if (got.size() < count) return "short " + std::to_string(got.size());
      return "match";
    }
    if (command == "close") {
      link_.reset();
      return "ok";
    }
    if (command == "port") {
      std::string name;
      in >> name;
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      const std::string path = "\\\\.\\" + name;
      port_ = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            &inherit, OPEN_EXISTING, 0, nullptr);
      if (port_ == INVALID_HANDLE_VALUE) {
        return "failed " + std::to_string(::GetLastError());
      }
      return "handle " +
             std::to_string(reinterpret_cast<std::uintptr_t>(port_));
    }
    if (command == "state") {
      DCB d{};
      d.DCBlength = sizeof d;
      COMMTIMEOUTS t{};
      if (!::GetCommState(port_, &d) || !::GetCommTimeouts(port_, &t)) {
        return "failed " + std::to_string(::GetLastError());
      }
      std::ostringstream out;
      out << "dcb " << d.BaudRate << " " << int(d.ByteSize) << " "
          << int(d.Parity) << " " << int(d.StopBits) << " " << d.fOutxCtsFlow
          << " " << d.fRtsControl << " " << d.fDtrControl << " timeouts "
          << t.ReadIntervalTimeout << " " << t.ReadTotalTimeoutMultiplier << " "
          << t.ReadTotalTimeoutConstant << " " << t.WriteTotalTimeoutMultiplier
          << " " << t.WriteTotalTimeoutConstant;
      return out.str();
    }
    if (command == "set") {
      DCB d{};
      d.DCBlength = sizeof d;
      ::GetCommState(port_, &d);
      int size = 0, parity = 0, stop = 0, cts = 0;
      COMMTIMEOUTS t{};
      in >> d.BaudRate >> size >> parity >> stop >> cts >>
          t.ReadIntervalTimeout >> t.ReadTotalTimeoutMultiplier >>
          t.ReadTotalTimeoutConstant >> t.WriteTotalTimeoutMultiplier >>
          t.WriteTotalTimeoutConstant;
      d.ByteSize = static_cast<BYTE>(size);
      d.Parity = static_cast<BYTE>(parity);
      d.StopBits = static_cast<BYTE>(stop);
      d.fOutxCtsFlow = cts;
      d.fRtsControl = cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
      if (!::SetCommState(port_, &d) || !::SetCommTimeouts(port_, &t)) {
        return "failed " + std::to_string(::GetLastError());
      }
      return "ok";
    }
    return "unknown " + command;
  }

  StopSignal stop_;
  std::unique_ptr<CallerLink> link_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

}  // namespace

int main() {
  Runner runner;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "exit") break;
    std::cout << runner.answer(in, command) << std::endl;
  }
  return 0;
}
