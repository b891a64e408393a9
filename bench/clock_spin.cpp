// Reads the monotonic clock in a tight loop for about one second and never
// sleeps: what a waiting loop that spins costs (close to 100% of a core).
#include <time.h>

int main() {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = (now.tv_sec - start.tv_sec) * 1000000000LL +
                         (now.tv_nsec - start.tv_nsec);
    if (ns >= 1000000000LL) return 0;
  }
}
