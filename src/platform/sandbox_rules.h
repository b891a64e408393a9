// The rules of the door's seccomp filter (platform/sandbox.h): the calls
// the rest of a run makes once it is set up. sandbox_filter_maker makes
// the filter of them with libseccomp when the door is built, for the
// architecture it is built for; platform/sandbox.cpp loads it, after
// checking that the numbers it was made with are the door's own.
#pragma once

// The kernel's own termios2 and its requests, as serial/terminal.cpp
// uses them: <termios.h> cannot be included beside them.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

namespace doorman::sandbox_rules {

// Every call the run makes once it is set up, by the part of the run that
// needs it. A name the architecture does not have (poll on arm64, the
// *_time64 calls on a 64-bit system, send and recv where the C library
// sends through sendto and recvfrom) is passed over.
inline constexpr const char* kAllowed[] = {
    // Reading the display file, the caller's line, the keyboard and the
    // stop pipe.
    "read", "recvfrom", "recv",
    // Writing to the caller's line, the screen, the log's file and its
    // socket to syslog, and the stop pipe (in the signal handler).
    "write", "sendto", "send",
    // The door's one wait: poll on the line, the keyboard and the stop
    // pipe, with a time limit.
    "poll", "ppoll", "ppoll_time64",
    // A wait that SIGSTOP and SIGCONT cut short goes on.
    "restart_syscall",
    // The clock, where the C library reads it through the kernel: the PC
    // clock, the waits' deadlines, the log's time and seconds.
    "clock_gettime", "clock_gettime64", "time",
    // Memory for the C++ runtime: the heap, large blocks mapped apart.
    "brk", "munmap",
    // The C library's locks, and the name lookup's thread, which may still
    // be running (a TCP line named by host): its lock, its malloc arena
    // growing (mprotect, below) and its end.
    "futex", "futex_time64", "madvise", "rt_sigprocmask", "exit",
    // Closing the files, the line, the log and the pipes at the end.
    "close",
    // The stop signal's handler returning.
    "rt_sigreturn", "sigreturn",
    // The door's end.
    "exit_group",
};

// The sanitizer build's runtimes also need: a pipe, through which
// UndefinedBehaviorSanitizer's check of a call's object learns whether
// memory may be read, and the signal stack and the thread's id, which
// AddressSanitizer looks up at every throw. Only that build's filter
// allows them.
inline constexpr const char* kSanitizerAllowed[] = {"pipe2", "pipe",
                                                    "sigaltstack", "gettid"};

// Memory may be mapped (large blocks) and protected (a thread's malloc
// arena growing), but never made executable: their third argument without
// kNoExec's bits.
inline constexpr const char* kMappings[] = {"mmap", "mmap2", "mprotect"};
inline constexpr unsigned long kNoExec = PROT_EXEC;

// The terminal requests of the rest of the run, ioctl's second argument:
// putting back the caller's line (termios2 where the system takes it,
// termios where it does not) and the keyboard's settings (the C library's
// tcsetattr reads them back), the modem lines (the carrier, DCD, and at
// the end DTR and RTS as they were), and the output queue that a device's
// send waits on. Not among them: TIOCSTI (typing into a terminal), taking
// a controlling terminal, or any other request.
inline constexpr unsigned long kTerminalRequests[] = {
    TCGETS, TCSETS, TCSETS2, TIOCMGET, TIOCMSET, TIOCOUTQ,
};

}  // namespace doorman::sandbox_rules
