// A socket as the caller's line on Windows, through overlapped calls only:
// they leave the socket's blocking mode and event selection as the host
// set them, and every wait sleeps on the call's event and the host's stop.
// One receive is kept in flight while the line waits for a key; its
// completion with no bytes, or with an error, is the caller's hang-up, as
// is a send that fails. A send that is not done by its limit is cancelled,
// and what went is counted exactly.
#pragma once

#include "serial/line_channel-win32.h"

namespace doorman {

class SocketIo : public LineIo {
 public:
  SocketIo(Channel channel, const StopSignal& stop);
  ~SocketIo() override;
  SocketIo(const SocketIo&) = delete;
  SocketIo& operator=(const SocketIo&) = delete;

  std::size_t receive(unsigned char* data, std::size_t size) override;
  std::size_t send(std::string_view bytes, int limitMs) override;
  void waitReadable(int waitMs) override;
  void sleepUntil(std::int64_t untilUs) override;
  bool ended() const override { return ended_; }

 private:
  void startReceive();   // unless one is in flight, bytes wait or it ended
  void takeReceived();   // the receive's result, once it is done
  void finishSend(bool cancel);

  Channel channel_;
  const StopSignal& stop_;
  HANDLE readDone_;
  HANDLE writeDone_;
  WSAOVERLAPPED readOp_{};
  WSAOVERLAPPED writeOp_{};
  bool reading_ = false;  // a receive is in flight
  bool writing_ = false;  // a send is (a stop threw out of its wait)
  bool ended_ = false;
  unsigned char received_[4096] = {};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace doorman
