/*
 * Turns a port number and the drop file's line into a parsed line value, and a line's kind into
 * its claim on the console.
 */
#include "serial/port_device.h"

namespace doorman {

std::string portDevice(const Environment& env, int commPort,
                       const std::string& hostLine) {
  // Without a port number even a line named by the drop file is passed over.
  if (commPort < 1) return {};
  if (env) {
    if (auto path = env("DOORMAN_COM" + std::to_string(commPort))) {
      return *path;
    }
  }
  if (!hostLine.empty()) return hostLine;
  return systemPort(commPort);
}

LineValue requestedLine(const Environment& env, const LineRequest& request) {
  LineValue line =
      parseLineValue(portDevice(env, request.commPort, request.hostLine));
  // Follows the parse, which finds out whether the value asks for a pace at all.
  settlePace(line, request.linkSpeed);
  return line;
}

ConsoleClaim consoleClaimOf(LineKind kind) {
  switch (kind) {
    case LineKind::kStdio:
      return ConsoleClaim::kStandardIo;
    case LineKind::kDescriptor:
    case LineKind::kConnection:
      return ConsoleClaim::kBesideTheLine;
    case LineKind::kDevice:
    case LineKind::kUnusable:
      break;
  }
  return ConsoleClaim::kNone;
}

}  // namespace doorman
