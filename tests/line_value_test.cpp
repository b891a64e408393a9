// The value of DOORMAN_COM<n>: every kind, the options, and every way a
// value can be unusable, each with the words a sysop reads.
#include "serial/line_value.h"

#include <gtest/gtest.h>

#include "serial/tcp_line.h"
#include "serial/unix_line.h"

namespace doorman {
namespace {

// The builders from here to `paced` make the value the parser should return, setting only the
// fields a kind uses and leaving the rest at their defaults. The flags come in the order telnet,
// utf8, whatever their order in the text.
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
  // Only the address of `kind` is kept. Pass an object that outlives the value, such as `kTcpLine`
  // or `kUnixLine`; a temporary would bind to the reference too and leave the pointer dangling.
  v.connect = &kind;
  v.address = std::move(address);
  v.port = port;
  v.telnet = telnet;
  v.utf8 = utf8;
  return v;
}

// `host` goes in without brackets: "tcp:[::1]:23" should hold "::1", and `describeLineValue` puts
// the brackets back in its words.
LineValue tcp(std::string host, int port, bool telnet = false,
              bool utf8 = false) {
  return connection(kTcpLine, std::move(host), port, telnet, utf8);
}

// A socket path has no port, so the field is 0. Colons in the path are just part of it, as in
// "node 1/a:b".
LineValue unixSocket(std::string path, bool telnet = false,
                     bool utf8 = false) {
  return connection(kUnixLine, std::move(path), 0, telnet, utf8);
}

LineValue paced(LineValue v, std::int32_t speed) {
  // The last member is false because the speed did not come from the connection: it is N of
  // "pace=N", or 0 for a plain "pace" that `settlePace` has yet to fill in.
  v.pace = {true, speed, false};
  return v;
}

// Some rows sit on the edges of the ranges: 2147483647 is the largest 32-bit signed descriptor, 1
// and 65535 are the end ports, 50 and 4000000 the end speeds, and "/" with 106 letters makes the
// 107 bytes a socket path may have. The next test holds the values one step outside.
TEST(LineValue, UsableValues) {
  // For a device, a last part that is no option stays in the path: "/dev/odd,name,utf8" gives up
  // "utf8" and keeps "/dev/odd,name", and "pacer" is not read as "pace". Case matters in the
  // kinds, so "STDIO" and "UNIX:/tmp/s" are devices. The words name telnet, UTF-8 and pace in that
  // order, whatever the order in the text.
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
      {"stdio,pace=9600", paced(stdio(), 9600),
       "the door's standard input (receive) and output (send), paced at "
       "9600 bit/s"},
      {"fd:3,pace", paced(fd(3), 0),
       "the inherited descriptor 3, paced at the connection speed"},
      {"fd:3,pace=50", paced(fd(3), 50),
       "the inherited descriptor 3, paced at 50 bit/s"},
      {"fd:3,pace=4000000", paced(fd(3), 4000000),
       "the inherited descriptor 3, paced at 4000000 bit/s"},
      {"fd:3,pace=002400", paced(fd(3), 2400),
       "the inherited descriptor 3, paced at 2400 bit/s"},
      {"fd:4,pace,telnet,utf8", paced(fd(4, true, true), 0),
       "the inherited descriptor 4, telnet, UTF-8 for the PC's high bytes, "
       "paced at the connection speed"},
      {"fd:4,telnet,pace,utf8", paced(fd(4, true, true), 0),
       "the inherited descriptor 4, telnet, UTF-8 for the PC's high bytes, "
       "paced at the connection speed"},
      {"fd:4,utf8,telnet,pace=300", paced(fd(4, true, true), 300),
       "the inherited descriptor 4, telnet, UTF-8 for the PC's high bytes, "
       "paced at 300 bit/s"},
      {"tcp:[::1]:23,pace=115200,telnet", paced(tcp("::1", 23, true), 115200),
       "a TCP connection to [::1] port 23, telnet, paced at 115200 bit/s"},
      {"/dev/ttyUSB0,pace", paced(device("/dev/ttyUSB0"), 0),
       "the terminal device /dev/ttyUSB0, paced at the connection speed"},
      {"/dev/odd,pacer", device("/dev/odd,pacer"),
       "the terminal device /dev/odd,pacer"},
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
      {"unix:/tmp/s,pace=2400,utf8", paced(unixSocket("/tmp/s", false, true), 2400),
       "a connection to the Unix socket /tmp/s, UTF-8 for the PC's high "
       "bytes, paced at 2400 bit/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LineValue v = parseLineValue(c.text);
    // `EXPECT_TRUE` with `==` needs no way to print a `LineValue`; on a mismatch the parser's
    // value is shown in words instead.
    EXPECT_TRUE(v == c.parsed) << describeLineValue(v);
    // The description is built from the parsed value, not from the text, so "pace=002400" reads
    // "2400 bit/s".
    EXPECT_EQ(describeLineValue(v), c.words);
  }
}

TEST(LineValue, UnusableValuesSayWhy) {
  // Options alone do not make a value, so ",telnet" counts as empty and "unix:,telnet" as having
  // no path. An unknown option is an error for stdio, fd, tcp and unix, where a device would take
  // it as part of its path; "pace=" with a bad number is an error for a device too. The NUL row
  // passes its length of 9, as a string built from the literal alone would stop after "unix:/a".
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
      {"fd:3,telnt", "unknown option \"telnt\" (known: telnet, utf8, pace)"},
      {"stdio,", "an empty option after a comma"},
      {"stdio,telnet,telnet", "the option \"telnet\" is given twice"},
      {"stdio,raw", "unknown option \"raw\" (known: telnet, utf8, pace)"},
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
      {"tcp:host:23,ssh", "unknown option \"ssh\" (known: telnet, utf8, pace)"},
      {"stdio,pace=", "no speed after pace= (pace=N, N a speed from 50 to "
                      "4000000 bit/s)"},
      {"stdio,pace=0",
       "\"0\" after pace= is not a speed from 50 to 4000000 bit/s"},
      {"stdio,pace=49",
       "\"49\" after pace= is not a speed from 50 to 4000000 bit/s"},
      {"stdio,pace=4000001",
       "\"4000001\" after pace= is not a speed from 50 to 4000000 bit/s"},
      {"stdio,pace=9600x",
       "\"9600x\" after pace= is not a speed from 50 to 4000000 bit/s"},
      {"fd:3,pace=-300",
       "\"-300\" after pace= is not a speed from 50 to 4000000 bit/s"},
      {"fd:3,pace=99999999999999",
       "\"99999999999999\" after pace= is not a speed from 50 to 4000000 "
       "bit/s"},
      {"/dev/ttyUSB0,pace=fast",
       "\"fast\" after pace= is not a speed from 50 to 4000000 bit/s"},
      {"stdio,pace,pace", "the option \"pace\" is given twice"},
      {"stdio,pace=2400,telnet,pace", "the option \"pace\" is given twice"},
      {"stdio,pacing", "unknown option \"pacing\" (known: telnet, utf8, pace)"},
      {"unix:", "no path after unix: (unix:PATH)"},
      {"unix:,telnet", "no path after unix: (unix:PATH)"},
      {"unix:/tmp/s,telnt", "unknown option \"telnt\" (known: telnet, utf8, pace)"},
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
    // An unusable value is told as no carrier, with the same reason the parser left in `problem`.
    EXPECT_EQ(describeLineValue(v),
              "unusable (no carrier): " + c.problem);
  }
}

// ",pace" without N takes the connection speed when the line is opened; a
// speed outside the option's range makes the value unusable then.
TEST(LineValue, PaceTakesTheConnectionSpeedWhenItIsInRange) {
  // Expected results of parsing and then settling with `linkSpeed`. A plain "pace" takes a speed
  // from 50 to 4000000 and sets the last member of `pace` to true. "pace=9600" keeps its own
  // speed, and a value without pace ignores the link, so 0 does no harm in either. The "fd:2" row
  // is already unusable from parsing, and settling must leave its reason as it is.
  const struct {
    const char* text;
    std::int32_t linkSpeed;
    PaceOption pace;  // when usable
    const char* problem;
  } cases[] = {
      {"stdio,pace", 2400, {true, 2400, true}, ""},
      {"stdio,pace", 50, {true, 50, true}, ""},
      {"stdio,pace", 4000000, {true, 4000000, true}, ""},
      {"stdio,pace=9600", 0, {true, 9600, false}, ""},
      {"stdio", 0, {}, ""},
      {"stdio,pace", 0, {},
       "pace takes the connection speed, 0 bit/s, but needs a speed from 50 "
       "to 4000000 bit/s"},
      {"stdio,pace", -1, {},
       "pace takes the connection speed, -1 bit/s, but needs a speed from 50 "
       "to 4000000 bit/s"},
      {"stdio,pace", 4000001, {},
       "pace takes the connection speed, 4000001 bit/s, but needs a speed "
       "from 50 to 4000000 bit/s"},
      {"fd:2,pace", 2400, {}, "descriptor 2 is the door's own standard input, "
                              "output or error (use stdio for 0 and 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.linkSpeed));
    LineValue v = parseLineValue(c.text);
    // Parsing is given no connection speed, so this second step supplies it. It changes `v` in
    // place and may turn a value that parsed well into an unusable one.
    settlePace(v, c.linkSpeed);
    EXPECT_EQ(v.problem, c.problem);
    // An empty problem marks a usable row. In the others `pace` is not checked, so the `{}` there
    // is only a filler and promises nothing.
    if (*c.problem == '\0') {
      EXPECT_EQ(v.pace, c.pace);
    }
  }
  LineValue v = parseLineValue("stdio,pace");
  settlePace(v, 1200);
  // Before `settlePace` the words would be "paced at the connection speed". Afterwards they give
  // the figure and, because the last member of `pace` is true, still say where it came from;
  // "pace=1200" would read just "paced at 1200 bit/s".
  EXPECT_EQ(describeLineValue(v),
            "the door's standard input (receive) and output (send), paced at "
            "1200 bit/s (the connection speed)");
}

}  // namespace
}  // namespace doorman
