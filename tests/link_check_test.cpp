// What doorman-check says of a device line at a rate outside the standard
// table: usable where the system takes termios2, as the door finds it.
#include "check/link_check-posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "support/fake_environment.h"
#include "support/pty_pair.h"
#include "support/termios2_error.h"

namespace doorman {
namespace {

using test::fakeEnvironment;
using test::PtyPair;
using test::Termios2Error;

TEST(LinkCheck, ARateOutsideTheTableNeedsTermios2) {
  struct Case {
    std::int32_t portSpeed;
    int refusal;  // of TCGETS2; 0: the kernel's calls
    bool usable;
  };
  const bool kernelSetsAny = setsAnyRate(kernelCalls());
  const Case cases[] = {
      {31250, 0, kernelSetsAny}, {31250, ENOSYS, false},
      {31250, EINVAL, false},    {31250, ENOTTY, false},
      {38400, ENOSYS, true},     {0, ENOSYS, true},
      {31250, EIO, true},  // the device's own failure: only the door sees it
  };
  PtyPair pty;
  const Environment env = fakeEnvironment({{"DOORMAN_COM1", pty.slavePath()}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.portSpeed) + " " + std::to_string(c.refusal));
    const auto fake =
        c.refusal ? std::make_unique<Termios2Error>(c.refusal) : nullptr;
    const LinkCheck check =
        checkLink(env, {1, c.portSpeed, false, ""},
                  fake ? *fake : kernelCalls());
    EXPECT_EQ(check.kind, "device");
    EXPECT_EQ(check.usable, c.usable);
    if (c.usable) {
      EXPECT_EQ(check.problem, "");
    } else {
      EXPECT_EQ(check.problem,
                "the rate 31250 bit/s is not a standard one, and this system "
                "sets no other (it refuses termios2): the door would see no "
                "carrier");
    }
  }
}

}  // namespace
}  // namespace doorman
