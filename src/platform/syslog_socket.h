// One message to the local syslog daemon: a datagram on its unix socket
// (normally /dev/log) with facility user and severity info, the ident and
// the process id, as syslog(3) would send it. Failures are ignored: the
// message is simply lost.
#pragma once

#include <string>
#include <string_view>

namespace doorman {

// The datagram: "<14>" then the local time as "Mmm dd hh:mm:ss", then
// "IDENT[PID]: " and the message without its final new line.
std::string syslogDatagram(std::string_view ident, long pid,
                           std::string_view message, long time);

// A datagram socket connected to syslog at `socketPath`, or -1 when there
// is none. The run log connects it when the run starts, so that it can
// still send when the run can no longer make sockets.
int connectSyslog(const std::string& socketPath);

// Sends the message on a socket that connectSyslog gave.
void sendToSyslog(int socket, std::string_view ident, long pid,
                  std::string_view message);

// Connects, sends and closes.
void sendToSyslog(const std::string& socketPath, std::string_view ident,
                  long pid, std::string_view message);

}  // namespace doorman
