// The picture that the ansilove command makes of some bytes, with its
// defaults: what doorman-preview's pictures must equal.
#pragma once

#include <string>

namespace doorman::test {

// Runs the ansilove command (its path in the ANSILOVE environment
// variable, else /usr/bin/ansilove) on `bytes` as an .ans file and returns
// the PNG it wrote; empty when it wrote none.
std::string ansiloveCommandPicture(const std::string& bytes);

}  // namespace doorman::test
