/*
 * The one check behind the length limit; exactly 32,767 bytes still pass.
 */
#include "door/text.h"

#include "door/failure.h"

namespace doorman {

void checkTextLength(std::size_t length) {
  if (length > kMaxText) {
    throw Failure("a line or value is longer than 32,767 bytes");
  }
}

}  // namespace doorman
