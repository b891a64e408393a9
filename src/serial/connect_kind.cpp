/*
 * Matches a value's prefix against a fixed table of connecting kinds, in table order; the first
 * match wins, null otherwise.
 */
#include "serial/connect_kind.h"

#include "serial/tcp_line.h"
#include "serial/unix_line.h"

namespace doorman {

namespace {

const ConnectKind* const kKinds[] = {
    &kTcpLine,
    &kUnixLine,
};

}  // namespace

const ConnectKind* connectKindOf(std::string_view value) {
  for (const ConnectKind* kind : kKinds) {
    if (value.starts_with(kind->prefix)) return kind;
  }
  return nullptr;
}

}  // namespace doorman
