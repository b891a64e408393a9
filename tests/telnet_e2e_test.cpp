// Telnet with the system's own client: a small host made here accepts the
// client's connection and starts the door with the socket inherited, as a
// host on Linux does. The client runs on a pseudo-terminal, negotiates as
// it does by default, and must see the screen with its 0xFF bytes intact;
// a key typed in it ends a pause, and a negotiation during the pause does
// not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "support/door_fixture.h"
#include "support/loopback.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

constexpr const char* kTelnet = "/usr/bin/telnet";

// The host: listens on 127.0.0.1, accepts one caller and starts the door
// with the caller's socket as descriptor kSocket. How the door learns its
// line is `nameLine`'s business, so another drop file can take the place
// of the classic one.
class TelnetHost {
 public:
  static constexpr int kSocket = 5;
  using NameLine =
      std::function<void(const DoorFixture&, int fd, RunOptions& options)>;

  // The classic drop file names port 1; DOORMAN_COM1 says what it is.
  static void classicDropFile(const DoorFixture& door, int fd,
                              RunOptions& options) {
    door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
    options.env.push_back("DOORMAN_COM1=fd:" + std::to_string(fd) + ",telnet");
  }
  // A host that writes DOOR32.SYS: comm type 2 (telnet) and the socket's
  // number in line 2, nothing in the environment but the drop file's name.
  static void door32DropFile(const DoorFixture& door, int fd,
                             RunOptions& options) {
    door.root.write("c/bbs/door32.sys",
                    Door32Lines{.commType = "2",
                                .handle = std::to_string(fd),
                                .baud = "115200"}
                        .file());
    options.env.push_back("DOORMAN_DROPFILE=DOOR32.SYS");
  }

  TelnetHost() {
    listener_ = bindLoopback(false, port_);
    EXPECT_GE(listener_, 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
  }
  ~TelnetHost() {
    if (caller_ >= 0) ::close(caller_);
    ::close(listener_);
  }
  int port() const { return port_; }

  // Accepts the caller and starts the door on its socket.
  std::unique_ptr<DoorProcess> answer(const DoorFixture& door,
                                      const NameLine& nameLine) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return nullptr;
    caller_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (caller_ < 0) return nullptr;
    RunOptions options;
    options.args = door.args;
    options.env = door.env();
    options.inputOpen = true;
    options.inherit = {{kSocket, caller_}};
    nameLine(door, kSocket, options);
    auto process = std::make_unique<DoorProcess>(options);
    // The door has its own copy; the host keeps its own until the end, as
    // a host does.
    return process;
  }

 private:
  int listener_ = -1;
  int caller_ = -1;
  int port_ = 0;
};

// Reads the client's terminal until `text` has come; everything read.
std::string readUntil(PtyPair& pty, std::string& seen, const std::string& text,
                      int timeoutMs = 10000) {
  for (int waited = 0; seen.find(text) == std::string::npos && waited < timeoutMs;
       waited += 100) {
    seen += pty.read(1 << 16, 100);
  }
  return seen;
}

class TelnetClient
    : public ::testing::TestWithParam<
          std::pair<const char*, TelnetHost::NameLine>> {};

TEST_P(TelnetClient, SeesTheScreenAndEndsThePauseWithAKey) {
  if (::access(kTelnet, X_OK) != 0) {
    GTEST_SKIP() << "the telnet client is not installed (scripts/install-deps)";
  }
  DoorFixture door;
  door.users(userFile(25, "JOHN SMITH", "JS"));
  door.display("25.ans",
               "Hello @USER@\r\n\xff\xc9\xff\xff\r\none@MORE@\r\ntwo\r\n");
  TelnetHost host;
  PtyPair pty;
  RunOptions client;
  client.program = kTelnet;
  // "-PORT": the client negotiates its options as it does on port 23.
  client.args = {"--", "127.0.0.1", "-" + std::to_string(host.port())};
  client.env = {"HOME=/nonexistent", "TERM=xterm"};
  client.terminal = pty.slavePath();
  client.inputOpen = true;
  DoorProcess telnet(client);
  auto process = host.answer(door, GetParam().second);
  ASSERT_NE(process, nullptr) << "the client did not connect";

  // The client's terminal turns each LF into CR LF.
  const std::string screen =
      "Hello JOHN SMITH \r\n\r\xff\xc9\xff\xff\r\n\rone \r\n\r"
      "Press any key to continue!";
  std::string seen;
  readUntil(pty, seen, "continue!");
  EXPECT_NE(seen.find(screen), std::string::npos) << seen;

  // The client sends IAC DO ECHO in the middle of the pause.
  pty.write("\x1d");
  readUntil(pty, seen, "telnet>");
  pty.write("send do echo\r");
  ::usleep(1500 * 1000);
  EXPECT_EQ(process->output().find("two"), std::string::npos)
      << "a negotiation ended the pause";

  pty.write("k\r");
  readUntil(pty, seen, "two");
  // Back from its command mode the client writes LF as it comes.
  EXPECT_NE(seen.find("\n\rtwo\n"), std::string::npos) << seen;
  const RunResult r = process->wait(20000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Hello JOHN SMITH \r\n\xff\xc9\xff\xff\r\none \r\ntwo\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    DropFiles, TelnetClient,
    ::testing::Values(std::pair<const char*, TelnetHost::NameLine>{
                          "ZarnexSys", TelnetHost::classicDropFile},
                      std::pair<const char*, TelnetHost::NameLine>{
                          "Door32SysCommType2", TelnetHost::door32DropFile}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace doorman::test
