// A pipe whose two ends the test holds.
#pragma once

#include <string_view>

namespace doorman::test {

// A pipe: `in` is its read end, `out` its write end.
struct Pipe {
  Pipe();
  ~Pipe();
  void closeIn();
  void closeOut();
  void type(std::string_view bytes);  // writes all of `bytes` to `out`
  int in = -1;
  int out = -1;
};

}  // namespace doorman::test
