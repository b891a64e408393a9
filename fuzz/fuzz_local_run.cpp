// One whole run of the door on a fake platform built from arbitrary bytes.
//
// Input: five parts separated by "<|>": the controls, the drop file, the
// user file, the display file and the link's arrivals. The controls are
// the number of keys the local user will press, a flag byte (see kFlag...),
// the number of sent bytes after which the carrier drops (two bytes, low
// first; 0: never) and the time of day the run starts (two bytes, in steps
// of 86400 / 65536 s). The arrivals are three bytes each: the link wait
// (two bytes) after which a byte arrives, and the byte. The drop file's own
// contents make the run local or remote; the display file is stored under
// the name that the drop file makes the door look for first. A flag makes
// the drop file DOOR32.SYS (the user file is then not used), another makes
// the run ask for a drop file the door does not know, a third names port
// 1's line (DOOR32.SYS's comm type 0 is then a remote caller).
//
// Properties: runDoor returns 0 and nothing escapes it; every file is
// closed at the end; the link is opened, watched and closed exactly when
// the drop file names a port and the run gets as far as the display; before
// that nothing is shown or sent; a local run neither rests nor sends; only
// the user file may be created, and with DOOR32.SYS it is never asked
// for; a drop file the door does not know ends the run before any file is
// asked for; what is shown and sent stays within a
// fixed growth of the display file; every wait ends (a run that rests or
// polls the link more than the longest waits allow stops with a report).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/door32_file.h"
#include "door/door_driver.h"
#include "door/drop_file.h"
#include "door/failure.h"
#include "door/pause_prompt.h"
#include "door/user_record.h"
#include "support/fakes.h"
#include "fuzz_input.h"

namespace doorman::fuzz {
namespace {

const std::string kSeparator = "<|>";
const std::string kSystemDir = "C:\\BBS\\";
const std::string kDrop = "C:\\BBS\\ZARNEX.SYS";
const std::string kDoor32 = "C:\\BBS\\DOOR32.SYS";
const std::string kUsersDir = "C:\\BBS\\MWORK\\";
const std::string kUsers = "C:\\BBS\\MWORK\\USERS.DAT";
const std::string kDisplayDir = "D:\\DISP\\";
const Text kCommand = "C:\\BBS D:\\DISP";

constexpr std::uint8_t kFlagNoUserFile = 1;      // its directory stays
constexpr std::uint8_t kFlagNoUserDir = 2;       // with kFlagNoUserFile
constexpr std::uint8_t kFlagNoDisplay = 4;       // nothing to show
constexpr std::uint8_t kFlagDisplayAsBbs = 8;    // found only as ".BBS"
constexpr std::uint8_t kFlagNoCarrier = 16;      // gone from the start
constexpr std::uint8_t kFlagDoor32 = 32;         // the drop file is DOOR32.SYS
constexpr std::uint8_t kFlagUnknownDrop = 64;    // a name the door rejects
constexpr std::uint8_t kFlagPort1Named = 128;    // DOORMAN_COM1 is set

// One display byte grows to at most this many bytes: "@USER@" (6 bytes)
// becomes up to 255, and each line adds a new line or LF CR.
constexpr std::size_t kGrowth = 64;
constexpr std::size_t kPromptOnScreen = sizeof kPausePrompt - 1 + 1;
constexpr std::size_t kPromptOnLink = sizeof kPausePrompt - 1 + 2;
// The longest waits, in clock ticks and with room for the float clock's
// rounding: the drain wait (at most 32767 s) and one remote pause (30 s).
const long kMaxRests = static_cast<long>(32767 / test::FakeClock::kTick * 1.1);
const long kMaxPollsPerPause =
    static_cast<long>(30 / test::FakeClock::kTick * 1.1) + 2;

class BoundedClock : public test::FakeClock {
 public:
  void rest(float target) override {
    FUZZ_CHECK(rests < kMaxRests);
    FakeClock::rest(target);
  }
};

class BoundedLink : public test::FakeLink {
 public:
  BoundedLink(test::FakeClock& clock, long maxPolls)
      : FakeLink(clock), maxPolls_(maxPolls) {}
  long polls = 0;
  bool poll(int waitMs) override {
    FUZZ_CHECK(++polls <= maxPolls_);
    return FakeLink::poll(waitMs);
  }

 private:
  long maxPolls_;
};

struct BoundedPlatform {
  explicit BoundedPlatform(long maxPolls) : link(clock, maxPolls) {}
  test::FakeScreen screen;
  test::FakeKeyboard keyboard;
  BoundedClock clock;
  test::FakeFiles files;
  BoundedLink link;
  DoorIo io{screen, keyboard, clock, files, link};
};

std::optional<DropFileInfo> dropInfo(const std::string& drop, bool door32) {
  test::FakeFiles files;
  files.files[door32 ? kDoor32 : kDrop] = drop;
  try {
    return door32 ? readDoor32File(files, kSystemDir).drop
                  : readDropFile(files, kSystemDir);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

bool userRecordReadable(const test::FakeFiles& files, std::int16_t record) {
  test::FakeFiles copy;
  copy.files = files.files;
  copy.directories = files.directories;
  try {
    readUserRecord(copy, kSystemDir, record);
    return true;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace
}  // namespace doorman::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace doorman;
  using namespace doorman::fuzz;
  const auto parts = splitParts(
      std::string_view(reinterpret_cast<const char*>(data), size), kSeparator,
      5);
  Input controls(parts[0]);
  const std::uint8_t keys = controls.byte();
  const std::uint8_t flags = controls.byte();
  const long hangUpAfter = static_cast<long>(controls.word()) - 1;
  const float startTime = controls.word() * (86400.0f / 65536.0f);
  const std::string& drop = parts[1];
  const std::string& users = parts[2];
  const std::string& display = parts[3];
  const bool door32 = flags & kFlagDoor32;
  RunSettings settings;
  settings.dropFile = flags & kFlagUnknownDrop ? DropFileKind::kUnknown
                      : door32                 ? DropFileKind::kDoor32
                                               : DropFileKind::kZarnex;
  settings.port1Named = flags & kFlagPort1Named;

  BoundedPlatform fake(kMaxPollsPerPause *
                       static_cast<long>(display.size() + 1));
  fake.files.files[door32 ? kDoor32 : kDrop] = drop;
  if (!(flags & kFlagNoUserFile)) fake.files.files[kUsers] = users;
  if (!(flags & kFlagNoUserFile && flags & kFlagNoUserDir)) {
    fake.files.directories.insert(kUsersDir);
  }
  const std::optional<DropFileInfo> info =
      flags & kFlagUnknownDrop ? std::nullopt : dropInfo(drop, door32);
  bool displayStored = false;
  if (info && !(flags & kFlagNoDisplay)) {
    const char* extension = flags & kFlagDisplayAsBbs ? ".BBS"
                            : info->rip               ? ".RIP"
                            : info->ansi              ? ".ANS"
                                                      : "";
    fake.files.files[kDisplayDir + std::to_string(info->recordNumber) +
                     extension] = display;
    displayStored = true;
  }
  const bool reachesDisplay =
      displayStored &&
      (door32 || userRecordReadable(fake.files, info->recordNumber));
  const bool remote = reachesDisplay && (info->commPort > 0 ||
                                         (door32 && settings.port1Named));

  fake.keyboard.keys = keys;
  fake.link.carrier = !(flags & kFlagNoCarrier);
  fake.link.hangUpAfter = hangUpAfter;
  fake.clock.time = startTime;
  Input arrivals(parts[4]);
  for (std::size_t i = 0; i + 3 <= parts[4].size(); i += 3) {
    const int wait = arrivals.word();
    fake.link.arrivals[wait] = arrivals.byte();
  }

  int status = -1;
  try {
    status = runDoor(fake.io, kCommand, settings);
  } catch (...) {
    propertyFailed("nothing escapes runDoor", __FILE__, __LINE__);
  }
  FUZZ_CHECK(status == 0);
  FUZZ_CHECK(fake.files.openCount == 0);
  for (const auto& path : fake.files.created) FUZZ_CHECK(path == kUsers);
  if (door32) {
    for (const auto& request : fake.files.requests) {
      FUZZ_CHECK(request.find("USERS.DAT") == std::string::npos);
    }
  }
  if (flags & kFlagUnknownDrop) FUZZ_CHECK(fake.files.requests.empty());

  const auto& events = fake.link.events;
  if (remote) {
    FUZZ_CHECK(events.size() == 3);
    FUZZ_CHECK(events[0].starts_with("open "));
    FUZZ_CHECK(events[1] == "watch 2");
    FUZZ_CHECK(events[2] == "close");
    FUZZ_CHECK(!fake.screen.needed);
  } else {
    FUZZ_CHECK(events.empty());
    FUZZ_CHECK(fake.link.sent.empty());
    FUZZ_CHECK(fake.link.polls == 0);
    FUZZ_CHECK(fake.clock.rests == 0);
  }
  if (!reachesDisplay) FUZZ_CHECK(fake.screen.out.empty());

  const std::size_t shown = reachesDisplay ? display.size() : 0;
  FUZZ_CHECK(fake.screen.out.size() <=
             kGrowth * shown +
                 kPromptOnScreen *
                     (static_cast<std::size_t>(fake.keyboard.taken) + 1));
  FUZZ_CHECK(fake.link.sent.size() <= (kGrowth + kPromptOnLink) * shown);
  FUZZ_CHECK(fake.keyboard.taken <= keys);
  return 0;
}
