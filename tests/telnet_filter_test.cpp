// The telnet filter: received sequences fed whole and split at every byte
// boundary, a subnegotiation that never ends, and the sending side.
#include "serial/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doorman {
namespace {

using namespace std::string_literals;

// Filtering happens in place, so the bytes come in by value: filter() overwrites this copy and
// returns how many bytes it kept, and the resize cuts off the leftover tail.
std::string feed(TelnetReceiver& r, std::string bytes) {
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  bytes.resize(r.filter(data, bytes.size()));
  return bytes;
}

// The filtered bytes of `pieces` fed one after another to one receiver.
std::string feedPieces(const std::vector<std::string>& pieces) {
  // One receiver serves all the pieces, because a command cut in two is recognised only if the
  // state left by the first piece is still there for the second.
  TelnetReceiver r;
  std::string out;
  for (const std::string& p : pieces) out += feed(r, p);
  return out;
}

const struct {
  const char* label;
  // Literals that hold a NUL carry the s suffix, since a plain char pointer would end the string
  // there. "\xff" is closed before a following "a", "b" or "c", which would otherwise be read as
  // more hex digits.
  std::string in;
  std::string out;
} kCases[] = {
    {"plain data", "hello", "hello"},
    {"IAC IAC is one 0xFF", "a\xff\xff" "b", "a\xff" "b"},
    {"two escaped 0xFF", "\xff\xff\xff\xff", "\xff\xff"},
    {"WILL ECHO", "\xff\xfb\x01k", "k"},
    {"WONT, DO, DONT", "\xff\xfc\x03\xff\xfd\x18\xff\xfe\x1fk", "k"},
    {"an option byte 0xFF", "\xff\xfd\xffk", "k"},
    {"a subnegotiation", "\xff\xfa\x18\x00xterm\xff\xf0k"s, "k"},
    {"IAC IAC inside a subnegotiation", "\xff\xfa\x18\xff\xff\xff\xf0k", "k"},
    {"SE alone inside a subnegotiation", "\xff\xfa\x18\xf0z\xff\xf0k", "k"},
    {"NOP, GA, AYT, BRK", "\xff\xf1" "a\xff\xf9" "b\xff\xf6" "c\xff\xf3", "abc"},
    {"CR LF", "a\r\nb", "a\rb"},
    {"CR NUL", "a\r\0b"s, "a\rb"},
    {"CR alone", "a\rb", "a\rb"},
    {"CR CR LF", "\r\r\n", "\r\r"},
    {"LF alone", "a\nb", "a\nb"},
    {"NUL alone", "a\0b"s, "a\0b"s},
    {"CR then a command then LF", "\r\xff\xf1\n", "\r\n"},
    {"negotiation only", "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x01", ""},
    {"IAC at the very end", "k\xff", "k"},
};

TEST(TelnetReceiver, FedWhole) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(feedPieces({c.in}), c.out);
  }
}

TEST(TelnetReceiver, SplitAtEveryBoundary) {
  for (const auto& c : kCases) {
    // The cut runs from 0 to the full size inclusive, so the first or last piece is sometimes
    // empty, and an empty feed must leave the state alone.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      SCOPED_TRACE(std::string(c.label) + ", cut at " + std::to_string(cut));
      EXPECT_EQ(feedPieces({c.in.substr(0, cut), c.in.substr(cut)}), c.out);
    }
    std::vector<std::string> bytes;
    // One byte per feed puts a call boundary inside each sequence, even where a single cut leaves
    // longer parts whole.
    for (const char b : c.in) bytes.emplace_back(1, b);
    EXPECT_EQ(feedPieces(bytes), c.out) << c.label << ", byte by byte";
  }
}

TEST(TelnetReceiver, AnEndlessSubnegotiationTakesNoMemory) {
  TelnetReceiver r;
  EXPECT_EQ(feed(r, "a\xff\xfa\x18"), "a");
  const std::string chunk(64 * 1024, 'x');
  // Nothing inside the open subnegotiation comes out, and the state must still be the same sixteen
  // chunks later for the closing IAC SE to be recognised.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(feed(r, chunk), "");  // 1 MiB
  // A receiver the size of an int has no room for a buffer or a pointer to one.
  EXPECT_EQ(sizeof r, sizeof(int)) << "the receiver holds its state only";
  EXPECT_EQ(feed(r, "\xff\xf0" "after"), "after");
}

TEST(TelnetSend, DoublesEvery0xFFAndNothingElse) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"plain\n\r", "plain\n\r"},
      {"\xff", "\xff\xff"},
      {"a\xff\xff" "b\xff", "a\xff\xff\xff\xff" "b\xff\xff"},
      {"\xff" "a\xfe", "\xff\xff" "a\xfe"},
      {"\r\n\0\xfe\xfb"s, "\r\n\0\xfe\xfb"s},
  };
  for (const auto& c : cases) {
    // The text already in out shows that appendTelnetData adds to the string and does not replace
    // it.
    std::string out = "kept";
    appendTelnetData(c.in, out);
    EXPECT_EQ(out, "kept" + c.out);
  }
}

}  // namespace
}  // namespace doorman
