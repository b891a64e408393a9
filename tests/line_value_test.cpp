// The value of DOORMAN_COM<n>: every kind, the options, and every way a
// value can be unusable, each with the words a sysop reads.
#include "serial/line_value.h"

#include <gtest/gtest.h>

#include "serial/tcp_line.h"
#include "serial/unix_line.h"

namespace doorman {
namespace {

LineValue device(std::string path, bool telnet = false, bool utf8 = false) {
  LineValue v;
  v.kind = LineKind::kDevice;
  v.device = std::move(path);
  v.telnet = telnet;
  v.utf8 = utf8;
  return v;
}

LineValue stdio(bool telnet = false, bool utf8 = false) {
  LineValue v;
  v.kind = LineKind::kStdio;
  v.telnet = telnet;
  v.utf8 = utf8;
  return v;
}

LineValue fd(int n, bool telnet = false, bool utf8 = false) {
  LineValue v;
  v.kind = LineKind::kDescriptor;
  v.descriptor = n;
  v.telnet = telnet;
  v.utf8 = utf8;
  return v;
}

LineValue connection(const ConnectKind& kind, std::string address, int port,
                     bool telnet, bool utf8) {
  LineValue v;
  v.kind = LineKind::kConnection;
  v.connect = &kind;
  v.address = std::move(address);
  v.port = port;
  v.telnet = telnet;
  v.utf8 = utf8;
  return v;
}

LineValue tcp(std::string host, int port, bool telnet = false,
              bool utf8 = false) {
  return connection(kTcpLine, std::move(host), port, telnet, utf8);
}

LineValue unixSocket(std::string path, bool telnet = false,
                     bool utf8 = false) {
  return connection(kUnixLine, std::move(path), 0, telnet, utf8);
}

TEST(LineValue, UsableValues) {
  const struct {
    std::string text;
    LineValue parsed;
    std::string words;
  } cases[] = {
      {"/dev/ttyUSB0", device("/dev/ttyUSB0"), "the terminal device /dev/ttyUSB0"},
      {"/dev/pts/3,telnet", device("/dev/pts/3", true),
       "the terminal device /dev/pts/3, telnet"},
      {"/dev/odd,name", device("/dev/odd,name"), "the terminal device /dev/odd,name"},
      {"/dev/odd,name,utf8", device("/dev/odd,name", false, true),
       "the terminal device /dev/odd,name, UTF-8 for the PC's high bytes"},
      {"ttyS1", device("ttyS1"), "the terminal device ttyS1"},
      {"STDIO", device("STDIO"), "the terminal device STDIO"},
      {"stdio", stdio(),
       "the door's standard input (receive) and output (send)"},
      {"stdio,telnet", stdio(true),
       "the door's standard input (receive) and output (send), telnet"},
      {"stdio,utf8,telnet", stdio(true, true),
       "the door's standard input (receive) and output (send), telnet, "
       "UTF-8 for the PC's high bytes"},
      {"fd:3", fd(3), "the inherited descriptor 3"},
      {"fd:05,telnet", fd(5, true), "the inherited descriptor 5, telnet"},
      {"fd:2147483647", fd(2147483647), "the inherited descriptor 2147483647"},
      {"fd:7,telnet,utf8", fd(7, true, true),
       "the inherited descriptor 7, telnet, UTF-8 for the PC's high bytes"},
      {"tcp:127.0.0.1:2323", tcp("127.0.0.1", 2323),
       "a TCP connection to 127.0.0.1 port 2323"},
      {"tcp:[::1]:23,telnet", tcp("::1", 23, true),
       "a TCP connection to [::1] port 23, telnet"},
      {"tcp:bbs.example.org:65535,utf8", tcp("bbs.example.org", 65535, false, true),
       "a TCP connection to bbs.example.org port 65535, UTF-8 for the PC's "
       "high bytes"},
      {"tcp:localhost:1", tcp("localhost", 1),
       "a TCP connection to localhost port 1"},
      {"unix:/srv/bbs/node1.sock", unixSocket("/srv/bbs/node1.sock"),
       "a connection to the Unix socket /srv/bbs/node1.sock"},
      {"unix:node 1/a:b", unixSocket("node 1/a:b"),
       "a connection to the Unix socket node 1/a:b"},
      {"unix:/tmp/s,utf8,telnet", unixSocket("/tmp/s", true, true),
       "a connection to the Unix socket /tmp/s, telnet, UTF-8 for the PC's "
       "high bytes"},
      {"unix:/" + std::string(106, 'p'), unixSocket("/" + std::string(106, 'p')),
       "a connection to the Unix socket /" + std::string(106, 'p')},
      {"UNIX:/tmp/s", device("UNIX:/tmp/s"), "the terminal device UNIX:/tmp/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LineValue v = parseLineValue(c.text);
    EXPECT_TRUE(v == c.parsed) << describeLineValue(v);
    EXPECT_EQ(describeLineValue(v), c.words);
  }
}

TEST(LineValue, UnusableValuesSayWhy) {
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"", "the value is empty"},
      {",telnet", "the value is empty"},
      {"fd:abc", "\"abc\" is not a descriptor number"},
      {"fd:", "no descriptor number after fd:"},
      {"fd:-4", "\"-4\" is not a descriptor number"},
      {"fd: 4", "\" 4\" is not a descriptor number"},
      {"fd:2", "descriptor 2 is the door's own standard input, output or "
               "error (use stdio for 0 and 1)"},
      {"fd:0", "descriptor 0 is the door's own standard input, output or "
               "error (use stdio for 0 and 1)"},
      {"fd:2147483648", "\"2147483648\" is not a descriptor number"},
      {"fd:99999999999999", "\"99999999999999\" is not a descriptor number"},
      {"fd:3,telnt", "unknown option \"telnt\" (known: telnet, utf8)"},
      {"stdio,", "an empty option after a comma"},
      {"stdio,telnet,telnet", "the option \"telnet\" is given twice"},
      {"stdio,raw", "unknown option \"raw\" (known: telnet, utf8)"},
      {"tcp:", "no port after the host (tcp:HOST:PORT)"},
      {"tcp:127.0.0.1", "no port after the host (tcp:HOST:PORT)"},
      {"tcp:127.0.0.1:", "no port after the host (tcp:HOST:PORT)"},
      {"tcp::23", "no host before the port (tcp:HOST:PORT)"},
      {"tcp:[]:23", "no host before the port (tcp:HOST:PORT)"},
      {"tcp:host:0", "\"0\" is not a port from 1 to 65535"},
      {"tcp:host:65536", "\"65536\" is not a port from 1 to 65535"},
      {"tcp:host:http", "\"http\" is not a port from 1 to 65535"},
      {"tcp:::1:23", "an IPv6 address goes in brackets (tcp:[::1]:PORT)"},
      {"tcp:[::1:23", "the IPv6 address has no closing bracket"},
      {"tcp:[::1]", "no port after the address (tcp:HOST:PORT)"},
      {"tcp:[::1]23", "no port after the address (tcp:HOST:PORT)"},
      {"tcp:a b:23", "the host \"a b\" holds a character no host name has"},
      {"tcp:host:23,ssh", "unknown option \"ssh\" (known: telnet, utf8)"},
      {"unix:", "no path after unix: (unix:PATH)"},
      {"unix:,telnet", "no path after unix: (unix:PATH)"},
      {"unix:/tmp/s,telnt", "unknown option \"telnt\" (known: telnet, utf8)"},
      {"unix:/tmp/s,", "an empty option after a comma"},
      {"unix:/" + std::string(107, 'p'),
       "the path is 108 bytes long, more than a socket address holds (107)"},
      {std::string("unix:/a\0b", 9), "the path holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LineValue v = parseLineValue(c.text);
    EXPECT_EQ(v.kind, LineKind::kUnusable);
    EXPECT_EQ(v.problem, c.problem);
    EXPECT_EQ(describeLineValue(v),
              "unusable (no carrier): " + c.problem);
  }
}

}  // namespace
}  // namespace doorman
