#include "door/text.h"

#include "door/failure.h"

namespace doorman {

void checkTextLength(std::size_t length) {
  if (length > kMaxText) throw Failure("text longer than 32767 bytes");
}

}  // namespace doorman
