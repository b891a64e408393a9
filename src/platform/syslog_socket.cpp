/*
 * Builds one syslog datagram as text and sends it over a socket opened for that message alone, so
 * no connection is kept between calls.
 */
#include "platform/syslog_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace doorman {

namespace {

constexpr int kUserInfo = 1 * 8 + 6;  // facility user, severity info

}  // namespace

std::string syslogDatagram(std::string_view ident, long pid,
                           std::string_view message, long time) {
  const std::time_t when = time;
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  // %e pads the day with a blank, not a zero: the fifth gives "Jan  5".
  std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  std::string datagram = "<" + std::to_string(kUserInfo) + ">" + stamp + " ";
  datagram += ident;
  datagram += "[" + std::to_string(pid) + "]: ";
  datagram += message;
  return datagram;
}

void sendToSyslog(const std::string& socketPath, std::string_view ident,
                  long pid, std::string_view message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for a closing zero byte, which the zeroed address supplies after the
  // copy.
  if (socketPath.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  // Non-blocking, so a daemon whose queue is full costs the message and not the caller's time.
  const int fd =
      ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  const std::string datagram =
      syslogDatagram(ident, pid, message,
                     static_cast<long>(std::time(nullptr)));
  [[maybe_unused]] const ssize_t n =
      ::sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
}

}  // namespace doorman
