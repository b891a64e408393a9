/*
 * Lays the CheckReport out as numbered steps for a person to read. reportText makes one Writer and
 * hands it to a function per step; each adds its heading and lines to the Writer's string, which
 * is taken out at the end. The steps only read the report, and they tell from its empty optionals
 * how far the run got: a step without data prints why, or that it was not reached. Colour is
 * decided once, in the Writer, so the steps need not ask about it.
 */
#include "check/report_text.h"

#include <cstdio>

namespace doorman {

namespace {

// Collects the report in memory and owns its layout: three blanks before each line of a step, and
// escape codes only when colour is on.
class Writer {
 public:
  explicit Writer(bool colour) : colour_(colour) {}

  void heading(int step, const std::string& text) {
    out_ += "\n" + paint("1", std::to_string(step) + ". " + text) + "\n";
  }
  void line(const std::string& text) { out_ += "   " + text + "\n"; }
  // The "! " stays without colour, so a problem still stands out in a file or a pipe.
  void problem(const std::string& text) {
    out_ += "   " + paint("31", "! " + text) + "\n";
  }
  void notReached() { line("(not reached)"); }
  // The closing code resets every attribute, so painted text must not be nested: the inner reset
  // would end the outer colour too.
  std::string paint(const char* code, const std::string& text) const {
    if (!colour_) return text;
    return std::string("\x1b[") + code + "m" + text + "\x1b[0m";
  }
  void raw(const std::string& text) { out_ += text; }
  // Moves the text out, so this is the last call on a Writer.
  std::string take() { return std::move(out_); }

 private:
  bool colour_;
  std::string out_;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Pads on the right and never cuts: "12" at width 3 gets one blank, while a longer text keeps its
// length and pushes the column over.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

void directories(Writer& w, const CheckReport& r) {
  w.heading(1, "Directories");
  // An empty name stands for a drop file kind the door does not read, so this comes before any
  // look at the directories.
  if (r.dropFileName.empty()) {
    w.problem("DOORMAN_DROPFILE names a drop file the door does not read");
    return;
  }
  if (!r.systemDir) {
    w.line("command line " + quoted(r.commandLine));
    w.problem(r.commandLineProblem);
    return;
  }
  // Both optionals are dereferenced after a test of systemDir alone, so the report must set the
  // two together.
  const std::pair<const char*, const DirectoryReport*> dirs[] = {
      {"system directory ", &*r.systemDir},
      {"display directory", &*r.displayDir}};
  for (const auto& [name, dir] : dirs) {
    if (dir->host) {
      w.line(std::string(name) + "  " + dir->dos + "  ->  " + *dir->host);
    } else {
      w.line(std::string(name) + "  " + dir->dos);
      w.problem(dir->problem);
    }
  }
}

void dropFile(Writer& w, const CheckReport& r) {
  w.heading(2, "Drop file");
  if (!r.drop) {
    // Having directories means the drop file was looked for, so its absence is a failure; without
    // them this step never began.
    if (r.systemDir) {
      w.problem(r.dropFileName + " cannot be read: " + r.failure);
    } else {
      w.notReached();
    }
    return;
  }
  const DropReport& d = *r.drop;
  w.line(d.name + " (" + d.path + ")");
  for (const DropValueReport& v : d.values) {
    // A yes or no is the door's reading of some other text, so the note would follow nearly every
    // such line. For other values it shows only where the text differs: "012" taken as 12 adds
    // "(read as 12)".
    const bool yesNo = v.value == "yes" || v.value == "no";
    w.line(padded(v.name, 17) + " " + padded(v.value, 8) + " line " +
           padded(std::to_string(v.line), 3) + " " + quoted(v.text) +
           (yesNo || v.text == v.value ? "" : "  (read as " + v.value + ")"));
  }
  // The failed value is kept apart from the values listed above, and the derived speeds are
  // printed only when there is none.
  if (d.failed) {
    w.problem("line " + std::to_string(d.failed->line) + " (" + d.failed->name +
              ") " + quoted(d.failed->text) + ": " + r.failure);
  } else {
    // Derived from the values above; the port's only counts for a remote
    // caller (the link below says which this is).
    w.line("derived speeds: the port " + std::to_string(d.portSpeed) +
           " bit/s, the drain estimate " + std::to_string(d.linkSpeed) +
           " bit/s");
  }
  if (d.localTakenAsRemote) {
    w.line("comm type 0 (local), but DOORMAN_COM1 is set: a remote caller "
           "on the line it names");
  }
}

void displayFile(Writer& w, const CheckReport& r) {
  w.heading(3, "Display file");
  if (r.tried.empty()) {
    w.notReached();
    return;
  }
  for (std::size_t i = 0; i < r.tried.size(); ++i) {
    // The search stops at the first hit, so only the last name tried can be the one found. With
    // two names and a chosen file, the first prints as missing and the second as found.
    const bool found = r.chosen && i + 1 == r.tried.size();
    w.line("tried " + padded(r.tried[i], 24) +
           (found ? " found: " + *r.chosen : " missing"));
  }
  if (r.chosen) {
    w.line("chosen " + *r.chosen +
           (r.displaySize ? " (" + std::to_string(*r.displaySize) + " bytes)"
                          : ""));
  } else {
    w.problem("no display file: the door ends without showing anything");
  }
}

void userRecord(Writer& w, const CheckReport& r) {
  w.heading(4, "User record");
  if (!r.user) {
    // Without a record, userFailed tells a failed step from one the run never came to.
    if (r.userFailed) {
      w.problem(r.failure);
    } else {
      w.notReached();
    }
    return;
  }
  const UserReport& u = *r.user;
  if (u.fromDropFile) {
    w.line("record " + std::to_string(u.record) +
           ": the names come from DOOR32.SYS; the user file is not read");
  } else if (u.wouldCreate) {
    w.line("MWORK\\USERS.DAT is missing: the door would create it empty");
  }
  // Also printed after the line about a missing user file; only names from the drop file make the
  // offset meaningless.
  if (!u.fromDropFile) {
    w.line("record " + std::to_string(u.record) + " at offset " +
           std::to_string(u.offset) +
           (u.pastEnd ? " (past the end of the file: its missing bytes read "
                        "as 0x00)"
                      : ""));
  }
  if (u.read) {
    w.line("first name " + quoted(u.firstName) + ", last name " +
           quoted(u.lastName));
    w.line("subscription date " + quoted(u.subscriptionDate) + ", alias " +
           quoted(u.alias));
  } else {
    w.problem(r.failure);
  }
}

void link(Writer& w, const CheckReport& r) {
  w.heading(5, "Link");
  if (r.local) {
    w.line("local caller (serial port 0 or less): no link, the local screen "
           "and keyboard");
    return;
  }
  if (!r.link || !r.request) {
    // An empty optional does not equal 0, so an unknown port passes both this test and the next
    // and prints as not reached.
    if (r.port == 0) {
      w.line("local caller (serial port 0 or less), as the drop file says: "
             "the run ends before this step");
    } else if (r.port) {
      w.line("serial port " + std::to_string(*r.port) +
             ", as the drop file says: the run ends before the line is "
             "opened");
    } else {
      w.notReached();
    }
    return;
  }
  const LinkCheck& l = *r.link;
  w.line("serial port " + std::to_string(r.request->commPort) + ": " +
         l.description + " (" + l.source + ": " + l.line + ")");
  // Said only of a usable line; an unusable one gets its problem as the step's last line instead.
  if (l.usable && !l.checked) {
    w.line("(described, not tried: the check opens no line)");
  }
  w.line(r.request->portSpeed > 0
             ? std::to_string(r.request->portSpeed) + " bit/s"
             : std::string("the rate is left as it is"));
  w.line(r.request->ctsFlow ? "hardware flow control (RTS/CTS)"
                            : "no flow control");
  if (r.pace) {
    // Two decimals, which std::to_string cannot give: 1.5 prints as 1.50, not 1.500000. snprintf
    // cuts a longer number to fit the buffer.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", r.pace->seconds);
    w.line("paced at " + std::to_string(r.pace->speed) + " bit/s (" +
           (r.pace->fromConnection ? "the connection speed, " +
                                         r.pace->where
                                   : "the option " + r.pace->where) +
           "): the " + std::to_string(r.pace->bytes) +
           " bytes on the line take " + seconds + " s");
    if (r.pace->device) {
      w.line("(a device with modem lines paces itself, and there the option "
             "changes nothing; a pseudo-terminal has none and is paced)");
    }
  }
  if (!l.usable) w.problem(l.problem);
}

void drain(Writer& w, const CheckReport& r) {
  w.heading(6, "Drain wait");
  if (r.local) {
    w.line("none: a local caller has no line to drain");
    return;
  }
  if (!r.drainSeconds) {
    w.notReached();
    return;
  }
  w.line("the door waits " + std::to_string(*r.drainSeconds) +
         " s at the end for the line to drain");
  // Both numbers appear only when they differ, as with an estimate of 12 and a wait of 0; equal
  // ones would say the same thing twice.
  if (r.drainEstimate && *r.drainEstimate != *r.drainSeconds) {
    w.line("(the file's size gives " + std::to_string(*r.drainEstimate) +
           " s; a pause cleared it)");
  }
  if (r.sendSeconds) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", *r.sendSeconds);
    w.line("the " + std::to_string(r.bytesSent) + " bytes sent take " +
           seconds + " s at " + std::to_string(r.drop ? r.drop->linkSpeed : 0) +
           " bit/s");
  }
}

void display(Writer& w, const CheckReport& r) {
  w.heading(7, "Display");
  if (!r.facts) {
    w.notReached();
    return;
  }
  for (const Finding& f : r.findings) {
    std::string where =
        f.line == 0 ? "file" : "line " + std::to_string(f.line);
    if (f.column) where += ", column " + std::to_string(*f.column);
    const std::string text = padded(where + ":", 20) + " " + f.message;
    // These kinds print as problems; any kind not named here, a new one included, prints as a
    // plain line.
    if (f.kind == "ends" || f.kind == "unclosed-ends" ||
        f.kind == "lf-line-ends") {
      w.problem(text);
    } else {
      w.line(text);
    }
  }
  // A "+" follows the file's line count when the count is not complete, as in "40 of 1000+".
  w.line("lines shown: " + std::to_string(r.linesShown) + " of " +
         std::to_string(r.facts->lines) +
         (r.facts->linesComplete ? "" : "+") + " in the file" +
         (r.pauses ? "; pauses: " + std::to_string(r.pauses) : ""));
}

// Any verdict other than the two named falls to the last branch. A partial one puts its reason
// after "at", so that text has to read as a place.
void verdict(Writer& w, const CheckReport& r) {
  w.heading(8, "Verdict");
  if (r.verdict == "whole") {
    w.line(w.paint("32", "the whole screen is shown"));
  } else if (r.verdict == "partial") {
    w.line(w.paint("33", "the display ends early, at " + r.reason));
  } else {
    w.line(w.paint("31", "nothing is shown: " + r.reason));
  }
}

// Unlike the other steps, this one leaves out even its heading when there is nothing to report.
void sandbox(Writer& w, const CheckReport& r) {
  if (!r.sandbox) return;
  w.heading(9, "Sandbox");
  if (r.sandbox->on) {
    w.line(w.paint("32", "on: once the run is set up, the door can no longer "
                         "open a file, start a program or make a "
                         "connection"));
  } else {
    w.line(w.paint("33", "off: " + r.sandbox->reason +
                             "; the door runs without it"));
  }
}

}  // namespace

std::string reportText(const CheckReport& r, bool colour) {
  Writer w(colour);
  w.raw("doorman-check: " + r.commandLine + "\n");
  // Stands above step 1, since the run log belongs to none of the steps.
  if (!r.runLogProblem.empty()) {
    w.problem("DOORMAN_LOG=" + escapedBytes(r.runLog) + ": " + r.runLogProblem);
  }
  // Each function carries its own heading number, so a change in the order of these calls needs
  // the numbers changed too.
  directories(w, r);
  dropFile(w, r);
  displayFile(w, r);
  userRecord(w, r);
  link(w, r);
  drain(w, r);
  display(w, r);
  verdict(w, r);
  sandbox(w, r);
  return w.take();
}

}  // namespace doorman
