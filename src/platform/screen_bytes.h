// The local screen's bytes on their way out, and what a write error does,
// as every system's screen keeps them. Output gathers in a 64 KiB buffer
// that goes out when it fills and on drain(); a write of that size or more
// with nothing gathered goes out without a copy. Once a write fails the
// screen is broken and nothing is written any more: a needed screen (a
// local run) throws Failure from each later write that is not final, and
// one that is not needed (a remote run, where the caller still gets the
// display) drops its output quietly.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace doorman {

class ScreenBytes {
 public:
  // The system's descriptor or handle.
  class Target {
   public:
    // Before each write that is not final: throws HostStop once the host
    // has stopped the door, so a run that never waits still hears it.
    virtual void checkStop() = 0;
    // Writes some of the bytes, waiting for the target as long as it
    // takes (a final write, at the end of the run, a bounded time and
    // never throwing), and answers how many; 0: it refuses them for good.
    virtual std::size_t writeSome(const char* data, std::size_t size,
                                  bool final) = 0;

   protected:
    ~Target() = default;
  };

  explicit ScreenBytes(Target& target);

  void setNeeded(bool needed) { needed_ = needed; }
  bool needed() const { return needed_; }
  bool broken() const { return broken_; }
  // Whether output is dropped before it is even gathered.
  bool quiet() const { return broken_ && !needed_; }

  void put(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void append(const char* data, std::size_t size);
  // The bytes as they are, except that each CR and each LF is CR LF: the
  // screen of a standard output that is no terminal or console.
  void putPlain(std::string_view bytes);
  // Writes the buffer out. `final` (the end of the run) never throws.
  void drain(bool final = false);
  // Writes the bytes past the buffer, which must be empty.
  void send(const char* data, std::size_t size, bool final);

 private:
  Target& target_;
  bool needed_ = true;
  bool broken_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace doorman
