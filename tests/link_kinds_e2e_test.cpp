// The real binary on every kind of line a Linux host hands a door: its own
// standard input and output (a pseudo-terminal as a forking host leaves
// it, cooked, and a socket), an inherited descriptor (a socket and a
// pseudo-terminal), a TCP connection to a listener on the loopback
// addresses and a connection to a Unix socket. Each must get exactly the bytes a device gets, end a pause at
// a key, end quietly at a hang-up and at SIGTERM, and leave the line's
// settings and file flags as they were.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "support/descriptor_io.h"
#include "support/door_fixture.h"
#include "support/loopback.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

// The caller's end of one kind of line, and what the door is given.
class Caller {
 public:
  virtual ~Caller() = default;
  // Adds the link value and the descriptors to the door's options.
  virtual void give(RunOptions& options) = 0;
  virtual std::string read(std::size_t count, int quietMs = 3000) = 0;
  virtual void write(const std::string& bytes) = 0;
  virtual void hangUp() = 0;
  // The line's settings and the shared file's flags are as before the run.
  virtual void expectAsBefore() = 0;
  // Whether the local screen is the caller's line (stdio).
  virtual bool screenIsLine() const { return false; }
};

// A pseudo-terminal's slave as descriptors 0 and 1 (stdio) or as 3.
class PtyCaller : public Caller {
 public:
  explicit PtyCaller(bool stdio) : stdio_(stdio) {
    slave_ = pty_.openSlave();
    settings_ = pty_.settings();
    flags_ = ::fcntl(slave_, F_GETFL);
  }
  void give(RunOptions& options) override {
    if (stdio_) {
      options.env.push_back("DOORMAN_COM1=stdio");
      options.inherit = {{0, slave_}, {1, slave_}};
      options.sessionLeader = true;
    } else {
      options.env.push_back("DOORMAN_COM1=fd:3");
      options.inherit = {{3, slave_}};
    }
  }
  std::string read(std::size_t count, int quietMs) override {
    return pty_.read(count, quietMs);
  }
  void write(const std::string& bytes) override { pty_.write(bytes); }
  void hangUp() override {
    pty_.hangUp();
    hungUp_ = true;
  }
  void expectAsBefore() override {
    EXPECT_EQ(::fcntl(slave_, F_GETFL), flags_);
    if (hungUp_) return;  // a hung-up slave has no settings to read
    termios now{};
    ASSERT_EQ(::tcgetattr(slave_, &now), 0);
    EXPECT_TRUE(sameSettings(now, settings_));
    EXPECT_TRUE(settings_.c_lflag & ICANON) << "the host left it cooked";
  }
  bool screenIsLine() const override { return stdio_; }

 private:
  bool stdio_;
  PtyPair pty_;
  int slave_ = -1;
  termios settings_{};
  int flags_ = 0;
  bool hungUp_ = false;
};

// One end of a socket pair is the caller, the other the door's 0 and 1
// (stdio) or its 3.
class SocketCaller : public Caller {
 public:
  explicit SocketCaller(bool stdio, std::string options = "")
      : stdio_(stdio), options_(std::move(options)) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    caller_ = sv[0];
    door_ = sv[1];
    flags_ = ::fcntl(door_, F_GETFL);
  }
  ~SocketCaller() override {
    hangUp();
    ::close(door_);
  }
  void give(RunOptions& options) override {
    options.env.push_back(std::string("DOORMAN_COM1=") +
                          (stdio_ ? "stdio" : "fd:3") + options_);
    if (stdio_) {
      options.inherit = {{0, door_}, {1, door_}};
    } else {
      options.inherit = {{3, door_}};
    }
  }
  std::string read(std::size_t count, int quietMs) override {
    return readSome(caller_, count, quietMs);
  }
  void write(const std::string& bytes) override { writeAll(caller_, bytes); }
  void hangUp() override {
    if (caller_ >= 0) ::close(caller_);
    caller_ = -1;
  }
  void expectAsBefore() override {
    EXPECT_EQ(::fcntl(door_, F_GETFL), flags_) << "O_NONBLOCK is the host's";
  }
  bool screenIsLine() const override { return stdio_; }

 private:
  bool stdio_;
  std::string options_;
  int caller_ = -1;
  int door_ = -1;
  int flags_ = 0;
};

// A listener the door connects to; the test accepts.
class ListenerCaller : public Caller {
 public:
  ~ListenerCaller() override {
    hangUp();
    ::close(listener_);
  }
  bool available() const { return available_; }
  void give(RunOptions& options) override {
    options.env.push_back("DOORMAN_COM1=" + value_);
  }
  std::string read(std::size_t count, int quietMs) override {
    if (!accept(quietMs)) return {};
    return readSome(caller_, count, quietMs);
  }
  void write(const std::string& bytes) override {
    ASSERT_TRUE(accept(3000));
    writeAll(caller_, bytes);
  }
  void hangUp() override {
    if (caller_ >= 0) ::close(caller_);
    caller_ = -1;
  }
  void expectAsBefore() override {}  // the door's own socket

 protected:
  // `listener` bound, not yet listening; `value` names it for the door.
  void listenOn(int listener, std::string value) {
    listener_ = listener;
    value_ = std::move(value);
    // A fixed receive buffer (the accepted socket takes it from here) stops
    // the kernel from growing it to many megabytes: what the door can send
    // before the caller reads is then bounded by its own send buffer.
    const int size = 64 * 1024;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    available_ = listener_ >= 0 && ::listen(listener_, 1) == 0;
  }

 private:
  bool accept(int timeoutMs) {
    if (caller_ >= 0) return true;
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    caller_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return caller_ >= 0;
  }
  std::string value_;
  bool available_ = false;
  int listener_ = -1;
  int caller_ = -1;
};

// A listener on a loopback address.
class TcpCaller : public ListenerCaller {
 public:
  // `name`: the host as the door is told it; empty: the address itself.
  explicit TcpCaller(bool v6, const std::string& name = "") {
    int port = 0;
    const int listener = bindLoopback(v6, port);
    const std::string host =
        !name.empty() ? name : v6 ? "[::1]" : "127.0.0.1";
    listenOn(listener, "tcp:" + host + ":" + std::to_string(port));
  }
};

// A listener on a Unix socket in the test's own directory.
class UnixCaller : public ListenerCaller {
 public:
  UnixCaller() {
    const std::string path = dir_.path() + "/node1.sock";
    listenOn(bindUnix(path), "unix:" + path);
  }

 private:
  TempDir dir_;
};

// The standard fixture (record 25, JOHN SMITH alias JS, ANSI, port 1 at a
// speed that makes the drain wait the bare second) with `display`.
void standardDoor(DoorFixture& door, const std::string& display) {
  door.drop(dropFile("25", "Y", "1", kFastSpeed, "0"));
  door.users(userFile(25, "JOHN SMITH", "JS"));
  door.display("25.ans", display);
}

// The door on `door`'s tree, with standard input kept open.
RunOptions doorOptions(const DoorFixture& door) {
  RunOptions options;
  options.args = door.args;
  options.env = door.env();
  options.inputOpen = true;
  return options;
}

struct Kind {
  const char* name;
  std::function<std::unique_ptr<Caller>()> make;
};

const Kind kKinds[] = {
    {"stdio on a cooked pseudo-terminal",
     [] { return std::make_unique<PtyCaller>(true); }},
    {"stdio on a socket", [] { return std::make_unique<SocketCaller>(true); }},
    {"fd:3 on a socket", [] { return std::make_unique<SocketCaller>(false); }},
    {"fd:3 on a pseudo-terminal",
     [] { return std::make_unique<PtyCaller>(false); }},
    {"tcp: to 127.0.0.1", [] { return std::make_unique<TcpCaller>(false); }},
    {"tcp: to [::1]", [] { return std::make_unique<TcpCaller>(true); }},
    {"tcp: to localhost, a name looked up",
     [] { return std::make_unique<TcpCaller>(false, "localhost"); }},
    {"unix: to a socket in the test's directory",
     [] { return std::make_unique<UnixCaller>(); }},
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class LinkKindTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    caller = GetParam().make();
    if (auto* listener = dynamic_cast<ListenerCaller*>(caller.get());
        listener && !listener->available()) {
      GTEST_SKIP() << "this machine has no such loopback address";
    }
  }
  // `env`: NAME=VALUE for the door besides the fixture's.
  std::unique_ptr<DoorProcess> start(const std::vector<std::string>& env = {}) {
    RunOptions options = doorOptions(door);
    options.env.insert(options.env.end(), env.begin(), env.end());
    caller->give(options);
    return std::make_unique<DoorProcess>(options);
  }
  // A door that has sent its prompt and waits in the pause.
  std::unique_ptr<DoorProcess> startInPause(
      const std::vector<std::string>& env = {}) {
    standardDoor(door, "one@MORE@\r\ntwo\r\n");
    auto process = start(env);
    const std::string first = "one \n\rPress any key to continue!";
    EXPECT_EQ(caller->read(first.size()), first);
    return process;
  }
  // What the sysop's screen (a file) shows, unless the screen is the line.
  std::string screen(const std::string& shown) const {
    return caller->screenIsLine() ? "" : shown;
  }

  DoorFixture door;
  std::unique_ptr<Caller> caller;
};

TEST_P(LinkKindTest, CallerGetsTheDeviceBytes) {
  standardDoor(door, "Hello @USER@\r\n\x1b[1mart\0\xff\r\n\r\nend"s +
                         "\x1A" "trailer");
  auto process = start();
  const std::string expected =
      "Hello JOHN SMITH \n\r\x1b[1mart\xff\n\r\n\rend\n\r";
  EXPECT_EQ(caller->read(expected.size()), expected);
  const RunResult r = process->wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, screen("Hello JOHN SMITH \r\n\x1b[1mart\xff\r\n\r\nend\r\n"));
  EXPECT_EQ(caller->read(1, 100), "") << "nothing after the last line";
  caller->expectAsBefore();
}

TEST_P(LinkKindTest, AKeyEndsThePause) {
  auto process = startInPause();
  EXPECT_EQ(caller->read(1, 300), "") << "the door waits for the key";
  caller->write("k");
  EXPECT_EQ(caller->read(7), "\n\rtwo\n\r");
  const RunResult r = process->wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, screen("one \r\ntwo\r\n"));
  caller->expectAsBefore();
}

// In the pause the door is in its sandbox (not where this build's tests
// run it without: under qemu-user, in the sanitizer build), and
// DOORMAN_SANDBOX=off keeps it out; either way the caller and the screen
// get the same bytes.
TEST_P(LinkKindTest, ThePauseRunsInTheSandboxUnlessItIsTurnedOff) {
  struct Run {
    std::vector<std::string> env;
    const char* noNewPrivs;
    const char* seccomp;  // 2: a filter
  };
#ifdef DOORMAN_SANDBOX_OFF
  const Run sandboxed{{}, "0", "0"};
#else
  const Run sandboxed{{}, "1", "2"};
#endif
  std::string sent[2], shown[2];
  int i = 0;
  for (const Run& run : {sandboxed, Run{{"DOORMAN_SANDBOX=off"}, "0", "0"}}) {
    SCOPED_TRACE(run.env.empty() ? "sandbox on" : run.env[0]);
    if (i > 0) caller = GetParam().make();
    auto process = startInPause(run.env);
    EXPECT_EQ(processStatus(process->pid(), "NoNewPrivs"), run.noNewPrivs);
    EXPECT_EQ(processStatus(process->pid(), "Seccomp"), run.seccomp);
    caller->write("k");
    sent[i] = caller->read(7);
    const RunResult r = process->wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    shown[i] = r.out;
    caller->expectAsBefore();
    ++i;
  }
  EXPECT_EQ(sent[0], "\n\rtwo\n\r");
  EXPECT_EQ(sent[1], sent[0]);
  EXPECT_EQ(shown[1], shown[0]);
}

// The most a TCP socket's send buffer may grow to on this machine.
std::size_t largestTcpSendBuffer() {
  std::ifstream in("/proc/sys/net/ipv4/tcp_wmem");
  std::size_t least = 0, initial = 0, most = 4 << 20;
  in >> least >> initial >> most;
  return most;
}

TEST_P(LinkKindTest, AHangUpEndsTheRun) {
  // More than every buffer between the door and the caller can hold, so
  // that the door is still sending when the caller hangs up: a
  // pseudo-terminal holds a few KiB, a socket up to its send buffer.
  const bool terminal = dynamic_cast<PtyCaller*>(caller.get()) != nullptr;
  const std::size_t size =
      terminal ? std::size_t{256} << 10 : largestTcpSendBuffer() + (2 << 20);
  std::string file;
  for (int i = 0; file.size() < size; ++i) {
    file += "line " + std::to_string(i) + "\r\n";
  }
  standardDoor(door, file + "@MORE@\r\n");
  // A fast line keeps the drain wait after the hang-up short: on a terminal
  // the top of the standard rates (about 0.7 s), which every system sets;
  // a socket takes any rate.
  door.drop(
      dropFile("25", "Y", "1", terminal ? kFastSpeed : "100000000", "0"));
  auto process = start();
  EXPECT_EQ(caller->read(1000).size(), 1000u);
  caller->hangUp();
  const RunResult r = process->wait(20000);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.out.size(), file.size()) << "the rest is neither shown nor sent";
  caller->expectAsBefore();
}

TEST_P(LinkKindTest, AHangUpInThePauseEndsIt) {
  auto process = startInPause();
  const double started = ::time(nullptr);
  caller->hangUp();
  const RunResult r = process->wait(20000);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(::time(nullptr) - started, 10) << "not the pause's 30 seconds";
  EXPECT_EQ(r.out, screen("one \r\n"));
  caller->expectAsBefore();
}

TEST_P(LinkKindTest, AHangUpRightAfterThePromptCostsNoDrainWait) {
  // At 300 bit/s the file's 2,000-byte trailer behind its Ctrl-Z makes a
  // drain estimate of 68 seconds; the pause clears it at once.
  door.drop(dropFile("25", "Y", "1", "300", "0"));
  door.users(userFile(25, "JOHN SMITH", "JS"));
  door.display("25.ans", "one@MORE@\r\ntwo\r\n\x1A" + std::string(2000, 't'));
  auto process = start();
  const std::string first = "one \n\rPress any key to continue!";
  EXPECT_EQ(caller->read(first.size()), first);
  ::usleep(200 * 1000);
  const auto hungUp = std::chrono::steady_clock::now();
  caller->hangUp();
  const RunResult r = process->wait(20000);
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - hungUp;
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(took.count(), 1.0) << "the door ends within a second";
  caller->expectAsBefore();
}

TEST_P(LinkKindTest, SigtermEndsThePause) {
  auto process = startInPause();
  process->signal(SIGTERM);
  const RunResult r = process->wait(10000);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(caller->read(1, 200), "") << "nothing more is sent";
  caller->expectAsBefore();
}

TEST_P(LinkKindTest, SigtermEndsASendTheCallerDoesNotRead) {
  std::string file;
  for (int i = 0; i < 100000; ++i) file += "line " + std::to_string(i) + "\r\n";
  standardDoor(door, file);
  auto process = start();
  EXPECT_EQ(caller->read(10).size(), 10u);  // then the caller reads no more
  ::usleep(300 * 1000);
  process->signal(SIGTERM);
  const RunResult r = process->wait(10000);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  caller->expectAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinkKindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) {
                               name += c;
                             }
                           }
                           return name;
                         });

// Values that cannot be used are a line with no carrier: the first line
// shows, its send fails, and the run ends quietly.
TEST(UnusableLine, EndsLikeAMissingDevice) {
  // A port that was free a moment ago refuses the connection.
  int port = 0;
  const int probe = bindLoopback(false, port);
  ASSERT_GE(probe, 0);
  const std::string refused = "tcp:127.0.0.1:" + std::to_string(port);
  ::close(probe);
  // A file that is no socket, and a socket nobody listens on.
  TempDir dir;
  const std::string file = dir.write("file", "");
  const int unheard = bindUnix(dir.path() + "/unheard.sock");
  ASSERT_GE(unheard, 0);
  for (const std::string& value :
       {"fd:abc"s, "fd:2"s, "fd:9"s, "tcp:"s, "tcp:127.0.0.1"s,
        "stdio,bogus"s, refused, "unix:"s, "unix:/" + std::string(107, 'p'),
        "unix:" + dir.path() + "/none.sock", "unix:" + file,
        "unix:" + dir.path() + "/unheard.sock", "unix:" + dir.path()}) {
    SCOPED_TRACE(value);
    DoorFixture door;
    standardDoor(door, "one\r\ntwo\r\n");
    RunResult r = door.run("", {"DOORMAN_COM1=" + value});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "one\r\n");
  }
  ::close(unheard);
}

// A connection that is neither taken nor refused (a listener whose queue
// is full) does not hold the door: SIGTERM ends the wait for it.
void expectSigtermEndsTheConnectWait(const std::string& value) {
  DoorFixture door;
  standardDoor(door, "one\r\n");
  RunOptions options = doorOptions(door);
  options.env.push_back("DOORMAN_COM1=" + value);
  DoorProcess process(options);
  ::usleep(500 * 1000);
  const auto started = std::chrono::steady_clock::now();
  process.signal(SIGTERM);
  const RunResult r = process.wait(10000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
      << "not the connect's time-out";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "") << "stopped before the display";
}

TEST(TcpLine, SigtermEndsTheConnectWait) {
  int port = 0;
  const int listener = bindLoopback(false, port);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  // Fill the queue, so that the door's connection waits unanswered.
  std::vector<int> waiting;
  for (int i = 0; i < 4; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    waiting.push_back(s);
  }
  ::usleep(100 * 1000);
  expectSigtermEndsTheConnectWait("tcp:127.0.0.1:" + std::to_string(port));
  for (const int s : waiting) ::close(s);
  ::close(listener);
}

// A Unix listener whose queue is full: a connect to it fails at once
// (EAGAIN) until a place comes free.
class FullUnixListener {
 public:
  FullUnixListener() : path_(dir_.path() + "/full.sock") {
    listener_ = bindUnix(path_);
    EXPECT_GE(listener_, 0);
    EXPECT_EQ(::listen(listener_, 0), 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    path_.copy(a.sun_path, path_.size());
    for (int i = 0; i < 64; ++i) {
      const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        EXPECT_EQ(errno, EAGAIN);
        ::close(s);
        break;
      }
      waiting_.push_back(s);
    }
    EXPECT_FALSE(waiting_.empty());
    EXPECT_LT(waiting_.size(), 64u) << "the queue never filled";
  }
  ~FullUnixListener() {
    for (const int s : waiting_) ::close(s);
    ::close(listener_);
  }
  std::string value() const { return "unix:" + path_; }
  // Takes the connections queued before the door's.
  void acceptWaiting() {
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
      const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      EXPECT_GE(s, 0);
      ::close(s);
    }
  }
  // The next connection (the door's), or -1 after `timeoutMs`.
  int acceptNext(int timeoutMs) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return -1;
    return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  TempDir dir_;
  std::string path_;
  int listener_ = -1;
  std::vector<int> waiting_;
};

// The door tries the full queue for the connect time and then has no
// carrier: the display begins (its first line shows) and the run ends
// quietly.
TEST(UnixLine, AFullQueueIsGivenUpAfterTheConnectTime) {
  FullUnixListener full;
  DoorFixture door;
  standardDoor(door, "one\r\ntwo\r\n");
  RunOptions options = doorOptions(door);
  options.env.push_back("DOORMAN_COM1=" + full.value());
  const auto started = std::chrono::steady_clock::now();
  DoorProcess process(options);
  while (process.output().empty() && !process.ended()) ::usleep(10 * 1000);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(5)) << "not before the connect time";
  EXPECT_LT(took, std::chrono::seconds(6)) << "within a second of it";
  const RunResult r = process.wait(20000);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one\r\n");
}

// A place that comes free within the connect time is taken.
TEST(UnixLine, AFullQueueIsTriedAgainUntilThereIsRoom) {
  ::signal(SIGPIPE, SIG_IGN);
  FullUnixListener full;
  DoorFixture door;
  standardDoor(door, "one\r\n");
  RunOptions options = doorOptions(door);
  options.env.push_back("DOORMAN_COM1=" + full.value());
  DoorProcess process(options);
  ::usleep(1000 * 1000);
  full.acceptWaiting();
  const int caller = full.acceptNext(3000);
  ASSERT_GE(caller, 0) << "the door did not try again";
  EXPECT_EQ(readSome(caller, 5, 3000), "one\n\r");
  const RunResult r = process.wait(10000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one\r\n");
  ::close(caller);
}

// A stop ends the wait for room at once.
TEST(UnixLine, SigtermEndsTheWaitOnAFullQueue) {
  FullUnixListener full;
  expectSigtermEndsTheConnectWait(full.value());
}

// A host that starts the door with standard input at its end (/dev/null):
// the caller's key still ends the pause, and the run goes on to the end.
TEST(DescriptorLine, StandardInputAtItsEndDoesNotEndThePause) {
  ::signal(SIGPIPE, SIG_IGN);
  DoorFixture door;
  standardDoor(door, "one@MORE@\r\ntwo\r\n");
  SocketCaller caller(false);
  RunOptions options = doorOptions(door);
  options.inputOpen = false;  // standard input ends at once
  caller.give(options);
  DoorProcess process(options);
  const std::string first = "one \n\rPress any key to continue!";
  EXPECT_EQ(caller.read(first.size(), 3000), first);
  EXPECT_EQ(caller.read(1, 300), "") << "the door waits for the caller";
  caller.write("k");
  EXPECT_EQ(caller.read(7, 3000), "\n\rtwo\n\r");
  const RunResult r = process.wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one \r\ntwo\r\n");
}

// The PC's high bytes reach a UTF-8 caller as the local screen's glyphs.
TEST(Utf8Line, HighBytesArriveAsTheirGlyphs) {
  ::signal(SIGPIPE, SIG_IGN);
  DoorFixture door;
  standardDoor(door, "\xc9\xcd\xbb @X1F\r\n\xb0\xdb\xff\r\n");
  SocketCaller caller(false, ",utf8,telnet");
  RunOptions options = doorOptions(door);
  caller.give(options);
  DoorProcess process(options);
  const std::string expected =
      "\u2554\u2550\u2557 \x1b[0;41;37m \n\r\u2591\u2588\u00a0\n\r";
  EXPECT_EQ(caller.read(expected.size(), 3000), expected);
  EXPECT_EQ(process.wait().status, 0);
}

}  // namespace
}  // namespace doorman::test
