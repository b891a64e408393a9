/*
 * Reads the value of the caller's line and describes it, without touching the line itself. The
 * kinds that are not looked at are settled here as usable or unusable; a device goes back with
 * usable still false, for the system's own checkLink to decide.
 */
#include "check/link_check.h"

#include "serial/connect_kind.h"
#include "serial/line_value.h"
#include "serial/port_device.h"

namespace doorman {

LinkCheck describeLink(const Environment& env, const LineRequest& request,
                       std::string (*deviceWords)(const std::string& device)) {
  LinkCheck check;
  const std::string variable = "DOORMAN_COM" + std::to_string(request.commPort);
  const bool set = env && env(variable).has_value();
  check.source = set ? variable
                 : request.hostLine.empty() ? "default"
                                            : "drop file";
  check.line = portDevice(env, request.commPort, request.hostLine);
  LineValue value = parseLineValue(check.line);
  // Must precede the description and the copy of the pace, so that both have the connection speed
  // filled in.
  settlePace(value, request.linkSpeed);
  check.description = describeLineValue(value);
  check.pace = value.pace;
  switch (value.kind) {
    case LineKind::kStdio:
    case LineKind::kDescriptor:
    case LineKind::kConnection:
      check.kind = value.kind == LineKind::kStdio        ? "stdio"
                   : value.kind == LineKind::kDescriptor ? "descriptor"
                                                         : value.connect->name;
      check.usable = true;
      return check;
    case LineKind::kUnusable:
      check.kind = "unusable";
      check.problem = value.problem + ": the door would see no carrier";
      return check;
    case LineKind::kDevice:
      break;
  }
  check.kind = "device";
  check.checked = true;
  check.line = value.device;
  // The options follow the device's own words in the value's description.
  LineValue bare;
  bare.kind = LineKind::kDevice;
  bare.device = value.device;
  // The bare device's description is taken to be the start of the full one; cutting off its length
  // leaves the options, which then follow the system's own words.
  check.description = deviceWords(value.device) + check.description.substr(
                                        describeLineValue(bare).size());
  return check;
}

}  // namespace doorman
