/*
 * Runs text held in memory through TextFileReader to settle where a line, a field or a number ends
 * and which bytes vanish on the way. The text comes from a MemoryFile given a chunk size, so the
 * same data can be read with its line ends falling at different buffer edges. Lines, fields,
 * numbers and plain runs all draw on one position, which is why tests follow one kind of read with
 * another to see how much the first consumed. Reads past the end, numbers too wide for their type
 * and lines over the limit end in Failure.
 */
#include "door/text_file_reader.h"

#include <gtest/gtest.h>

#include "door/failure.h"
#include "support/fakes.h"

namespace doorman::test {
namespace {

using namespace std::string_literals;

struct Reader {
  // The default chunk of 7 makes most of the texts span several reads even where a test does not
  // ask for it.
  explicit Reader(std::string data, std::size_t chunk = 7) {
    auto file =
        std::make_unique<MemoryFile>(std::move(data), &openCount, chunk);
    reader = std::make_unique<TextFileReader>(std::move(file));
  }
  // Declared before reader and so destroyed after it, because the MemoryFile inside was given this
  // member's address.
  int openCount = 0;
  std::unique_ptr<TextFileReader> reader;
};

// Each line is asked for only after atEnd() says there is one, since a readLine() at the end
// throws. Text without a final line end still yields its last line.
std::vector<std::string> allLines(const std::string& data, std::size_t chunk) {
  Reader r(data, chunk);
  std::vector<std::string> lines;
  while (!r.reader->atEnd()) lines.push_back(r.reader->readLine());
  return lines;
}

using Lines = std::vector<std::string>;

struct LineCase {
  const char* name;
  std::string data;
  Lines lines;
};

TEST(TextFileReaderTest, ReadsLinesWithTheirLineEndRules) {
  // A CR ends the line and takes a following LF with it, but a CR straight after an LF is data. In
  // "a\n\r\rb" the first CR follows the LF and is kept; the second follows a CR and ends the line,
  // giving "a\n\r" and "b".
  const LineCase cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"cr alone ends a line", "one\rtwo", {"one", "two"}},
      {"last line without end", "one\r\ntwo", {"one", "two"}},
      {"empty lines stay", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"lf alone is data", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"cr after an lf is data", "Y\n\rN\r\n", {"Y\n\rN"}},
      {"cr after a run of lfs is data", "a\n\n\rb\r", {"a\n\n\rb"}},
      {"cr after a collected cr ends", "a\n\r\rb", {"a\n\r", "b"}},
      {"blanks are kept", "  x  \r\n", {"  x  "}},
      {"nul bytes vanish", "Y\0\r\0\nZ\r\n\0"s, {"Y", "Z"}},
      {"nul between lf and cr", "a\n\0\rb\r"s, {"a\n\rb"}},
      {"ctrl-z ends the data", "one\r\ntw\x1Ao\r\nthree", {"one", "tw"}},
      {"ctrl-z first", "\x1Aone\r\n", {}},
      {"empty file", "", {}},
      {"cr lf then nul at the end", "x\r\n\0"s, {"x"}},
  };
  for (const auto& c : cases) {
    // Chunks of 1 separate every CR from its LF, chunks of 3 separate some, and 65536 holds the
    // whole text, so the result must not depend on where a read stops.
    for (std::size_t chunk : {1u, 3u, 65536u}) {
      EXPECT_EQ(allLines(c.data, chunk), c.lines)
          << c.name << " (chunk " << chunk << ")";
    }
  }
}

TEST(TextFileReaderTest, ReadsTextFields) {
  struct Case {
    std::string data;
    Lines fields;  // successive readField results
  } cases[] = {
      {"Y\r\n", {"Y"}},
      {"  Y  \r\n", {"Y"}},
      {"Y\t\r\n", {"Y\t"}},
      {"\t Y\r\n", {"Y"}},
      {"\"Y\"\r\n", {"Y"}},
      {"\"A,B\"\r\nC\r\n", {"A,B", "C"}},
      {"\"A\"  ,B\r\n", {"A", "B"}},
      {"\"A\" x\r\n", {"A", "x"}},
      {"\"open to the end", {"open to the end"}},
      {"SMITH, JOHN\r\nY\r\n", {"SMITH", "JOHN", "Y"}},
      {"Y\nN\r\nZ\r\n", {"YN", "Z"}},
      {"A\n\rB\rC\r", {"AB", "C"}},
      {"\r\nY\r\n", {"", "Y"}},
      {"Y\0\r\n"s, {"Y"}},
  };
  for (const auto& c : cases) {
    Reader r(c.data);
    Lines got;
    // The number of reads comes from the expected list, so anything left over in the text goes
    // unnoticed.
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      got.push_back(r.reader->readField());
    }
    EXPECT_EQ(got, c.fields) << testing::PrintToString(c.data);
  }
}

TEST(TextFileReaderTest, ReadsNumberFieldsAndWhatFollowsThem) {
  struct Case {
    std::string data;
    int bits;
    std::int32_t value;
    // This shows where the number stopped. In "25 ABC" the blank ends it and "ABC" is left, while
    // in "12ABC" the letters belong to the field and are dropped with it.
    std::string nextLine;  // what a readLine gives afterwards
  } cases[] = {
      {"25\r\nnext\r\n", 16, 25, "next"},
      {"  25  \r\nnext\r\n", 16, 25, "next"},
      {"25 ABC\r\nnext\r\n", 16, 25, "ABC"},
      {"25,1\r\nnext\r\n", 16, 25, "1"},
      {"25 , 1\r\n", 16, 25, " 1"},
      {"ABC\r\nnext\r\n", 16, 0, "next"},
      {"12ABC\r\nnext\r\n", 16, 12, "next"},
      {"COM1\r\nnext\r\n", 16, 0, "next"},
      {"2.5\r\nnext\r\n", 16, 2, "next"},
      {"3.5\r\nnext\r\n", 16, 4, "next"},
      {"-2.5\r\nnext\r\n", 16, -2, "next"},
      {"40000\r\nnext\r\n", 32, 40000, "next"},
      {"-32768\r\nnext\r\n", 16, -32768, "next"},
      {"1E3\r\nnext\r\n", 16, 1000, "next"},
      {"1D2\r\nnext\r\n", 16, 100, "next"},
      {"1.5E1\r\nnext\r\n", 16, 15, "next"},
      {"+7\r\nnext\r\n", 16, 7, "next"},
      {"\r\nnext\r\n", 16, 0, "next"},
      {"2\t4\r\nnext\r\n", 16, 24, "next"},
      {"2\n4\r\nnext\r\n", 16, 24, "next"},
      {"2\n\r4\r\nnext\r\n", 16, 24, "next"},
      {"&H1F\r\nnext\r\n", 16, 31, "next"},
      {"&HFFFFFFFF\r\nnext\r\n", 16, -1, "next"},
      {"&O17\r\nnext\r\n", 16, 15, "next"},
      {"&17\r\nnext\r\n", 16, 15, "next"},
      {"&H1\t2\r\nnext\r\n", 16, 1, "next"},
      {"&X\r\nnext\r\n", 16, 0, "next"},
      {"2147483647\r\nnext\r\n", 32, 2147483647, "next"},
  };
  for (const auto& c : cases) {
    Reader r(c.data);
    EXPECT_EQ(r.reader->readNumber(c.bits), c.value)
        << testing::PrintToString(c.data);
    // The line must be read from the same reader after the number, because it checks the position
    // readNumber() left behind.
    EXPECT_EQ(r.reader->readLine(), c.nextLine)
        << testing::PrintToString(c.data);
  }
}

TEST(TextFileReaderTest, NumbersOutOfTheirWidthFail) {
  struct Case {
    std::string text;
    // The range is checked after rounding: 32767.5 becomes 32768, one over the 16-bit maximum.
    // &H10000 is 65536 and fails at 16 bits, and 1E999 is beyond even a double.
    int bits;
  } cases[] = {{"40000", 16},      {"32767.5", 16},    {"-32769", 16},
               {"2147483648", 32}, {"1E10", 32},       {"&H10000", 16},
               {"&H100000000", 32}, {"1E999", 32}};
  for (const auto& c : cases) {
    Reader r(c.text + "\r\n");
    EXPECT_THROW(r.reader->readNumber(c.bits), Failure) << c.text;
  }
}

TEST(TextFileReaderTest, ReadsPastTheEndFail) {
  for (const std::string& data :
       std::vector<std::string>{"", "   ", "\x1A" "25\r\n", "  \0\x1A"s}) {
    // Three readers are needed because each read uses up the text it is given.
    Reader a(data), b(data), c(data);
    // A line of blanks is a line, but a field or number skips them and then finds the end, so the
    // other two reads fail on the same text.
    if (!data.empty() && data[0] == ' ') {  // blanks are a line's data
      EXPECT_NO_THROW(a.reader->readLine());
    } else {
      EXPECT_THROW(a.reader->readLine(), Failure);
    }
    EXPECT_THROW(b.reader->readField(), Failure);
    EXPECT_THROW(c.reader->readNumber(16), Failure);
  }
  Reader r("only\r\n");
  r.reader->readLine();
  EXPECT_TRUE(r.reader->atEnd());
  EXPECT_THROW(r.reader->readLine(), Failure);
}

TEST(TextFileReaderTest, LinesAndFieldsOverTheLimitFail) {
  // The limit of 32767 counts the line's own bytes without its CR LF, so this text passes although
  // 32769 bytes are stored.
  Reader ok(std::string(32767, 'x') + "\r\n");
  EXPECT_EQ(ok.reader->readLine().size(), 32767u);
  Reader line(std::string(32768, 'x') + "\r\n");
  EXPECT_THROW(line.reader->readLine(), Failure);
  Reader field(std::string(40000, 'x') + "\r\n");
  EXPECT_THROW(field.reader->readField(), Failure);
  Reader number(std::string(40000, '1') + "\r\n");
  EXPECT_THROW(number.reader->readNumber(32), Failure);
}

TEST(TextFileReaderTest, TakesRunsOfPlainLinesInPlace) {
  constexpr std::size_t kWhole = 1 << 16;  // reads that hold the file
  struct Case {
    const char* name;
    std::string data;
    std::size_t chunk;
    std::string run;  // what the first readPlainLines('@') takes
    long count;
    Lines rest;       // the lines readLine then gives
  } cases[] = {
      {"stops before an @ line", "a\r\nb\r\nc@\r\nd\r\n", kWhole,
       "a\r\nb\r\n", 2, {"c@", "d"}},
      {"an @ line first", "@\r\na\r\n", kWhole, "", 0, {"@", "a"}},
      {"a lone LF", "a\r\nb\nc\r\n", kWhole, "a\r\n", 1, {"b\nc"}},
      {"a lone CR", "a\r\nb\rc\r\n", kWhole, "a\r\n", 1, {"b", "c"}},
      {"a 0x00", "a\r\nb\0c\r\n"s, kWhole, "a\r\n", 1, {"bc"}},
      {"a 0x1A", "a\r\nb\r\n\x1A" "c\r\n", kWhole, "a\r\nb\r\n", 2,
       {}},
      {"no line end last", "a\r\nb", kWhole, "a\r\n", 1, {"b"}},
      {"a CR LF split by the buffer", "abc\r\nd\r\n", 4, "", 0,
       {"abc", "d"}},
      {"the longest line", std::string(32767, 'x') + "\r\n", kWhole,
       std::string(32767, 'x') + "\r\n", 1, {}},
  };
  for (const auto& c : cases) {
    Reader r(c.data, c.chunk);
    const TextFileReader::PlainLines run = r.reader->readPlainLines('@');
    EXPECT_EQ(run.bytes, c.run) << c.name;
    EXPECT_EQ(run.count, c.count) << c.name;
    EXPECT_EQ(r.reader->position().line, 1 + c.count) << c.name;
    EXPECT_EQ(r.reader->position().offset, c.run.size()) << c.name;
    // What the run left must still be there in full for readLine(), with no line lost or given
    // twice.
    Lines rest;
    while (!r.reader->atEnd()) rest.push_back(r.reader->readLine());
    EXPECT_EQ(rest, c.rest) << c.name;
  }
  // A line over the limit is left to readLine, which fails on it.
  Reader r(std::string(32768, 'x') + "\r\n", kWhole);
  // Taking nothing here leaves the position at the start of the long line, so the failure comes
  // from readLine() itself.
  EXPECT_EQ(r.reader->readPlainLines('@').count, 0);
  EXPECT_THROW(r.reader->readLine(), Failure);
}

TEST(TextFileReaderTest, ByteLengthCountsEverythingStored) {
  Reader r("ab\r\n\x1Atrailer\0"s);
  // The 13 bytes are 2 for "ab", 2 for CR LF, 1 for the 0x1A, 7 for "trailer" and 1 for the NUL.
  // The reader is at its end after one line, yet the 9 bytes from the 0x1A on still count.
  EXPECT_EQ(r.reader->byteLength(), 13);
  r.reader->readLine();
  EXPECT_TRUE(r.reader->atEnd());
  EXPECT_EQ(r.reader->byteLength(), 13);
}

}  // namespace
}  // namespace doorman::test
