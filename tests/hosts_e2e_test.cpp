// The door under each bulletin-board host that sysops run on Linux, in
// each of the host's modes, started as that host starts it: the README's
// entry (Synchronet's and WWIV's commands are read out of the README
// itself) and the wrapper shipped in examples/hosts/, the host's
// arguments, environment, working directory, descriptors (the extra ones
// it leaves open included), terminal settings and session, and its drop
// files with their names, case, line ends and place. A stand-in for the
// host relays between the door and a telnet caller as that host does
// (0xFF doubled or not, LF made CR LF, telnet taken off the keys, ...).
// What the caller reads must be what the door sends on a plain line,
// after the caller's own telnet decoding and the host's own changes.
//
// The host's hang-up in the pause must end the door at once (within the
// 5 seconds a host gives before it kills), with status 0 and the terminal
// put back.
//
// A new mode of a host is one more row of the table in hostModes().
#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <tuple>

#include "support/descriptor_io.h"
#include "support/door_process.h"
#include "support/drop_files.h"
#include "support/loopback.h"
#include "support/pty_pair.h"
#include "support/readme_entries.h"
#include "support/temp_dir.h"

namespace doorman::test {
namespace {

namespace fs = std::filesystem;

// A screen with a 0xFF followed by a byte that a telnet decoder would take
// for a command, and a pause.
const std::string kScreen =
    "Hi @FIRST@@LAST@, x\xffy here@MORE@\r\nbye\r\n";
const std::string kPrompt = "Press any key to continue!";
// The caller's key, after a negotiation its telnet client sends (IAC DO
// ECHO): a host or a door that handles telnet drops it.
const std::string kTelnetKey = "\xff\xfd\x01k";

constexpr unsigned char kIac = 0xFF;

// The data of a telnet stream: IAC IAC is 0xFF, every command (with its
// option, or a whole subnegotiation) is dropped.
std::string telnetData(const std::string& wire) {
  std::string data;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    const auto c = static_cast<unsigned char>(wire[i]);
    if (c != kIac) {
      data += wire[i];
      continue;
    }
    if (++i >= wire.size()) break;
    const auto command = static_cast<unsigned char>(wire[i]);
    if (command == kIac) {
      data += wire[i];
    } else if (command >= 251 && command <= 254) {
      ++i;  // WILL, WONT, DO, DONT and their option
    } else if (command == 250) {
      while (i + 1 < wire.size() &&
             !(static_cast<unsigned char>(wire[i]) == kIac &&
               static_cast<unsigned char>(wire[i + 1]) == 240)) {
        ++i;
      }
      ++i;
    }
  }
  return data;
}

// What a host does to the bytes it relays.
struct Relay {
  bool doubleFf = false;    // to the caller: each 0xFF sent twice
  bool lfToCrLf = false;    // to the caller: each LF as CR LF
  bool telnetKeys = false;  // to the door: telnet taken off the keys
  bool dropLf = false;      // to the door: LF dropped
  bool dropNul = false;     // to the door: NUL dropped
};

std::string toCaller(const Relay& r, const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n' && r.lfToCrLf) out += '\r';
    out += c;
    if (static_cast<unsigned char>(c) == kIac && r.doubleFf) out += c;
  }
  return out;
}

std::string toDoor(const Relay& r, const std::string& bytes) {
  std::string out;
  for (char c : r.telnetKeys ? telnetData(bytes) : bytes) {
    if ((c == '\n' && r.dropLf) || (c == '\0' && r.dropNul)) continue;
    out += c;
  }
  return out;
}

// How the caller's line reaches the door.
enum class Side {
  kPty,             // a pseudo-terminal the host relays
  kTcpListener,     // the host listens on 127.0.0.1 {port}; the door connects
  kUnixListener,    // the host listens on the Unix socket {unix}
  kRelayedSocket,   // a loopback TCP socket the host relays, as {socket}
  kCallerSocket,    // the caller's own socket, as {socket}, untouched
};

// Descriptors 0, 1 and 2 of the door.
enum class Standard {
  kPtyAll,     // 0, 1, 2: the pseudo-terminal
  kPtyLog,     // 0, 1: the pseudo-terminal; 2: the host's log
  kPtyPipe,    // 0, 1: the pseudo-terminal; 2: a pipe the host relays too
  kNullLog,    // 0: /dev/null; 1, 2: the host's log
  kNullAll,    // 0, 1, 2: /dev/null
};

// A descriptor every door of the host inherits besides the standard ones.
enum class Extra { kCallerSocket, kListener, kLockFile };

// How the host hangs up on the door while the caller is still there.
enum class HangUp {
  kNone,           // not at all, or with SIGKILL: nothing to see
  kSighup,         // SIGHUP to the door
  kCloseTerminal,  // the pseudo-terminal's other side closes
  kCloseLine,      // the door's socket reaches its end
};

// How the host turns its command into the door's process.
enum class Start {
  kArgs,    // execvp of the fields split at '|' (a program and its args)
  kBlanks,  // execvp of the line cut at every blank, with no quoting
  kShell,   // system(): /bin/sh -c
  kBash,    // /bin/bash -c
};

struct HostMode {
  const char* name = "";
  Start start = Start::kArgs;
  // The command with the host's codes filled in: {bin} (a directory with
  // the door as "doorman"), {hosts} (the wrappers, examples/hosts), {root}
  // (the board), {display}, {port}, {unix}, {socket}.
  std::string command = {};
  std::vector<std::string> env = {};  // with the same codes
  std::string cwd = {};  // the working directory, relative to {root}
  Side side = Side::kPty;
  Standard standard = Standard::kNullAll;
  bool rawPty = false;  // else cooked, as a new pseudo-terminal is
  tcflag_t moreInput = 0;   // cooked input flags the host adds (ISTRIP)
  tcflag_t moreOutput = 0;  // cooked output flags the host adds (TAB3)
  bool sessionLeader = false;
  std::vector<std::pair<int, Extra>> extras = {};
  int socket = -1;  // the descriptor {socket} stands for
  // The drop file, relative to {root}, and the other files the host
  // writes beside it.
  std::string dropPath = {};
  Door32Lines lines = {};
  std::string lineEnd = "\r\n";
  std::vector<std::string> besides = {};
  Relay relay = {};
  std::string key = kTelnetKey;
  HangUp hangUp = HangUp::kNone;
};

std::vector<std::string> splitAt(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c != at) {
      part += c;
    } else if (at == '|' || !part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  if (at == '|' || !part.empty()) parts.push_back(part);
  return parts;
}

// The README's Synchronet command for the program CODE (its xtrn.ini
// entry, the one that install-xtrn.ini says too), with Synchronet's codes
// as this test's: %n is the node directory (with a trailing "/"), %H the
// socket, and the display directory stands where the README has its
// example.
std::string synchronetCommand(const std::string& code) {
  const std::string cmd =
      readmeIniValue(readFileBytes(DOORMAN_README), "### Synchronet",
                     "prog:MAIN:" + code, "cmd");
  EXPECT_FALSE(cmd.empty()) << "no README entry " << code;
  return filledIn(cmd, {{"%n", "{root}/node1/"}, {"%H", "{socket}"},
                      {"/srv/bbs/display", "{display}"}});
}

// The README's WWIV command line for an Exec Mode (its table row), with
// WWIV's codes as this test's: %I is the node's temporary directory, %H
// the socket and %Z `port` (a TCP port or a Unix socket's path).
std::string wwivCommand(const std::string& mode, const std::string& port) {
  const std::string row = "| " + mode + " | `";
  for (const std::string& line :
       splitAt(markdownSection(readFileBytes(DOORMAN_README), "### WWIV 5"),
               '\n')) {
    if (!line.starts_with(row)) continue;
    const std::string command =
        line.substr(row.size(), line.find('`', row.size()) - row.size());
    return filledIn(command, {{"/usr/bin/doorman", "{bin}/doorman"},
                            {"%I", "{root}/e/1/temp/"},
                            {"%H", "{socket}"},
                            {"%Z", port},
                            {"/srv/bbs/display", "{display}"}});
  }
  ADD_FAILURE() << "no README row " << mode;
  return "";
}

const std::vector<std::string> kMagickaFiles = {"door.sys", "dorinfo1.def"};
const std::vector<std::string> kEnvyFiles = {"door.sys", "dorinfo1.def",
                                             "chain.txt"};
const std::vector<std::string> kWwivFiles = {
    "door.sys", "dorinfo1.def", "chain.txt", "callinfo.bbs", "pcboard.sys"};
const std::vector<std::pair<int, Extra>> kWwivExtras = {
    {3, Extra::kListener}, {4, Extra::kCallerSocket}, {6, Extra::kLockFile}};
// Each host's own environment and DOOR32.SYS lines, as it writes them.
const std::vector<std::string> kMagickaEnv = {
    "PATH={bin}:/usr/bin:/bin", "MAGICKA_DIR={root}", "DISPLAYDIR={display}"};
const Door32Lines kMagickaLines = {.commType = "2", .handle = "5",
                                   .baud = "38400", .hostId = "Magicka 0.9",
                                   .node = "1"};
const std::vector<std::string> kSbbsEnv = {
    "PATH={bin}:/usr/bin:/bin", "SBBSNODE={root}/node1/",
    "SBBSCTRL={root}/ctrl/",    "SBBSDATA={root}/data/",
    "SBBSEXEC={root}/exec/",    "SBBSNNUM=1",
    "TERM=pc3"};
const Door32Lines kSbbsStdioLines = {.commType = "0", .handle = "-1",
                                     .baud = "38400"};
const Door32Lines kWwivLines = {.commType = "0", .handle = "4",
                                .baud = "38400", .minutes = "3600"};
const Door32Lines kEnigmaLines = {.commType = "2", .handle = "-1",
                                  .baud = "115200"};

const std::vector<HostMode>& hostModes() {
  static const std::vector<HostMode> table = {
      {.name = "ENiGMA io: stdio",
       .start = Start::kArgs,
       .command = "{bin}/doorman|{root}/drop/node1|{display}",
       .env = {"DOORMAN_COM1=stdio", "DOORMAN_DROPFILE=DOOR32.SYS",
               "TERM=xterm"},
       .side = Side::kPty,
       .standard = Standard::kPtyAll,
       .sessionLeader = true,
       .dropPath = "drop/node1/door32.sys",
       .lines = kEnigmaLines,
       .lineEnd = "\r\n",
       .relay = {.doubleFf = true, .lfToCrLf = true, .telnetKeys = true},
       .hangUp = HangUp::kSighup},
      {.name = "ENiGMA io: socket",
       .start = Start::kArgs,
       .command =
           "{hosts}/door32.sh|tcp:127.0.0.1:{port}|{root}/drop/node1|{display}",
       .env = {"PATH={bin}:/usr/bin:/bin"},
       .side = Side::kTcpListener,
       .standard = Standard::kNullAll,
       .dropPath = "drop/node1/door32.sys",
       .lines = kEnigmaLines,
       .lineEnd = "\r\n",
       .relay = {.doubleFf = true, .telnetKeys = true},
       .hangUp = HangUp::kSighup},
      {.name = "MagickaBBS stdio = true",
       .start = Start::kArgs,
       .command = "{hosts}/magicka.sh|1|5",
       .env = kMagickaEnv,
       .side = Side::kPty,
       .standard = Standard::kPtyLog,
       .sessionLeader = true,
       .extras = {{5, Extra::kCallerSocket}},
       .dropPath = "node1/door32.sys",
       .lines = kMagickaLines,
       .lineEnd = "\r\n",
       .besides = kMagickaFiles,
       .relay = {.doubleFf = true, .telnetKeys = true, .dropLf = true,
                 .dropNul = true}},
      {.name = "MagickaBBS stdio = false",
       .start = Start::kShell,
       .command = "{hosts}/magicka.sh 1 5",
       .env = kMagickaEnv,
       .side = Side::kCallerSocket,
       .standard = Standard::kNullLog,
       .socket = 5,
       .dropPath = "node1/door32.sys",
       .lines = kMagickaLines,
       .lineEnd = "\r\n",
       .besides = kMagickaFiles},
      {.name = "Synchronet Intercept I/O",
       .start = Start::kBlanks,
       .command = synchronetCommand("DOORMAN"),
       .env = kSbbsEnv,
       .cwd = "xtrn/doorman",
       .side = Side::kPty,
       .standard = Standard::kPtyPipe,
       .moreInput = ISTRIP,
       .moreOutput = TAB3,
       .sessionLeader = true,
       .dropPath = "node1/DOOR32.SYS",
       .lines = kSbbsStdioLines,
       .lineEnd = "\n",
       .relay = {.telnetKeys = true},
       .hangUp = HangUp::kSighup},
      {.name = "Synchronet Intercept I/O, binary",
       .start = Start::kBlanks,
       .command = synchronetCommand("DOORMANB"),
       .env = kSbbsEnv,
       .cwd = "xtrn/doorman",
       .side = Side::kPty,
       .standard = Standard::kPtyPipe,
       .rawPty = true,
       .sessionLeader = true,
       .dropPath = "node1/DOOR32.SYS",
       .lines = kSbbsStdioLines,
       .lineEnd = "\n",
       .relay = {.doubleFf = true, .telnetKeys = true},
       .hangUp = HangUp::kSighup},
      {.name = "Synchronet socket",
       .start = Start::kBlanks,
       .command = synchronetCommand("DOORMANS"),
       .env = kSbbsEnv,
       .cwd = "xtrn/doorman",
       .side = Side::kRelayedSocket,
       .standard = Standard::kNullAll,
       .socket = 7,
       .dropPath = "node1/DOOR32.SYS",
       .lines = {.commType = "2", .handle = "7", .baud = "38400"},
       .lineEnd = "\n",
       .relay = {.doubleFf = true, .telnetKeys = true},
       .hangUp = HangUp::kCloseLine},
      {.name = "WWIV 5 STDIO",
       .start = Start::kBash,
       .command = wwivCommand("STDIO", ""),
       .side = Side::kPty,
       .standard = Standard::kPtyAll,
       .sessionLeader = true,
       .extras = kWwivExtras,
       .dropPath = "e/1/temp/door32.sys",
       .lines = kWwivLines,
       .lineEnd = "\n",
       .besides = kWwivFiles,
       .relay = {.lfToCrLf = true, .telnetKeys = true},
       .hangUp = HangUp::kSighup},
      {.name = "WWIV 5 none",
       .start = Start::kBash,
       .command = wwivCommand("none", ""),
       .side = Side::kCallerSocket,
       .standard = Standard::kNullLog,
       .extras = {{3, Extra::kListener}, {6, Extra::kLockFile}},
       .socket = 4,
       .dropPath = "e/1/temp/door32.sys",
       .lines = kWwivLines,
       .lineEnd = "\n",
       .besides = kWwivFiles,
       .hangUp = HangUp::kCloseLine},
      {.name = "WWIV 5 SOCK_PORT",
       .start = Start::kBash,
       .command = wwivCommand("SOCK_PORT", "{port}"),
       .side = Side::kTcpListener,
       .standard = Standard::kNullLog,
       .extras = kWwivExtras,
       .dropPath = "e/1/temp/door32.sys",
       .lines = kWwivLines,
       .lineEnd = "\n",
       .besides = kWwivFiles,
       .relay = {.doubleFf = true, .telnetKeys = true, .dropNul = true}},
      {.name = "WWIV 5 SOCK_UNIX",
       .start = Start::kBash,
       .command = wwivCommand("SOCK_UNIX", "{unix}"),
       .side = Side::kUnixListener,
       .standard = Standard::kNullLog,
       .extras = kWwivExtras,
       .dropPath = "e/1/temp/door32.sys",
       .lines = kWwivLines,
       .lineEnd = "\n",
       .besides = kWwivFiles,
       .relay = {.doubleFf = true, .telnetKeys = true, .dropNul = true}},
      {.name = "Envy",
       .start = Start::kArgs,
       .command = "{hosts}/envy.sh|1",
       .env = {"PATH={bin}:/usr/bin:/bin", "DISPLAYDIR={display}"},
       .cwd = "board",
       .side = Side::kPty,
       .standard = Standard::kPtyLog,
       .rawPty = true,
       .sessionLeader = true,
       .extras = {{4, Extra::kCallerSocket}},
       .dropPath = "board/tmp/1/door32.sys",
       .lines = {.commType = "0", .handle = "4", .baud = "38400"},
       .lineEnd = "\r\n",
       .besides = kEnvyFiles,
       .relay = {.doubleFf = true},
       .key = "k",
       .hangUp = HangUp::kCloseTerminal},
  };
  return table;
}

// A descriptor the test holds, closed with it.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The host's side of the relay: between the caller's socket and the
// door's line (a pseudo-terminal's master, a connection the door made or
// a socket), and from a pipe on the door's descriptor 2, with the host's
// changes. A listener is accepted from first.
class HostRelay {
 public:
  HostRelay(int caller, int door, int listener, int doorErr, Relay relay)
      : caller_(caller), door_(door), listener_(listener), err_(doorErr),
        relay_(relay), thread_([this] { run(); }) {}
  ~HostRelay() { finish(); }
  // Lets the relay end once the door's side has had nothing to say for a
  // moment (or is gone).
  void finish() {
    finishing_ = true;
    if (thread_.joinable()) thread_.join();
    if (accepted_ >= 0) ::close(accepted_);
    accepted_ = -1;
  }

 private:
  void run() {
    while (door_ < 0 && !finishing_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        accepted_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        door_ = accepted_;
      }
    }
    bool doorOpen = door_ >= 0;
    bool errOpen = err_ >= 0;
    while (doorOpen || errOpen) {
      pollfd p[3] = {{caller_, POLLIN, 0},
                     {doorOpen ? door_ : -1, POLLIN, 0},
                     {errOpen ? err_ : -1, POLLIN, 0}};
      const int ready = ::poll(p, 3, 50);
      if (ready == 0 && finishing_) break;
      char buffer[65536];
      if (p[0].revents & POLLIN) {
        const ssize_t n = ::read(caller_, buffer, sizeof buffer);
        if (n > 0 && doorOpen) {
          writeSome(door_, toDoor(relay_, std::string(buffer, n)));
        }
      }
      for (int i : {1, 2}) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          (i == 1 ? doorOpen : errOpen) = false;
          continue;
        }
        writeSome(caller_, toCaller(relay_, std::string(buffer, n)));
      }
    }
  }
  static void writeSome(int fd, const std::string& bytes) {
    try {
      writeAll(fd, bytes);
    } catch (const std::exception&) {
    }
  }

  int caller_, door_, listener_, err_;
  int accepted_ = -1;
  Relay relay_;
  std::atomic<bool> finishing_{false};
  std::thread thread_;
};

int listenOnUnix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  path.copy(a.sun_path, sizeof a.sun_path - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A loopback TCP connection: {the host's end, the door's end}.
std::pair<int, int> loopbackPair() {
  int port = 0;
  Fd listener(bindLoopback(false, port));
  ::listen(listener.fd, 1);
  const int door = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(door, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return {::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC), door};
}

// The board as the host leaves it before the run: the screen, the drop
// file with the others beside it, the door on {bin}, and the sysop's copy
// of the wrapper where the host's command expects it.
void layOutBoard(const TempDir& root, const HostMode& mode) {
  root.write("display/25.ans", kScreen);
  root.write(mode.dropPath, mode.lines.file(mode.lineEnd));
  const std::string dropDir = fs::path(mode.dropPath).parent_path().string();
  for (const std::string& name : mode.besides) {
    // Another kind of drop file, naming another caller and port.
    root.write(dropDir + "/" + name, "COM1:\r\n2400\r\n8\r\n1\r\nOTHER\r\n");
  }
  root.mkdir("bin");
  fs::create_symlink(doormanBinary(), root.path() + "/bin/doorman");
  if (!mode.cwd.empty()) root.mkdir(mode.cwd);
  if (mode.start == Start::kBlanks) {
    fs::copy_file(std::string(DOORMAN_EXAMPLES_DIR) + "/hosts/door32.sh",
                  root.path() + "/" + mode.cwd + "/door32.sh");
  }
}

// The program and arguments the host's command becomes.
RunOptions startedAs(
    const HostMode& mode,
    const std::vector<std::pair<std::string, std::string>>& codes) {
  const std::string command = filledIn(mode.command, codes);
  std::vector<std::string> argv;
  switch (mode.start) {
    case Start::kArgs: argv = splitAt(command, '|'); break;
    case Start::kBlanks: argv = splitAt(command, ' '); break;
    case Start::kShell: argv = {"/bin/sh", "-c", command}; break;
    case Start::kBash: argv = {"/bin/bash", "-c", command}; break;
  }
  RunOptions options;
  options.program = argv[0];
  options.args.assign(argv.begin() + 1, argv.end());
  return options;
}

struct Seen {
  std::string wire;  // the bytes the caller received (up to the hang-up)
  RunResult result;
  bool settingsRestored = true;
};

// The door as `mode`'s host starts it, for a caller who waits for the
// prompt, answers it and reads on until the door has ended.
Seen runUnderHost(const HostMode& mode, bool hangUp = false) {
  TempDir root;
  layOutBoard(root, mode);
  const std::string hosts = std::string(DOORMAN_EXAMPLES_DIR) + "/hosts";

  int callerSv[2];
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, callerSv);
  Fd caller(callerSv[0]), hostEnd(callerSv[1]);

  int port = 0;
  Fd listener;
  if (mode.side == Side::kTcpListener) {
    listener.fd = bindLoopback(false, port);
    ::listen(listener.fd, 1);
  } else if (mode.side == Side::kUnixListener) {
    listener.fd = listenOnUnix(root.path() + "/door.sock");
  }
  const std::vector<std::pair<std::string, std::string>> codes = {
      {"{bin}", root.path() + "/bin"},
      {"{hosts}", hosts},
      {"{root}", root.path()},
      {"{display}", root.path() + "/display"},
      {"{port}", std::to_string(port)},
      {"{unix}", root.path() + "/door.sock"},
      {"{socket}", std::to_string(mode.socket)}};

  RunOptions options = startedAs(mode, codes);
  for (const std::string& e : mode.env) {
    options.env.push_back(filledIn(e, codes));
  }
  if (!mode.cwd.empty()) options.cwd = root.path() + "/" + mode.cwd;
  options.inputOpen = true;
  options.lineSetByWrapper = true;
  options.sessionLeader = mode.sessionLeader;

  std::optional<PtyPair> pty;
  termios before{};
  Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  Fd log(::open((root.path() + "/host.log").c_str(),
                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  Fd errRead, errWrite;
  int doorLine = -1;  // the descriptor the relay reads the door on
  if (mode.side == Side::kPty) {
    pty.emplace();
    termios t = pty->settings();
    if (mode.rawPty) {
      ::cfmakeraw(&t);
    } else {
      t.c_iflag |= mode.moreInput;
      t.c_oflag |= mode.moreOutput;
    }
    pty->setSettings(t);
    const winsize size{24, 80, 0, 0};
    ::ioctl(pty->master(), TIOCSWINSZ, &size);
    before = pty->settings();
    const int slave = pty->openSlave();
    options.inherit = {{0, slave}, {1, slave}};
    doorLine = pty->master();
  } else {
    options.inherit = {{0, devNull.fd}};
  }
  switch (mode.standard) {
    case Standard::kPtyAll:
      options.inherit.push_back({2, options.inherit[0].second});
      break;
    case Standard::kPtyLog: options.inherit.push_back({2, log.fd}); break;
    case Standard::kPtyPipe: {
      int p[2];
      ::pipe2(p, O_CLOEXEC);
      errRead.fd = p[0];
      errWrite.fd = p[1];
      options.inherit.push_back({2, errWrite.fd});
      break;
    }
    case Standard::kNullLog:
      options.inherit.push_back({1, log.fd});
      options.inherit.push_back({2, log.fd});
      break;
    case Standard::kNullAll:
      options.inherit.push_back({1, devNull.fd});
      options.inherit.push_back({2, devNull.fd});
      break;
  }
  int listening = 0;
  Fd extraListener(bindLoopback(false, listening));
  ::listen(extraListener.fd, 4);
  Fd lock(::open((root.path() + "/node.lock").c_str(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  for (const auto& [number, extra] : mode.extras) {
    options.inherit.push_back(
        {number, extra == Extra::kCallerSocket ? hostEnd.fd
                 : extra == Extra::kListener   ? extraListener.fd
                                               : lock.fd});
  }
  Fd relayedHost, relayedDoor;
  if (mode.side == Side::kRelayedSocket) {
    std::tie(relayedHost.fd, relayedDoor.fd) = loopbackPair();
    options.inherit.push_back({mode.socket, relayedDoor.fd});
    doorLine = relayedHost.fd;
  } else if (mode.side == Side::kCallerSocket) {
    options.inherit.push_back({mode.socket, hostEnd.fd});
  }

  Seen seen;
  std::optional<HostRelay> relay;
  if (mode.side != Side::kCallerSocket) {
    relay.emplace(hostEnd.fd, doorLine, listener.fd, errRead.fd, mode.relay);
  }
  DoorProcess process(options);
  ::close(relayedDoor.fd);
  relayedDoor.fd = -1;
  ::close(errWrite.fd);
  errWrite.fd = -1;
  for (int waited = 0; waited < 15000 &&
                       telnetData(seen.wire).find(kPrompt) == std::string::npos;
       waited += 100) {
    seen.wire += readSome(caller.fd, 1 << 16, 100);
  }
  if (!hangUp) {
    writeAll(caller.fd, mode.key);
    seen.result = process.wait(20000);
    if (relay) relay->finish();
    seen.wire += readSome(caller.fd, 1 << 16, 300);
  } else {
    switch (mode.hangUp) {
      case HangUp::kNone: break;
      case HangUp::kSighup: process.signal(SIGHUP); break;
      case HangUp::kCloseTerminal:
        relay->finish();
        pty->hangUp();
        pty.reset();
        break;
      case HangUp::kCloseLine: {
        // A connection the door made closes with the relay; a socket the
        // door was given, when the host closes its end.
        if (relay) relay->finish();
        Fd* end = mode.side == Side::kCallerSocket    ? &caller
                  : mode.side == Side::kRelayedSocket ? &relayedHost
                                                      : nullptr;
        if (end) {
          ::close(end->fd);
          end->fd = -1;
        }
        break;
      }
    }
    seen.result = process.wait(5000);
  }
  if (pty) seen.settingsRestored = sameSettings(pty->settings(), before);
  return seen;
}

// What the door sends to a caller on a plain line (fd:3, no telnet) for
// the same screen, with the key answering the pause.
const std::string& plainLineBytes() {
  static const std::string bytes = [] {
    HostMode plain{.name = "plain line",
                   .start = Start::kArgs,
                   .command = "{bin}/doorman|{root}/node|{display}",
                   .env = {"DOORMAN_COM1=fd:3", "DOORMAN_DROPFILE=DOOR32.SYS"},
                   .side = Side::kCallerSocket,
                   .standard = Standard::kNullAll,
                   .socket = 3,
                   .dropPath = "node/door32.sys",
                   .lines = {.commType = "1", .handle = "3"},
                   .lineEnd = "\r\n",
                   .key = "k"};
    return runUnderHost(plain).wire;
  }();
  return bytes;
}

TEST(HostsTest, EachModeOfEachHostGivesTheCallerTheDoorsScreen) {
  const std::string& plain = plainLineBytes();
  ASSERT_NE(plain.find(kPrompt), std::string::npos);
  ASSERT_NE(plain.find("x\xffy here"), std::string::npos);
  ASSERT_NE(plain.find("bye"), std::string::npos);
  for (const HostMode& mode : hostModes()) {
    SCOPED_TRACE(mode.name);
    const Seen seen = runUnderHost(mode);
    EXPECT_EQ(seen.result.status, 0);
    EXPECT_EQ(seen.result.signal, 0);
    // The caller's telnet client takes IAC IAC as one 0xFF; the host may
    // turn the door's LF into CR LF on the way, which the caller's screen
    // shows the same.
    EXPECT_EQ(telnetData(seen.wire),
              toCaller({.lfToCrLf = mode.relay.lfToCrLf}, plain));
    EXPECT_TRUE(seen.settingsRestored) << "the terminal is put back";
  }
}

TEST(HostsTest, EachHostsHangUpInThePauseEndsTheDoorAtOnce) {
  for (const HostMode& mode : hostModes()) {
    if (mode.hangUp == HangUp::kNone) continue;
    SCOPED_TRACE(mode.name);
    const Seen seen = runUnderHost(mode, true);
    EXPECT_NE(telnetData(seen.wire).find(kPrompt), std::string::npos);
    EXPECT_EQ(seen.result.status, 0);
    EXPECT_EQ(seen.result.signal, 0) << "not killed after 5 seconds";
    EXPECT_TRUE(seen.settingsRestored) << "the terminal is put back";
  }
}

}  // namespace
}  // namespace doorman::test
