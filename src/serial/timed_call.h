// A call that may take long (a host name's lookup) run on a thread of its
// own, so that the door waits for it only so long and never past the
// host's stop: the thread signals `Done` (each system's own: a pipe's byte
// on Linux, an event on Windows) when it has finished, and the door waits
// on that with its one wait. A call the door gave up on ends by itself
// later; whichever of the two lets go last frees its result. Pure.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace doorman {

// Done: default-constructed; ok() says whether it was made; set() is
// called once, from the thread.
template <typename Result, typename Done>
class TimedCall {
 public:
  // Starts `work` (a Result()) on a thread of its own, once Done is made.
  template <typename Work>
  explicit TimedCall(Work work) : shared_(std::make_shared<Shared>()) {
    if (!shared_->done.ok()) return;
    std::thread([shared = shared_, work = std::move(work)]() mutable {
      Result result = work();
      const std::lock_guard<std::mutex> hold(shared->lock);
      shared->result = std::move(result);
      shared->finished = true;
      shared->done.set();
    }).detach();
  }
  // What the door waits on; false ok(): nothing was started.
  const Done& done() const { return shared_->done; }
  // The result, once the call has finished.
  std::optional<Result> take() {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    if (!shared_->finished) return std::nullopt;
    return std::move(shared_->result);
  }

 private:
  struct Shared {
    std::mutex lock;
    bool finished = false;
    Result result{};
    Done done;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace doorman
