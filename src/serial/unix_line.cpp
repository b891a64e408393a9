/*
 * Gives the kUnixLine entry its functions: parse checks the path and stores it in line.address,
 * from which describe, write and connectUnix later work.
 */
#include "serial/unix_line.h"

#include "serial/line_value.h"

namespace doorman {

namespace {

std::string parse(std::string_view path, LineValue& line) {
  if (path.empty()) return "no path after unix: (unix:PATH)";
  // sun_path is read up to its first NUL, so such a path would reach a different file than the one
  // written.
  if (path.find('\0') != std::string_view::npos) {
    return "the path holds a NUL byte";
  }
  if (path.size() > kUnixPathLongest) {
    return "the path is " + std::to_string(path.size()) +
           " bytes long, more than a socket address holds (" +
           std::to_string(kUnixPathLongest) + ")";
  }
  line.address = std::string(path);
  return {};
}

std::string describe(const LineValue& line) {
  return "a connection to the Unix socket " + line.address;
}

std::string write(const LineValue& line) { return "unix:" + line.address; }

}  // namespace

const ConnectKind kUnixLine = {"unix", "unix:", parse, describe, write,
                               connectUnix};

}  // namespace doorman
