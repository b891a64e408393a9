// The least a door on a telnet socket can do with a display file: read it
// in 64 KiB blocks, write each block unchanged to standard output (the
// local screen), and send on descriptor 3 a copy with each CR LF turned
// into LF CR and each 0xFF doubled, as telnet needs. One memchr search
// runs for each of the two bytes (a line that holds a 0xFF is copied byte
// by byte from there on); no line is read, nothing is expanded and nothing
// is checked. On a file with no "@", no CR or LF apart from CR LF
// pairs, no 0x1A and a CR LF at its end, its bytes on descriptor 3 are the
// door's; bench/whole_program.py checks that before it times the two.
//
// usage: least_copy FILE
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr char kIac = '\xff';

bool sendAll(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(3, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

const char* find(const char* p, const char* end, char c) {
  const void* q = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return q != nullptr ? static_cast<const char*>(q) : end;
}

// Copies [p, end) to `out` with CR LF as LF CR and 0xFF doubled; returns
// the end of what it wrote. A CR that ends the block is left to the next
// one, which may start with its LF: `heldCr` says so on the way out and in.
char* wire(const char* p, const char* end, char* out, bool& heldCr) {
  if (heldCr) {
    heldCr = false;
    if (p < end && *p == '\n') {
      *out++ = '\n';
      *out++ = '\r';
      ++p;
    } else {
      *out++ = '\r';
    }
  }
  const char* cr = find(p, end, '\r');
  const char* iac = find(p, end, kIac);
  for (;;) {
    const char* q = cr < iac ? cr : iac;
    std::memcpy(out, p, static_cast<std::size_t>(q - p));
    out += q - p;
    if (q == end) return out;
    if (q == iac) {
      // The rest of the line byte by byte, each 0xFF written twice. A
      // memchr for each one would cost far more on art dense in them.
      for (p = q; p < cr; ++p) {
        out[0] = *p;
        out[1] = kIac;
        out += *p == kIac ? 2 : 1;
      }
      iac = find(p, end, kIac);
      continue;
    }
    if (q + 1 == end) {
      heldCr = true;
      return out;
    }
    if (q[1] == '\n') {
      *out++ = '\n';
      *out++ = '\r';
      p = q + 2;
    } else {
      *out++ = '\r';
      p = q + 1;
    }
    cr = find(p, end, '\r');
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: least_copy FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::vector<char> in(kBlock);
  // Every byte doubled at worst, a CR held from the block before, and the
  // 0xFF that the doubling loop writes one past its last byte.
  std::vector<char> out(2 * kBlock + 2);
  bool heldCr = false;
  ssize_t n;
  while ((n = ::read(fd, in.data(), in.size())) > 0) {
    if (::write(1, in.data(), static_cast<std::size_t>(n)) != n) return 1;
    const char* const end =
        wire(in.data(), in.data() + n, out.data(), heldCr);
    if (!sendAll(out.data(), static_cast<std::size_t>(end - out.data())))
      return 1;
  }
  if (n < 0) return 1;
  return heldCr && !sendAll("\r", 1) ? 1 : 0;
}
