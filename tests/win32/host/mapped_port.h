// A pseudo-terminal that wine's programs reach as a COM port, as a test's
// caller on a serial line: the test holds the master (pty()), wine opens
// the slave as \\.\COMn. The mapping is wine's own, the registry value
// HKLM\Software\Wine\Ports COMn = the slave's path; wine reads it when its
// session starts, so the session already running gets the link in the
// prefix's dosdevices that it would have made from it. Each port takes a
// number of its own (20 and up, held by a lock file), so tests may run side
// by side. Before wine sees the slave, a process of the test's holds it as
// its controlling terminal: otherwise wineserver takes it as its own and
// floods its output when the test hangs up.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/pty_pair.h"

namespace doorman::test {

class MappedPort {
 public:
  MappedPort();
  ~MappedPort();
  MappedPort(const MappedPort&) = delete;
  MappedPort& operator=(const MappedPort&) = delete;
  // "COMn", as the door's values and CreateFile name it.
  const std::string& name() const { return name_; }
  PtyPair& pty() { return pty_; }

 private:
  void release();  // the holder and the number

  PtyPair pty_;
  std::string name_;
  std::string link_;
  int lock_ = -1;
  pid_t holder_ = -1;
};

}  // namespace doorman::test
