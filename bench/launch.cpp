// bench_launch RUNS STDIN STDOUT PROGRAM [ARGS...]
//
// Runs PROGRAM RUNS times, one after the other, with standard input read
// from STDIN and standard output written to STDOUT, and prints one line per
// run: wall nanoseconds (spawn to reaped), user and system microseconds,
// peak resident KiB and the exit status (128 + n for a signal). A child's
// peak resident size counts the memory of the process that spawned it up to
// the exec, so this launcher is linked statically and stays small.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

long long nowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

long long microseconds(const timeval& tv) {
  return tv.tv_sec * 1000000LL + tv.tv_usec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s RUNS STDIN STDOUT PROGRAM [ARGS...]\n",
                 argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, argv[2], O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, argv[3],
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (int i = 0; i < runs; ++i) {
    const long long start = nowNs();
    pid_t pid;
    const int error =
        posix_spawn(&pid, argv[4], &actions, nullptr, argv + 4, environ);
    if (error != 0) {
      std::fprintf(stderr, "bench_launch: cannot run %s\n", argv[4]);
      return 1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
      std::perror("bench_launch: wait4");
      return 1;
    }
    const long long wall = nowNs() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status)
                                       : 128 + WTERMSIG(status);
    std::printf("%lld %lld %lld %ld %d\n", wall, microseconds(usage.ru_utime),
                microseconds(usage.ru_stime), usage.ru_maxrss, code);
  }
  posix_spawn_file_actions_destroy(&actions);
  return 0;
}
