#include "serial/line_pacer.h"

#include <algorithm>

namespace doorman {

namespace {

constexpr int kBitsPerByte = 10;  // start, 8 data, stop
constexpr std::int64_t kSliceUs = 10000;
constexpr std::int64_t kUsPerSecond = 1000000;

}  // namespace

LinePacer::LinePacer(std::int32_t speed, LineCoding coding)
    : speed_(std::max<std::int32_t>(speed, 1)),
      coding_(coding),
      slice_(std::max<std::size_t>(
          1, static_cast<std::size_t>(speed_ * kSliceUs /
                                      (kBitsPerByte * kUsPerSecond)))) {}

std::int64_t LinePacer::lineTimeUs(std::uint64_t bytes) const {
  // Rounded up: a byte is on the line only once all its bits are.
  const auto bits = static_cast<std::int64_t>(bytes) * kBitsPerByte;
  return (bits * kUsPerSecond + speed_ - 1) / speed_;
}

void LinePacer::send(std::string_view bytes, PaceLine& line) {
  if (coding_.plain()) {
    pace(bytes, line);
    return;
  }
  coded_.clear();
  appendCoded(bytes, coding_, coded_);
  pace(coded_, line);
}

void LinePacer::pace(std::string_view wire, PaceLine& line) {
  if (wire.empty()) return;
  const std::int64_t now = line.nowUs();
  if (!started_ || now - (origin_ + lineTimeUs(sent_)) > kSliceUs) {
    origin_ = now;
    sent_ = 0;
    started_ = true;
  }
  while (!wire.empty()) {
    const std::size_t take = std::min(slice_, wire.size());
    const std::int64_t due = origin_ + lineTimeUs(sent_ + take);
    while (line.nowUs() < due) line.sleepUntil(due);
    line.write(wire.substr(0, take));
    wire.remove_prefix(take);
    sent_ += take;
    // Every `speed_` bytes take exactly 10 s: the origin moves on by that
    // much, so the count stays small however long the screen.
    if (sent_ >= static_cast<std::uint64_t>(speed_)) {
      sent_ -= static_cast<std::uint64_t>(speed_);
      origin_ += kBitsPerByte * kUsPerSecond;
    }
  }
}

}  // namespace doorman
