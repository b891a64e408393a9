// The local screen's text area (platform/text_area.h) on arbitrary display
// bytes, as each system's screen feeds it.
//
// Input: the screen's columns and rows (a byte each), a byte that says
// where to cut, then the bytes, with 0x00 standing for a new line.
//
// Properties: everything the area tells its output lies inside the area
// (glyphs, blanks and cursor moves), and so does the cursor after each
// write; a glyph goes only where a byte other than a control byte asked
// for one; and what the output is told does not depend on how the bytes
// are split (whole, cut in two at any point, byte by byte).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/text_area.h"

namespace doorman::fuzz {
namespace {

// Every call, checked against the area's bounds and kept in order.
class Recorder : public TextArea::Output {
 public:
  Recorder(int width, int rows) : width_(width), rows_(rows) {}

  void glyph(unsigned char byte, int row, int col) override {
    inside(row, col);
    FUZZ_CHECK((byte != 7 && !(byte >= 9 && byte <= 13) && byte < 28) ||
               byte > 31);
    calls_ += 'g';
    calls_ += static_cast<char>(byte);
    at(row, col);
  }
  void blanks(int row, int col, int count) override {
    inside(row, col);
    FUZZ_CHECK(count >= 1 && col + count <= width_);
    calls_ += 'b';
    at(row, col);
    calls_ += static_cast<char>(count);
  }
  void bell() override { calls_ += 'a'; }
  void nextRow(bool scrolled) override { calls_ += scrolled ? 'S' : 'n'; }
  void moveTo(int row, int col) override {
    inside(row, col);
    calls_ += 'm';
    at(row, col);
  }
  void clear() override { calls_ += 'c'; }

  const std::string& calls() const { return calls_; }

 private:
  void inside(int row, int col) const {
    FUZZ_CHECK(row >= 0 && row < rows_ && col >= 0 && col < width_);
  }
  void at(int row, int col) {
    calls_ += static_cast<char>(row);
    calls_ += static_cast<char>(col);
  }

  const int width_;
  const int rows_;
  std::string calls_;
};

// The bytes written in the given parts, 0x00 as a new line.
std::string shown(int columns, int rows, const std::vector<std::string>& parts) {
  const int width = TextArea::widthFor(columns);
  const int textRows = TextArea::textRowsFor(rows);
  FUZZ_CHECK(width >= 1 && width <= 80 && textRows >= 1 && textRows <= rows);
  TextArea area(width, textRows);
  Recorder out(width, textRows);
  for (const std::string& part : parts) {
    std::size_t from = 0;
    for (std::size_t i = 0; i <= part.size(); ++i) {
      if (i < part.size() && part[i] != '\0') continue;
      area.write(std::string_view(part).substr(from, i - from), out);
      if (i < part.size()) area.newLine(out);
      from = i + 1;
      FUZZ_CHECK(area.row() >= 0 && area.row() < textRows);
      FUZZ_CHECK(area.col() >= 0 && area.col() < width);
      FUZZ_CHECK(area.rowBelow() >= 0 && area.rowBelow() <= textRows);
    }
  }
  return out.calls();
}

}  // namespace
}  // namespace doorman::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace doorman::fuzz;
  Input in(data, size);
  const int columns = 1 + in.byte() % 120;
  const int rows = 1 + in.byte() % 40;
  const std::size_t cut = in.byte();
  const std::string bytes = in.rest();
  const std::string whole = shown(columns, rows, {bytes});
  const std::size_t at = bytes.empty() ? 0 : cut % (bytes.size() + 1);
  FUZZ_CHECK(shown(columns, rows, {bytes.substr(0, at), bytes.substr(at)}) ==
             whole);
  std::vector<std::string> single;
  for (const char c : bytes) single.emplace_back(1, c);
  FUZZ_CHECK(shown(columns, rows, single) == whole);
  return 0;
}
