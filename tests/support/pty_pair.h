// A pseudo-terminal made by the test: the test holds the master, the door
// (or the unit under test) opens the slave.
#pragma once

#include <termios.h>

#include <string>

namespace doorman::test {

// A pseudo-terminal pair: the test holds the master, the door opens the
// slave by name.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // Opens the slave here as well (once; closed with the pair), for tests
  // that hand it to the door's platform layer themselves.
  int openSlave();
  // The slave's settings, read and set through the master.
  termios settings() const;
  void setSettings(const termios& t);
  // Reads what arrives on the master until `count` bytes came or nothing
  // came for `quietMs`.
  std::string read(std::size_t count, int quietMs = 2000);
  void write(const std::string& bytes);
  void hangUp();  // closes the master

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

bool sameSettings(const termios& a, const termios& b);

}  // namespace doorman::test
