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

int connectSyslog(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const int fd =
      ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void sendToSyslog(int socket, std::string_view ident, long pid,
                  std::string_view message) {
  if (socket < 0) return;
  const std::string datagram =
      syslogDatagram(ident, pid, message,
                     static_cast<long>(std::time(nullptr)));
  [[maybe_unused]] const ssize_t n =
      ::send(socket, datagram.data(), datagram.size(), MSG_NOSIGNAL);
}

void sendToSyslog(const std::string& socketPath, std::string_view ident,
                  long pid, std::string_view message) {
  const int fd = connectSyslog(socketPath);
  if (fd < 0) return;
  sendToSyslog(fd, ident, pid, message);
  ::close(fd);
}

}  // namespace doorman
