// Micro-benchmarks of the two loops every display byte goes through: the
// line reader (TextFileReader::readLine) and the token expander
// (expandLine). Each input is also scanned by a baseline that only looks
// for CR and "@" with memchr, the least any reader of these bytes must do;
// after the run a summary gives each figure as a multiple of its baseline.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "door/io/files.h"
#include "support/memory_file.h"
#include "door/text_file_reader.h"
#include "door/user_record.h"
#include "macro/line_expander.h"

namespace doorman::bench {
namespace {

// A small deterministic generator, so every run measures the same bytes.
class Random {
 public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  int below(int n) { return static_cast<int>(next() % n); }

 private:
  std::uint64_t state_ = 0x5eed;
};

constexpr std::size_t kFileBytes = 1 << 20;

char printable(Random& r) {
  // Letters, digits, blanks and punctuation, never "@".
  static constexpr char kChars[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
      "      .,;:!?-=+*#[]()";
  return kChars[r.below(sizeof kChars - 1)];
}

std::string plainText(Random& r, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += printable(r);
  return s;
}

// 78 bytes of text and CR LF per line.
std::string plainFile() {
  Random r;
  std::string file;
  while (file.size() < kFileBytes) file += plainText(r, 78) + "\r\n";
  return file;
}

// Lines broken up by LF-only runs, CRs that follow an LF (neither ends a
// line), NUL bytes inside the text, and lines that end with a CR alone.
std::string oddFile() {
  Random r;
  std::string file;
  while (file.size() < kFileBytes) {
    const int segments = 1 + r.below(4);
    for (int s = 0; s < segments; ++s) {
      std::string text = plainText(r, 10 + r.below(40));
      for (char& c : text) {
        if (r.below(16) == 0) c = '\0';
      }
      file += text;
      if (s + 1 < segments) {
        static constexpr const char* kInner[] = {"\n", "\n\n\n", "\n\r"};
        file += kInner[r.below(3)];
      }
    }
    file += r.below(4) == 0 ? "\r" : "\r\n";
  }
  return file;
}

std::vector<std::string> padTo80(Random& r,
                                 const std::vector<std::string>& cores) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; lines.size() < 4096; ++i) {
    std::string line = cores[i % cores.size()];
    const int missing = 80 - static_cast<int>(line.size());
    if (missing > 0) line += plainText(r, missing);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> linesWithoutAt() {
  Random r;
  std::vector<std::string> lines;
  while (lines.size() < 4096) lines.push_back(plainText(r, 80));
  return lines;
}

std::vector<std::string> linesWithTokens() {
  Random r;
  return padTo80(r, {
                        "Welcome back, @USER@! ",
                        "Your alias is @ALIAS@, member since "
                        "@SUBSCRIPTIONDATE@ ",
                        "Hello @FIRST@- or is it @LAST@? ",
                        "Nothing to fill in on this one, @NOSUCH@ aside ",
                    });
}

std::vector<std::string> linesDenseWithColour() {
  Random r;
  std::vector<std::string> lines;
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (lines.size() < 4096) {
    std::string line;
    while (line.size() < 80) {
      line += "@X";
      line += kHex[r.below(16)];
      line += kHex[r.below(16)];
      line += printable(r);
    }
    lines.push_back(line);
  }
  return lines;
}

const UserInfo& user() {
  static const UserInfo info{"JOHN ", "SMITH", "12/24/93", "JS"};
  return info;
}

// --- The baseline: every CR and every "@" in the bytes, found by memchr.

std::size_t countByte(const char* p, const char* end, char c) {
  std::size_t count = 0;
  while (p < end) {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    ++count;
    p = static_cast<const char*>(hit) + 1;
  }
  return count;
}

std::size_t scanCrAndAt(std::string_view bytes) {
  const char* end = bytes.data() + bytes.size();
  return countByte(bytes.data(), end, '\r') + countByte(bytes.data(), end, '@');
}

std::size_t totalSize(const std::vector<std::string>& lines) {
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  return total;
}

// --- The benchmarks.

void readLines(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    TextFileReader reader(
        std::make_unique<test::MemoryFile>(test::MemoryFile::Borrowed{}, file));
    while (!reader.atEnd()) {
      Text line = reader.readLine();
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
}

void scanFile(benchmark::State& state, const std::string& file) {
  for (auto _ : state) benchmark::DoNotOptimize(scanCrAndAt(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
}

void expandLines(benchmark::State& state,
                 const std::vector<std::string>& lines) {
  bool pause = false;
  Text out;  // kept from line to line, as the display loop keeps it
  for (auto _ : state) {
    for (const std::string& line : lines) {
      expandLineInto(line, user(), true, pause, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(totalSize(lines)));
}

void scanLines(benchmark::State& state,
               const std::vector<std::string>& lines) {
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(scanCrAndAt(line));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(totalSize(lines)));
}

// Collects each benchmark's bytes per second as it is reported, so the
// summary can set every figure against its baseline.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter()
      : ConsoleReporter(::isatty(STDOUT_FILENO) == 1 ? OO_ColorTabular
                                                     : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median stands for the benchmark.
      const bool single = run.run_type == Run::RT_Iteration;
      if (!single && run.aggregate_name != "median") continue;
      auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      rates_[run.run_name.function_name] = it->second.value;
    }
  }

  // Prints one line per measured loop: its rate, its baseline's rate and
  // how many times longer it takes than the baseline.
  void printSummary(const std::vector<std::pair<std::string, std::string>>&
                        pairs) const {
    std::printf("\nsummary (time per byte as a multiple of the memchr scan "
                "of the same bytes)\n");
    for (const auto& [measured, baseline] : pairs) {
      auto m = rates_.find(measured);
      auto b = rates_.find(baseline);
      if (m == rates_.end() || b == rates_.end() || m->second <= 0) continue;
      std::printf("ratio %-24s %9.1f MB/s  memchr %9.1f MB/s  %6.2fx\n",
                  measured.c_str(), m->second / 1e6, b->second / 1e6,
                  b->second / m->second);
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace
}  // namespace doorman::bench

int main(int argc, char** argv) {
  using namespace doorman::bench;
  const std::string plain = plainFile();
  const std::string odd = oddFile();
  const std::vector<std::string> noAt = linesWithoutAt();
  const std::vector<std::string> tokens = linesWithTokens();
  const std::vector<std::string> colour = linesDenseWithColour();

  std::vector<std::pair<std::string, std::string>> pairs;
  auto fileCase = [&](const std::string& name, const std::string& data) {
    benchmark::RegisterBenchmark(("readLine/" + name).c_str(), readLines, data);
    benchmark::RegisterBenchmark(("memchr/readLine-" + name).c_str(), scanFile,
                                 data);
    pairs.emplace_back("readLine/" + name, "memchr/readLine-" + name);
  };
  auto lineCase = [&](const std::string& name,
                      const std::vector<std::string>& lines) {
    benchmark::RegisterBenchmark(("expandLine/" + name).c_str(), expandLines,
                                 lines);
    benchmark::RegisterBenchmark(("memchr/expandLine-" + name).c_str(),
                                 scanLines, lines);
    pairs.emplace_back("expandLine/" + name, "memchr/expandLine-" + name);
  };
  fileCase("crlf", plain);
  fileCase("odd-line-ends", odd);
  lineCase("no-at", noAt);
  lineCase("tokens", tokens);
  lineCase("colour-dense", colour);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary(pairs);
  benchmark::Shutdown();
  return 0;
}
