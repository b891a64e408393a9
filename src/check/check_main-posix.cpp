// doorman-check's entry on Linux: the arguments are the bytes as given.
#include "check/check_main.h"

int main(int argc, char** argv) { return doorman::checkMain(argc, argv); }
