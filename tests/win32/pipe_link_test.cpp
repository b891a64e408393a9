// The Windows link on its standard handles ("stdio") when they are pipes,
// as a host that relays the caller itself gives them: pipes made here take
// the place of the test's own standard input and output while a test runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "door/failure.h"
#include "serial/caller_link-win32.h"
#include "support/fake_environment.h"

namespace doorman {
namespace {

using test::fakeEnvironment;

constexpr int kGuardMs = 10000;

class PipeLink : public ::testing::Test {
 protected:
  void SetUp() override {
    savedIn_ = ::GetStdHandle(STD_INPUT_HANDLE);
    savedOut_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(::CreatePipe(&doorIn_, &callerOut, nullptr, 4096));
    ASSERT_TRUE(::CreatePipe(&callerIn, &doorOut_, nullptr, 4096));
    ::SetStdHandle(STD_INPUT_HANDLE, doorIn_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, doorOut_);
  }
  void TearDown() override {
    link.close();
    ::SetStdHandle(STD_INPUT_HANDLE, savedIn_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, savedOut_);
    for (HANDLE h : {doorIn_, doorOut_, callerIn, callerOut}) {
      if (h != nullptr) ::CloseHandle(h);
    }
  }
  void open(const std::string& value = "stdio") {
    link.~CallerLink();
    new (&link) CallerLink(fakeEnvironment({{"DOORMAN_COM1", value}}), stop,
                           &claim);
    link.open({1, 9600, false, ""});
    link.setCarrierWatch(1);
  }
  std::string readCaller(std::size_t count) {
    std::string got(count, '\0');
    std::size_t done = 0;
    while (done < count) {
      DWORD n = 0;
      if (!::ReadFile(callerIn, got.data() + done,
                      static_cast<DWORD>(count - done), &n, nullptr) ||
          n == 0) {
        break;
      }
      done += n;
    }
    got.resize(done);
    return got;
  }
  void type(const std::string& keys) {
    DWORD n = 0;
    ASSERT_TRUE(::WriteFile(callerOut, keys.data(),
                            static_cast<DWORD>(keys.size()), &n, nullptr));
  }
  void hangUp() {
    ::CloseHandle(callerOut);
    callerOut = nullptr;
  }

  StopSignal stop;
  ConsoleClaim claim = ConsoleClaim::kNone;
  CallerLink link{fakeEnvironment({}), stop};
  HANDLE callerIn = nullptr;   // what the door sends
  HANDLE callerOut = nullptr;  // what the caller types

 private:
  HANDLE savedIn_ = nullptr;
  HANDLE savedOut_ = nullptr;
  HANDLE doorIn_ = nullptr;
  HANDLE doorOut_ = nullptr;
};

TEST_F(PipeLink, SendsOnStandardOutputAndTakesKeysFromStandardInput) {
  open("stdio,telnet");
  EXPECT_EQ(claim, ConsoleClaim::kStandardIo);
  EXPECT_TRUE(link.takesRuns());
  link.send("one\xff\n\r");
  link.sendLines("two\r\n");
  link.flush();
  EXPECT_EQ(readCaller(12), "one\xff\xff\n\rtwo\n\r");
  type("\xff\xfb\x01k");  // WILL ECHO: no key
  ASSERT_TRUE(link.poll(kGuardMs));
  EXPECT_EQ(link.readByte(), 'k');
  EXPECT_FALSE(link.poll(0));
}

TEST_F(PipeLink, TheEndOfInputIsCarrierLoss) {
  open();
  hangUp();
  EXPECT_THROW(link.poll(kGuardMs), CarrierLost);
  EXPECT_THROW(link.send("x"), CarrierLost);
}

// The caller reads nothing: the screen gathered before the pause (more
// than the pipe takes) stays in the writer's hands, and the pause's
// write-out gives up when the pause's time is over.
TEST_F(PipeLink, ACallerWhoReadsNothingDoesNotHoldThePause) {
  open();
  link.send(std::string(60 * 1024, 'z'));
  link.send("Press any key to continue!");
  std::atomic<bool> done{false};
  std::jthread guard([&] {
    for (int waited = 0; !done && waited < kGuardMs; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop.raise();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(EXPECT_FALSE(link.poll(200)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
      << "the pause's time, not more";
  done = true;
}

}  // namespace
}  // namespace doorman
