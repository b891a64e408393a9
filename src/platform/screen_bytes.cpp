#include "platform/screen_bytes.h"

#include <algorithm>
#include <cstring>

#include "door/failure.h"

namespace doorman {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Where `c` is next in [p, end), or end.
const char* findByte(const char* p, const char* end, char c) {
  const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

ScreenBytes::ScreenBytes(Target& target)
    : target_(target), buffer_(new char[kBufferSize]) {}

void ScreenBytes::putPlain(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  // The next LF and the next CR, each looked for again only once passed.
  const char* lf = findByte(p, end, '\n');
  const char* cr = findByte(p, end, '\r');
  while (p < end) {
    const char* hit = std::min(lf, cr);
    append(p, static_cast<std::size_t>(hit - p));
    if (hit == end) break;
    put("\r\n");
    p = hit + 1;
    if (hit == lf) {
      lf = findByte(p, end, '\n');
    } else {
      cr = findByte(p, end, '\r');
    }
  }
}

void ScreenBytes::append(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == 0 && size >= kBufferSize) {
      send(data, size, false);  // a large write goes out without a copy
      return;
    }
    const std::size_t take = std::min(kBufferSize - used_, size);
    std::memcpy(buffer_.get() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ == kBufferSize) drain();
  }
}

void ScreenBytes::drain(bool final) {
  if (used_ == 0) return;
  const std::size_t size = used_;
  used_ = 0;  // whatever happens, these bytes are done with
  send(buffer_.get(), size, final);
}

void ScreenBytes::send(const char* data, std::size_t size, bool final) {
  while (size > 0) {
    if (!final) target_.checkStop();
    if (broken_) {
      if (needed_ && !final) {
        throw Failure("the local screen cannot be written");
      }
      return;
    }
    const std::size_t n = target_.writeSome(data, size, final);
    if (n == 0) {
      broken_ = true;
    } else {
      data += n;
      size -= n;
    }
  }
}

}  // namespace doorman
