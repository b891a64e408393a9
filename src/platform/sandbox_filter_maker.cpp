// Makes the door's seccomp filter as the door is built: libseccomp, which
// knows each architecture's system calls, turns the rules of
// platform/sandbox_rules.h into the filter's program for the architecture
// the door is built for, and this writes it out as a header that
// platform/sandbox.cpp loads as it is. It runs on the machine that builds
// the door, which a cross-build's target is not.
//
//   sandbox_filter_maker ARCH OUT [--sanitizer]
//
// ARCH is libseccomp's name of the door's architecture (x86_64, aarch64 or
// arm); OUT the header to write; --sanitizer adds the calls of the
// sanitizer build's runtimes.
#include <linux/filter.h>
#include <seccomp.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sandbox_rules.h"

namespace {

using namespace doorman::sandbox_rules;

// libseccomp writes the program in the architecture's byte order; these
// three are little-endian, as the build machine must be.
static_assert(std::endian::native == std::endian::little);
constexpr const char* kArchitectures[] = {"x86_64", "aarch64", "arm"};

struct FilterFree {
  void operator()(void* ctx) const { seccomp_release(ctx); }
};
using Filter = std::unique_ptr<void, FilterFree>;

void check(int rc, const std::string& what) {
  if (rc != 0) {
    throw std::runtime_error("libseccomp: " + what + ": " +
                             std::strerror(-rc));
  }
}

// Allows each call of `names` the architecture has, on `conditions`.
void allow(scmp_filter_ctx ctx, std::uint32_t arch,
           std::span<const char* const> names,
           std::span<const scmp_arg_cmp> conditions = {}) {
  for (const char* name : names) {
    if (seccomp_syscall_resolve_name_arch(arch, name) < 0) continue;
    // Rules name their call by the build machine's number (or libseccomp's
    // own, for a call it does not have); libseccomp turns it into the
    // architecture's.
    check(seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW,
                                 seccomp_syscall_resolve_name(name),
                                 static_cast<unsigned>(conditions.size()),
                                 conditions.data()),
          name);
  }
}

std::vector<sock_filter> make(const std::string& archName, bool sanitizer) {
  bool known = false;
  for (const char* name : kArchitectures) known = known || archName == name;
  const std::uint32_t arch = seccomp_arch_resolve_name(archName.c_str());
  if (!known || arch == 0) {
    throw std::runtime_error("no filter for the architecture " + archName);
  }
  const Filter filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter) throw std::runtime_error("libseccomp cannot make a filter");
  scmp_filter_ctx ctx = filter.get();
  check(seccomp_arch_remove(ctx, SCMP_ARCH_NATIVE), "the build machine");
  check(seccomp_arch_add(ctx, arch), archName);
  // A call of another system call table (a 32-bit call of a 64-bit
  // process) fails as every refused call does.
  check(seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)),
        "the other architectures' action");
  // The calls in a tree rather than a row: the kernel tries the filter on
  // every call number as it loads it, and a row makes that twice as long.
  check(seccomp_attr_set(ctx, SCMP_FLTATR_CTL_OPTIMIZE, 2), "the tree");
  allow(ctx, arch, kAllowed);
  if (sanitizer) allow(ctx, arch, kSanitizerAllowed);
  const scmp_arg_cmp noExec[] = {SCMP_A2(SCMP_CMP_MASKED_EQ, kNoExec, 0)};
  allow(ctx, arch, kMappings, noExec);
  for (const unsigned long request : kTerminalRequests) {
    // The kernel reads the request as 32 bits.
    const scmp_arg_cmp is[] = {
        SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, request)};
    const char* const ioctl[] = {"ioctl"};
    allow(ctx, arch, ioctl, is);
  }

  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(),
                                                            std::fclose);
  if (!file) throw std::runtime_error("no scratch file for the program");
  check(seccomp_export_bpf(ctx, fileno(file.get())), "the program");
  std::rewind(file.get());
  std::vector<sock_filter> program;
  for (sock_filter op; std::fread(&op, sizeof op, 1, file.get()) == 1;) {
    program.push_back(op);
  }
  if (program.empty() || program.size() > BPF_MAXINSNS) {
    throw std::runtime_error("libseccomp made a program of " +
                             std::to_string(program.size()) + " instructions");
  }
  return program;
}

std::string hex(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

std::string header(const std::string& arch, bool sanitizer,
                   const std::vector<sock_filter>& program) {
  std::string out =
      "// Made by sandbox_filter_maker with libseccomp, for " + arch +
      (sanitizer ? " and the sanitizer build" : "") +
      ": the door's seccomp filter\n"
      "// (platform/sandbox_rules.h). Not to be edited.\n"
      "#pragma once\n\n"
      "#include <linux/filter.h>\n\n"
      "namespace doorman::sandbox_filter {\n\n"
      "// The numbers the checks were made with.\n"
      "inline constexpr unsigned long kNoExec = " +
      hex(kNoExec) +
      ";\n"
      "inline constexpr unsigned long kTerminalRequests[] = {";
  for (const unsigned long request : kTerminalRequests) {
    out += hex(request) + ", ";
  }
  out += "};\n\ninline constexpr sock_filter kProgram[] = {\n";
  for (const sock_filter& op : program) {
    char line[64];
    std::snprintf(line, sizeof line, "    {0x%02x, %u, %u, 0x%08x},\n",
                  op.code, op.jt, op.jf, op.k);
    out += line;
  }
  out += "};\n\n}  // namespace doorman::sandbox_filter\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool sanitizer = args.size() == 3 && args[2] == "--sanitizer";
  if (args.size() != 2 && !sanitizer) {
    std::cerr << "usage: sandbox_filter_maker ARCH OUT [--sanitizer]\n";
    return 2;
  }
  try {
    const std::string text =
        header(args[0], sanitizer, make(args[0], sanitizer));
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + args[1]);
  } catch (const std::exception& e) {
    std::cerr << "sandbox_filter_maker: " << e.what() << "\n";
    std::remove(args[1].c_str());
    return 1;
  }
  return 0;
}
