#include "preview/ansi_picture.h"

#include <ansilove.h>

#include <cstdint>
#include <stdexcept>

namespace doorman::preview {

namespace {

// The library context for one drawing; it frees the image it made. The
// bytes stay the caller's: the library maps nothing here.
class Drawing {
 public:
  Drawing() {
    if (ansilove_init(&ctx_, &options_) != 0) fail();
  }
  ~Drawing() {
    ctx_.buffer = nullptr;
    ctx_.length = 0;
    ctx_.maplen = 0;
    ansilove_clean(&ctx_);
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  std::string draw(std::string_view bytes) {
    // The library reads the buffer only; it asks for a writable pointer.
    ctx_.buffer =
        reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data()));
    ctx_.length = bytes.size();
    ctx_.maplen = 0;
    if (ansilove_ansi(&ctx_, &options_) != 0) fail();
    return std::string(reinterpret_cast<const char*>(ctx_.png.buffer),
                       static_cast<std::size_t>(ctx_.png.length));
  }

 private:
  [[noreturn]] void fail() {
    const char* words = ansilove_error(&ctx_);
    throw std::runtime_error(std::string("libansilove: ") +
                             (words ? words : "cannot draw the screen"));
  }

  ansilove_ctx ctx_{};
  ansilove_options options_{};
};

}  // namespace

std::string ansiPicture(std::string_view bytes) {
  Drawing drawing;
  return drawing.draw(bytes);
}

}  // namespace doorman::preview
