// Stands in for doorman.exe behind door32.cmd in the zip's test: prints
// its folder, each argument it was given and the door's two settings, one
// a line.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

int main(int argc, char** argv) {
  std::printf("program %s\n", argv[0]);
  for (int i = 1; i < argc; ++i) std::printf("arg %s\n", argv[i]);
  for (const char* name : {"DOORMAN_COM1", "DOORMAN_DROPFILE"}) {
    const char* value = std::getenv(name);
    std::printf("%s=%s\n", name, value ? value : "(unset)");
  }
  return 0;
}
