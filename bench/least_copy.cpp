// The least a door could do with a display file on a socket: read it in
// 64 KiB blocks, write each block to standard output (the local screen),
// copy it with each CR LF turned into LF CR and send the copy on
// descriptor 3. No line is read, nothing is expanded, no 0xFF is doubled.
// bench/run times it against cat, beside the door, to show what part of
// the door's time is the copying itself.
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

bool sendAll(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(3, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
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
  std::vector<char> out(kBlock);
  ssize_t n;
  while ((n = ::read(fd, in.data(), in.size())) > 0) {
    if (::write(1, in.data(), static_cast<std::size_t>(n)) != n) return 1;
    std::memcpy(out.data(), in.data(), static_cast<std::size_t>(n));
    char* const end = out.data() + n;
    for (char* p = out.data();
         (p = static_cast<char*>(std::memchr(p, '\r', end - p))) != nullptr &&
         p + 1 < end;
         p += 2) {
      p[0] = '\n';
      p[1] = '\r';
    }
    if (!sendAll(out.data(), static_cast<std::size_t>(n))) return 1;
  }
  return n < 0 ? 1 : 0;
}
