/*
 * Creates the directory with mkdtemp, which overwrites the Xs in the writable array.
 */
#include <stdlib.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace doorman::test {

TempDir::TempDir() {
  char pattern[] = "/tmp/doorman-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

}  // namespace doorman::test
