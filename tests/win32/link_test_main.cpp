// The Windows link tests' program: GoogleTest's, or, started with
// kChildFlag, the door's side of an inherited line (inherited_line_test),
// with Winsock started for either.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "inherited_line_test.h"
#include "serial/winsock_session-win32.h"

int main(int argc, char** argv) {
  // The tests make sockets of their own besides the door's.
  const doorman::WinsockSession winsock;
  if (argc == 3 && std::string(argv[1]) == doorman::test::kChildFlag) {
    return doorman::test::runLineChild(argv[2]);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
