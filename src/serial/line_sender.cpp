/*
 * Gathers small sends into larger writes, or bypasses that where the line needs it.
 * LineSender.reset picks the way for send: paced, written at once and drained, or gathered in
 * LineOutbox; sendLines gathers in each case. Pending bytes are stored already coded and go out
 * once gather_ is reached or writeOut is called.
 */
#include "serial/line_sender.h"

#include <algorithm>

namespace doorman {

void LineOutbox::reset(LineCoding coding, std::size_t gather) {
  coding_ = coding;
  gather_ = gather;
  pending_.clear();
}

void LineOutbox::send(std::string_view bytes, LineSink& sink) {
  if (coding_.plain()) {
    // Only with nothing pending may a large send skip the buffer, or it would overtake earlier
    // bytes.
    if (pending_.empty() && bytes.size() >= gather_) {
      sink.writeAll(bytes, -1);
      return;
    }
    pending_.append(bytes);
  } else {
    appendCoded(bytes, coding_, pending_);
  }
  if (pending_.size() >= gather_) writeOut(sink);
}

void LineOutbox::sendLines(std::string_view lines, LineSink& sink) {
  appendCodedLines(lines, coding_, pending_);
  if (pending_.size() >= gather_) writeOut(sink);
}

void LineOutbox::sendNow(std::string_view bytes, LineSink& sink) {
  if (coding_.plain()) {
    sink.writeAll(bytes, -1);
    return;
  }
  coded_.clear();
  appendCoded(bytes, coding_, coded_);
  sink.writeAll(coded_, -1);
}

void LineOutbox::writeOut(LineSink& sink, int limitMs) {
  if (pending_.empty()) return;
  struct Done {
    std::string& bytes;
    std::size_t sent = 0;
    ~Done() { bytes.erase(0, sent); }  // sent or dropped, never sent twice
  } done{pending_};
  // Holds if writeAll throws: the destructor then drops everything pending.
  done.sent = pending_.size();  // dropped, unless the limit ends it early
  done.sent = sink.writeAll(pending_, limitMs);
  // Only a limited write on a live line keeps its unsent rest for later.
  if (limitMs < 0 || sink.lineLost()) done.sent = pending_.size();
}

int LineOutbox::writeOutBefore(int waitMs, bool whole, LineSink& sink) {
  if (whole || waitMs < 0) {
    writeOut(sink);
    return waitMs;
  }
  if (pending_.empty()) return waitMs;
  // With waitMs 100 and a write taking 30 ms, 70 is returned; an overrun gives 0.
  const long long until = sink.nowMs() + waitMs;
  writeOut(sink, waitMs);
  return static_cast<int>(std::max(0LL, until - sink.nowMs()));
}

void LineSender::reset(LineCoding coding, std::size_t gather, bool modemLines,
                       std::int32_t paceSpeed) {
  modemLines_ = modemLines;
  pacer_.reset();
  if (paceSpeed > 0 && !modemLines) {
    pacer_ = std::make_unique<LinePacer>(paceSpeed, coding);
  }
  outbox_.reset(coding, gather);
}

void LineSender::send(std::string_view bytes, LineDrive& line) {
  if (pacer_) {
    pacer_->send(bytes, line);
  } else if (modemLines_) {
    outbox_.sendNow(bytes, line);
    line.drain();
  } else {
    outbox_.send(bytes, line);
  }
}

void LineSender::sendLines(std::string_view lines, LineDrive& line) {
  outbox_.sendLines(lines, line);
}

}  // namespace doorman
