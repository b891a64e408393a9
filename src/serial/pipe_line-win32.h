// A pipe (or a file) as the caller's line on Windows: the standard handles
// of a host that relays the caller itself, or an inherited pipe. An
// anonymous pipe has no overlapped calls and nothing to wait on, and its
// mode is the host's: each direction runs on a thread of its own that
// makes the blocking ReadFile or WriteFile and signals an event when it is
// done, so that the door's waits still sleep on handles with the host's
// stop. The writing thread holds one block of up to 64 KiB at a time: a
// send returns once its last block is written, or at its limit with that
// block in hand (it goes on by itself, as bytes in a socket's buffer
// would; the next send waits for it first). The end of
// input, or a read or write that fails, is the hang-up. At the end a
// thread still held up in its call is cancelled (CancelSynchronousIo) and
// left to end by itself.
#pragma once

#include <memory>

#include "serial/line_channel-win32.h"

namespace doorman {

class PipeIo : public LineIo {
 public:
  PipeIo(Channel channel, const StopSignal& stop);
  ~PipeIo() override;
  PipeIo(const PipeIo&) = delete;
  PipeIo& operator=(const PipeIo&) = delete;

  std::size_t receive(unsigned char* data, std::size_t size) override;
  std::size_t send(std::string_view bytes, int limitMs) override;
  void waitReadable(int waitMs) override;
  void sleepUntil(std::int64_t untilUs) override;
  bool ended() const override;

  struct Shared;

 private:
  void startReading();
  void startWriting();

  Channel channel_;
  const StopSignal& stop_;
  std::shared_ptr<Shared> shared_;
  HANDLE reader_ = nullptr;  // the threads, once started
  HANDLE writer_ = nullptr;
};

}  // namespace doorman
