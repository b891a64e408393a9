// The door's line as a Windows host hands it over: a socket the test makes
// inheritable and a child (this program again, as the door) that is given
// its handle value, as DOOR32.SYS comm type 2 names it ("fd:N,telnet").
// Under wine the child takes the socket over (socket_takeover-win32.h);
// on Windows it uses it as it comes. The host's socket stays open and
// usable after the door's end.
#include "inherited_line_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "door/failure.h"
#include "serial/caller_link-win32.h"
#include "support/child_process-win32.h"
#include "support/fake_environment.h"
#include "support/loopback-win32.h"

namespace doorman::test {

namespace {

constexpr int kNoKey = 4;
constexpr int kCarrierLost = 3;

}  // namespace

int runLineChild(const std::string& value) {
  StopSignal stop;
  CallerLink link(fakeEnvironment({{"DOORMAN_COM1", value}}), stop);
  link.open({1, 115200, false, "", 115200});
  link.setCarrierWatch(1);
  try {
    link.send("x\xffy Press any key to continue!");
    if (!link.poll(10000)) return kNoKey;
    char answer[32];
    std::snprintf(answer, sizeof answer, "\n\rkey %02X\n\r", link.readByte());
    link.send(answer);
    link.flush();
  } catch (const CarrierLost&) {
    return kCarrierLost;
  }
  return 0;
}

namespace {

struct HostAndDoor {
  HostAndDoor() {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(pair.door),
                           HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    const std::wstring value =
        L"fd:" + std::to_wstring(static_cast<unsigned long long>(pair.door)) +
        L",telnet";
    door = std::make_unique<ChildProcess>(
        L"\"" + ownPath() + L"\" " +
            std::wstring(kChildFlag, kChildFlag + std::strlen(kChildFlag)) +
            L" " + value,
        true);
  }
  LoopbackPair pair;
  std::unique_ptr<ChildProcess> door;
};

const std::string kPrompt = "x\xff\xffy Press any key to continue!";

TEST(InheritedSocket, TheDoorSendsAndTakesAKeyAndTheHostKeepsItsSocket) {
  HostAndDoor run;
  ASSERT_TRUE(run.door->started());
  EXPECT_EQ(readSome(run.pair.caller, kPrompt.size(), 5000), kPrompt);
  writeAll(run.pair.caller, "\xff\xfd\x01k");  // DO ECHO: no key; then k
  EXPECT_EQ(readSome(run.pair.caller, 10, 5000), "\n\rkey 6B\n\r");
  EXPECT_EQ(run.door->wait(10000), 0);
  // The door closed only its own copy: the host's socket goes on.
  EXPECT_TRUE(writeAll(run.pair.door, "host"));
  EXPECT_EQ(readSome(run.pair.caller, 4, 3000), "host");
}

TEST(InheritedSocket, AHangUpInThePauseEndsTheDoorsRun) {
  HostAndDoor run;
  ASSERT_TRUE(run.door->started());
  EXPECT_EQ(readSome(run.pair.caller, kPrompt.size(), 5000), kPrompt);
  const DWORD started = ::GetTickCount();
  run.pair.hangUp();
  EXPECT_EQ(run.door->wait(10000), kCarrierLost);
  EXPECT_LT(::GetTickCount() - started, 3000u) << "not the pause's time";
}

}  // namespace
}  // namespace doorman::test
