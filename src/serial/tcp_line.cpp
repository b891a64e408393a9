/*
 * Translates between the text HOST:PORT and a LineValue, and offers both directions, with the
 * connecting function, through kTcpLine. Parsing takes the brackets off an IPv6 address and
 * writing puts them back, so a written line, past its "tcp:" prefix, parses to the same host and
 * port.
 */
#include "serial/tcp_line.h"

#include "serial/line_value.h"

namespace doorman {

namespace {

// Returns an empty string on success, else what is wrong; line is filled only after both parts
// pass, so a failure leaves it untouched.
std::string parse(std::string_view address, LineValue& line) {
  std::string_view host;
  std::string_view port;
  if (address.starts_with('[')) {
    const std::size_t close = address.find(']');
    if (close == std::string_view::npos) {
      return "the IPv6 address has no closing bracket";
    }
    host = address.substr(1, close - 1);
    const std::string_view rest = address.substr(close + 1);
    if (!rest.starts_with(':')) {
      return "no port after the address (tcp:HOST:PORT)";
    }
    port = rest.substr(1);
  } else {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
      return "no port after the host (tcp:HOST:PORT)";
    }
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    // A bare "::1:23" splits into an empty host and the port ":1:23"; this check comes before the
    // empty-host one so that the message names the brackets.
    if (port.find(':') != std::string_view::npos) {
      return "an IPv6 address goes in brackets (tcp:[::1]:PORT)";
    }
  }
  if (host.empty()) return "no host before the port (tcp:HOST:PORT)";
  for (const char c : host) {
    // Without the cast, bytes above 127 would be negative where char is signed and count as
    // control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == '[' || c == ']' ||
        c == '/') {
      return "the host " + inQuotes(host) +
             " holds a character no host name has";
    }
  }
  long long n = 0;
  if (!wholeNumber(port, 1, 65535, n)) {
    return port.empty() ? "no port after the host (tcp:HOST:PORT)"
                        : inQuotes(port) + " is not a port from 1 to 65535";
  }
  line.address = std::string(host);
  line.port = static_cast<int>(n);
  return {};
}

std::string hostAsWritten(const LineValue& line) {
  // A parsed host holds a colon only if it came in brackets, since an unbracketed one ends at the
  // first colon.
  const bool v6 = line.address.find(':') != std::string::npos;
  return v6 ? "[" + line.address + "]" : line.address;
}

std::string describe(const LineValue& line) {
  return "a TCP connection to " + hostAsWritten(line) + " port " +
         std::to_string(line.port);
}

std::string write(const LineValue& line) {
  return "tcp:" + hostAsWritten(line) + ":" + std::to_string(line.port);
}

}  // namespace

// describe and write have the same signature, so swapping them here would still compile.
const ConnectKind kTcpLine = {"tcp", "tcp:", parse, describe, write, connectTcp};

}  // namespace doorman
