#!/usr/bin/env python3
"""Whole-program benchmarks of the doorman binary, run by bench/run.

Every figure is measured in this run on inputs made here in a temporary
directory, printed with its budget and whether it holds. The last line is
"N of M budgets held". The exit status is 0 whatever the budgets say, and 1
when a measurement itself broke (a door that sent the wrong bytes, a child
that failed, a pseudo-terminal that went quiet).

usage: whole_program.py BUILD_DIR [SECTION...]

With SECTION names (micro, startup, big, pty, idle, many, telnet, sockets,
pace, stall) only those run.
"""

import os
import resource
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import termios
import time
import tty

USER_NAME = b"JOHN SMITH"
USER_ALIAS = b"JS"
RECORD = 25
PROMPT = b"Press any key to continue!"


class Broken(Exception):
    """A measurement that could not be taken."""


# --- Budgets ----------------------------------------------------------------
#
# Every budget in one place: the figure it bounds, its limit, and why the
# limit is what it is. Each section reports its figures against these keys.


class Budget:
    def __init__(self, figure, limit, holds, why):
        self.figure = figure
        self.limit = limit
        self.holds = holds
        self.why = why


BUDGETS = {
    "micro.no-at": Budget(
        "expandLine on lines without @, against a memchr scan for CR and @",
        "<= 3x", lambda ratio: ratio <= 3.0,
        "most lines of a screen are plain; expanding them may cost little "
        "more than finding their ends"),
    "startup.vs-cat": Budget(
        "start-up and a local run of a 4 KiB screen, against cat of it",
        "<= 1.5x", lambda ratio: ratio <= 1.5,
        "the door starts for every caller on every node; a small screen "
        "must cost about what copying it costs"),
    "big.throughput": Budget(
        "a 256 MiB display file, local run to /dev/null",
        ">= 300 MB/s", lambda rate: rate >= 300,
        "a large screen must never be the slow part of a run"),
    "big.rss": Budget(
        "peak resident memory of that run",
        "< 8 MiB", lambda kib: kib < 8 * 1024,
        "the door streams its file: memory must not grow with its size"),
    "pty.vs-cat": Budget(
        "16 MiB over a pseudo-terminal to the last byte read, against cat",
        "<= 1.25x", lambda ratio: ratio <= 1.25,
        "a line that paces nothing should run at the kernel's speed"),
    "idle.pause": Budget(
        "processor time of one door during a 30 s remote pause",
        "< 1 %", lambda pct: pct < 1.0,
        "a waiting door must be all but free: sysops run many nodes"),
    "idle.drain": Budget(
        "processor time of one door during a 10 s drain wait",
        "< 1 %", lambda pct: pct < 1.0,
        "the drain wait sleeps like the pause"),
    "many.cpu": Budget(
        "1000 doors in a remote pause, processor time of all together",
        "< 2 %", lambda pct: pct < 2.0,
        "a board's scale is its nodes: a small machine hosting a thousand "
        "must stay idle while they wait"),
    "many.latency": Budget(
        "time from a key to that door's next output, worst of 1000",
        "< 20 ms", lambda seconds: seconds < 0.020,
        "a sleeping door must still answer a key at once"),
    "many.pss-median": Budget(
        "proportional set size of a door in a remote pause, median",
        "< 512 KiB", lambda kib: kib < 512,
        "every waiting node holds a door in memory; the shared libraries "
        "are shared, what is the door's own must stay small"),
    "many.pss-max": Budget(
        "proportional set size of a door in a remote pause, largest",
        "< 1 MiB", lambda kib: kib < 1024,
        "no door may cost much more than the others"),
    "telnet.vs-least": Budget(
        "16 MiB of plain lines through fd:3,telnet on a socket pair, "
        "against least_copy doing the same wire work",
        "<= 1.75x", lambda ratio: ratio <= 1.75,
        "telnet on an inherited socket is how Linux hosts run doors; the "
        "door's rules take some four searches a line (CR, LF, @, 0xFF) to "
        "least_copy's two (CR, 0xFF), and the door already sends far "
        "faster than any caller reads: the limit guards against a "
        "regression, with room for the machine's noise"),
    "telnet.dense-ff": Budget(
        "16 MiB dense in 0xFF through fd:3,telnet, against least_copy "
        "doubling the same 0xFFs",
        "<= 1.5x", lambda ratio: ratio <= 1.5,
        "every 0xFF is doubled on the way; art full of them must not crawl"),
    "sockets.cpu": Budget(
        "1000 doors in a remote pause on sockets, processor time of all",
        "< 2 %", lambda pct: pct < 2.0,
        "as on pseudo-terminals: waiting doors must leave the machine idle"),
    "sockets.latency": Budget(
        "time from a key to that door's next output on sockets, worst of 1000",
        "< 20 ms", lambda seconds: seconds < 0.020,
        "as on pseudo-terminals: a key ends a pause at once"),
    "sockets.pss-median": Budget(
        "proportional set size of a door paused on a socket, median",
        "< 512 KiB", lambda kib: kib < 512,
        "as on pseudo-terminals"),
    "sockets.pss-max": Budget(
        "proportional set size of a door paused on a socket, largest",
        "< 1 MiB", lambda kib: kib < 1024,
        "as on pseudo-terminals"),
    "stall.rss": Budget(
        "peak resident memory of a 64 MiB remote run whose reader stalls",
        "< 8 MiB", lambda kib: kib < 8 * 1024,
        "a caller who stops reading must not make the door hold the screen"),
    "pace.time": Budget(
        "a 64 KiB screen on fd:3,pace at 115,200 bit/s, start to the last "
        "byte, less start-up, against its line time",
        "within 2 %", lambda pct: abs(pct) <= 2.0,
        "a paced screen must arrive as a modem line would deliver it: "
        "never sooner, and not noticeably later"),
    "pace.cpu": Budget(
        "processor time of the door over that run",
        "< 1 %", lambda pct: pct < 1.0,
        "a door that sends slowly must sleep between its slices, like one "
        "that waits"),
}



# --- What the door is given ----------------------------------------------


def drop_file(port, baud, locked):
    """A drop file for record 25, ANSI, on `port` (0: local)."""
    lines = [b"x"] * 20
    lines[0] = str(RECORD).encode()
    lines[5] = b"Y"
    lines[11] = str(port).encode()
    lines[12] = str(baud).encode()
    lines[13] = str(locked).encode()
    lines[14] = b"N"
    lines[19] = b"N"
    return b"".join(line + b"\r\n" for line in lines)


def user_file():
    record = bytearray(256)
    record[0:len(USER_NAME)] = USER_NAME
    record[191:199] = b"12/24/93"
    record[200:200 + len(USER_ALIAS)] = USER_ALIAS
    return bytes(256 * (RECORD - 1)) + bytes(record)


class Tree:
    """A system and a display directory on drive C: in a directory of its
    own, and the environment that runs the door on them."""

    def __init__(self, base, name, drop, display):
        self.root = os.path.join(base, name)
        os.makedirs(os.path.join(self.root, "BBS", "MWORK"))
        os.makedirs(os.path.join(self.root, "DISPLAY"))
        self._write("BBS/ZARNEX.SYS", drop)
        self._write("BBS/MWORK/USERS.DAT", user_file())
        self.display = os.path.join(self.root, "DISPLAY", "%d.ANS" % RECORD)
        if isinstance(display, bytes):
            self._write("DISPLAY/%d.ANS" % RECORD, display)
        else:
            with open(self.display, "wb") as f:
                for block in display:
                    f.write(block)

    def _write(self, relative, data):
        with open(os.path.join(self.root, relative), "wb") as f:
            f.write(data)

    def env(self, port_device=None):
        env = {"PATH": "/usr/bin:/bin", "TZ": "UTC",
               "DOORMAN_DRIVE_C": self.root}
        env["DOORMAN_COM1"] = port_device or "/nonexistent/doorman-bench"
        return env


DOOR_ARGS = ["C:\\BBS", "C:\\DISPLAY"]



# --- What the door makes of a display file --------------------------------


def colour(background, foreground):
    attribute = b"5" if background >= 8 else b"0"
    return (b"\x1b[" + attribute + b";4" + str(background % 8).encode() +
            b";3" + str(foreground % 8).encode() + b"m")


def colour_digit(char):
    """A colour digit's value: a hex digit, anything else (or nothing) 0."""
    try:
        return int(char, 16)
    except ValueError:
        return 0


def expand(line):
    """The door's expansion of a line that holds an "@", for the tokens
    these inputs use: names, alias and colour codes. A colour code takes
    four bytes of the line with its appended blank, fewer at its end."""
    line += b" "
    out = bytearray()
    i = 0
    while True:
        p = line.find(b"@", i)
        if p < 0:
            break
        out += line[i:p]
        if line[p + 1:p + 2] == b"X":
            out += colour(colour_digit(line[p + 2:p + 3]),
                          colour_digit(line[p + 3:p + 4]))
            i = p + 4
            continue
        q = line.find(b"@", p + 1)
        if q < 0:
            raise Broken("an input line holds an unclosed @")
        token = line[p:q + 1]
        out += {b"@USER@": USER_NAME, b"@ALIAS@": USER_ALIAS}.get(token, b"")
        i = q + 1
    out += line[i:]
    return bytes(out)


def shown(line):
    return expand(line) if b"@" in line else line


# --- Inputs ----------------------------------------------------------------


def typical_screen():
    """A 4 KiB ANSI screen: escape sequences, block glyphs, colour codes and
    tokens on CR LF lines, a 0x1A and a 128-byte trailer behind it."""
    body = [
        b"\x1b[0m\x1b[2J\x1b[1;1H",
        b"@X1F" + b"\xc9" + b"\xcd" * 76 + b"\xbb",
        b"@X1F\xba@X1E   Welcome back, @USER@ (@ALIAS@)" + b" " * 20 + b"\xba",
    ]
    glyphs = [b"\xb0", b"\xb1", b"\xb2", b"\xdb", b"\xdc", b"\xdf"]
    n = 0
    while sum(len(x) + 2 for x in body) < 3700:
        art = b"".join(glyphs[(n + k) % len(glyphs)] * 6 for k in range(8))
        body.append(b"\x1b[%d;%dm" % (30 + n % 8, 40 + (n // 8) % 8) + art +
                    b"\x1b[0m @X%X7 line %02d" % (n % 8, n))
        n += 1
    body.append(b"@X07Thank you for calling, @USER@.")
    trailer = b"SAUCE00" + b"typical screen".ljust(35) + b" " * 86
    used = sum(len(x) + 2 for x in body)
    body.append(b" " * (4096 - 1 - len(trailer) - used - 2))
    data = b"".join(line + b"\r\n" for line in body) + b"\x1a" + trailer
    assert len(data) == 4096, len(data)
    return data, body


def line_blocks(texts, count):
    """`count` display lines with their CR LF, cycling through `texts`, in
    blocks of len(texts) lines."""
    block = b"".join(line + b"\r\n" for line in texts)
    full, rest = divmod(count, len(texts))
    for _ in range(full):
        yield block
    yield b"".join(line + b"\r\n" for line in texts[:rest])


def big_line_texts(name=b"@USER@"):
    """1000 lines of 78 bytes, `name` on every tenth: the token by default,
    or a name written out, which leaves the lines plain."""
    lines = []
    for i in range(1000):
        text = ("%07d " % i).encode()
        if i % 10 == 0:
            text += b"Hello " + name + b", this is a line of the big file. "
        text += b"abcdefghijklmnopqrstuvwxyz0123456789" * 3
        lines.append(text[:78])
    return lines


def big_lines(count, name=b"@USER@"):
    """`count` display lines of 80 bytes with their CR LF, `name` on every
    tenth line."""
    return line_blocks(big_line_texts(name), count)


# --- Running things --------------------------------------------------------


def launch(build, runs, program_args, env, stdin="/dev/null",
           stdout="/dev/null"):
    """Runs a program `runs` times through bench_launch; one dict per run."""
    cmd = [os.path.join(build, "bench", "bench_launch"), str(runs), stdin,
           stdout] + program_args
    out = subprocess.run(cmd, env=env, stdout=subprocess.PIPE,
                         check=True).stdout
    results = []
    for line in out.decode().split("\n"):
        if not line:
            continue
        wall, user, system, maxrss, status = (int(x) for x in line.split())
        if status != 0:
            raise Broken("%s exited with status %d" % (program_args[0], status))
        results.append({"wall": wall / 1e9, "cpu": (user + system) / 1e6,
                        "maxrss": maxrss})
    if len(results) != runs:
        raise Broken("bench_launch reported %d runs of %d" %
                     (len(results), runs))
    return results


def spawn(program_args, env, stdout=None, inherit=()):
    """Starts a program with standard input from /dev/null and standard
    output to /dev/null or to the descriptor `stdout`; `inherit` holds
    (descriptor here, number in the program) pairs it gets as well."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0)]
    if stdout is None:
        actions.append((os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0))
    else:
        actions.append((os.POSIX_SPAWN_DUP2, stdout, 1))
    for source, target in inherit:
        actions.append((os.POSIX_SPAWN_DUP2, source, target))
    return os.posix_spawn(program_args[0], program_args, env,
                          file_actions=actions)


def reap(pid, what):
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise Broken("%s ended with wait status %d" % (what, status))
    return usage


def read_until(fd, predicate, timeout, limit=1 << 16, what="the line"):
    """Reads `fd` until `predicate(data)` holds, or with `predicate` None
    until the other end closes; returns the data and the time
    (perf_counter) of the read that made it hold."""
    data = bytearray()
    deadline = time.perf_counter() + timeout
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    while True:
        left = deadline - time.perf_counter()
        if left <= 0 or not poller.poll(left * 1000):
            raise Broken("%s went quiet after %d bytes" % (what, len(data)))
        try:
            chunk = os.read(fd, limit)
        except OSError as e:
            raise Broken("reading %s: %s" % (what, e))
        if not chunk:
            if predicate is None:
                return data, time.perf_counter()
            raise Broken("%s ended" % what)
        data += chunk
        if predicate is not None and predicate(data):
            return data, time.perf_counter()


class Pty:
    """A pseudo-terminal pair made here; the program under test gets the
    slave by name or as a descriptor, this harness reads the master."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.slave_path = os.ttyname(self.slave)
        # Raw both ways, so neither the door's bytes nor cat's are changed
        # on the way (through the master, this sets the slave's modes).
        tty.setraw(self.master)
        attrs = termios.tcgetattr(self.master)
        attrs[1] &= ~termios.OPOST
        termios.tcsetattr(self.master, termios.TCSANOW, attrs)
        # The slave stays open here too: with no slave open at all, the
        # master reports a hang-up (before the program under test opens
        # the slave, and after it closes it).

    def close(self):
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None
        if self.master is not None:
            os.close(self.master)
            self.master = None

    def read_until(self, predicate, timeout, limit=1 << 16):
        return read_until(self.master, predicate, timeout, limit,
                          "the pseudo-terminal")

    def read_count(self, count, timeout):
        return self.read_until(lambda d: len(d) >= count, timeout)


class SocketLine:
    """A socket pair made here: the program under test gets one end as its
    descriptor 3 (DOORMAN_COM1=fd:3...), this harness keeps the other as
    `master`."""

    def __init__(self):
        self.master, self.door_end = socket.socketpair()
        self.master = self.master.detach()
        self.door_end = self.door_end.detach()

    def handed(self):
        """Closes the harness's copy of the program's end once it has its
        own."""
        if self.door_end is not None:
            os.close(self.door_end)
            self.door_end = None

    def close(self):
        self.handed()
        if self.master is not None:
            os.close(self.master)
            self.master = None

    def read_until(self, predicate, timeout, limit=1 << 16):
        return read_until(self.master, predicate, timeout, limit, "the socket")

    def read_count(self, count, timeout):
        return self.read_until(lambda d: len(d) >= count, timeout)


# --- Reporting -------------------------------------------------------------


class Report:
    def __init__(self):
        self.held = 0
        self.total = 0

    def figure(self, name, text):
        print("  %-48s %s" % (name, text), flush=True)

    def budget(self, key, name, text, value):
        """Reports figure `name` (`value`, shown as `text`) against the
        budget BUDGETS[key]."""
        budget = BUDGETS[key]
        holds = budget.holds(value)
        self.total += 1
        self.held += 1 if holds else 0
        print("  %-48s %-24s budget %-18s %s" %
              (name, text, budget.limit, "HOLDS" if holds else "FAILS"),
              flush=True)


def heading(text):
    print("\n== " + text, flush=True)


# --- The figures -----------------------------------------------------------


def micro(build, base, door, report):
    heading("micro-benchmarks (micro_bench)")
    out = subprocess.run([os.path.join(build, "bench", "micro_bench"),
                          "--benchmark_color=false",
                          "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    ratios = {}
    for line in out.split("\n"):
        words = line.split()
        # Of the repetitions, only the medians are shown.
        if not words or not words[0].endswith(("_mean", "_stddev", "_cv")):
            print("  " + line)
        if words and words[0] == "ratio":
            ratios[words[1]] = float(words[-1].rstrip("x"))
    if "expandLine/no-at" not in ratios:
        raise Broken("micro_bench printed no ratio for expandLine/no-at")
    ratio = ratios["expandLine/no-at"]
    report.budget("micro.no-at", "expandLine, lines without @, vs memchr",
                  "%.2fx" % ratio, ratio)


def startup(build, base, door, report):
    heading("1. start-up and a local run of a 4 KiB ANSI screen")
    screen, lines = typical_screen()
    tree = Tree(base, "typical", drop_file(0, 2400, 0), screen)
    # The door must show exactly what the screen says.
    check = os.path.join(base, "typical.out")
    launch(build, 1, [door] + DOOR_ARGS, tree.env(), stdout=check)
    expected = b"".join(shown(line) + b"\r\n" for line in lines)
    with open(check, "rb") as f:
        if f.read() != expected:
            raise Broken("the local run showed other bytes than expected")
    door_times, cat_times = [], []
    rounds, per_round = 10, 20
    for _ in range(rounds):  # interleaved, so drift hits both alike
        door_times += [r["wall"] for r in
                       launch(build, per_round, [door] + DOOR_ARGS, tree.env())]
        cat_times += [r["wall"] for r in
                      launch(build, per_round, ["/bin/cat", tree.display],
                             tree.env())]
    d = statistics.median(door_times)
    c = statistics.median(cat_times)
    report.figure("door, median of %d runs" % len(door_times),
                  "%.3f ms" % (d * 1e3))
    report.figure("cat of the same file, median of %d runs" % len(cat_times),
                  "%.3f ms" % (c * 1e3))
    report.budget("startup.vs-cat", "door / cat", "%.2fx" % (d / c), d / c)


def big_local(build, base, door, report):
    heading("2. a 256 MiB display file, local run to /dev/null")
    count = (256 << 20) // 80
    # 115200 bit/s: size x 10 wraps to a negative 32-bit number, and the
    # drain estimate (about -13980 s) stays in the 16-bit range. A local run
    # never waits on it.
    tree = Tree(base, "big", drop_file(0, 115200, 0), big_lines(count))
    size = os.path.getsize(tree.display)
    # The door's output for the first block, checked once on a small copy.
    small = Tree(base, "big-check", drop_file(0, 115200, 0), big_lines(1000))
    check = os.path.join(base, "big.out")
    launch(build, 1, [door] + DOOR_ARGS, small.env(), stdout=check)
    expected = b"".join(shown(x) + b"\r\n" for x in big_line_texts())
    with open(check, "rb") as f:
        if f.read() != expected:
            raise Broken("the big local run showed other bytes than expected")
    runs = launch(build, 3, [door] + DOOR_ARGS, tree.env())
    wall = statistics.median(r["wall"] for r in runs)
    rss = max(r["maxrss"] for r in runs)
    rate = size / wall / 1e6
    report.figure("file size", "%d bytes" % size)
    report.figure("wall time, median of 3 runs", "%.3f s" % wall)
    report.budget("big.throughput", "throughput (MB = 10^6 bytes)",
                  "%.0f MB/s" % rate, rate)
    report.budget("big.rss", "peak resident memory (largest of 3)",
                  "%.2f MiB" % (rss / 1024), rss)
    os.unlink(tree.display)


def pty_throughput(build, base, door, report):
    heading("3. a 16 MiB display file over a pseudo-terminal")
    count = (16 << 20) // 80
    # The port runs at the locked 115200; the drain estimate uses the
    # connection speed, 10^8 bit/s, so it is a few seconds at most.
    tree = Tree(base, "pty", drop_file(1, 100000000, 115200), big_lines(count))
    # What the door sends: each line, expanded, then LF CR.
    block_lines = big_line_texts()
    block = b"".join(shown(x) + b"\n\r" for x in block_lines)
    full, rest = divmod(count, len(block_lines))
    expected = block * full + b"".join(shown(x) + b"\n\r"
                                       for x in block_lines[:rest])
    stream = os.path.join(base, "pty.stream")
    with open(stream, "wb") as f:
        f.write(expected)

    def door_run():
        p = Pty()
        try:
            start = time.perf_counter()
            pid = spawn([door] + DOOR_ARGS, tree.env(p.slave_path))
            data, last = p.read_count(len(expected), 60)
            reap(pid, "the door")
        finally:
            p.close()
        if bytes(data) != expected:
            raise Broken("the door sent other bytes than expected")
        return last - start

    def cat_run():
        p = Pty()
        try:
            start = time.perf_counter()
            pid = spawn(["/bin/cat", stream], tree.env(), stdout=p.slave)
            data, last = p.read_count(len(expected), 60)
            reap(pid, "cat")
        finally:
            p.close()
        if bytes(data) != expected:
            raise Broken("cat's bytes changed on the way")
        return last - start

    # As on sockets: the two alternate and the ratio is taken pair by pair,
    # so that a slow moment of the machine weighs on one pair only.
    door_times, cat_times = [], []
    for _ in range(PAIRS):
        door_times.append(door_run())
        cat_times.append(cat_run())
    d = statistics.median(door_times)
    c = statistics.median(cat_times)
    ratios = sorted(a / b for a, b in zip(door_times, cat_times))
    ratio = statistics.median(ratios)
    report.figure("bytes sent (lines with LF CR)", "%d" % len(expected))
    report.figure("door, start to last byte read, median of %d" % PAIRS,
                  "%.3f s  (%.0f MB/s)" % (d, len(expected) / d / 1e6))
    report.figure("cat of the sent bytes, same, median of %d" % PAIRS,
                  "%.3f s  (%.0f MB/s)" % (c, len(expected) / c / 1e6))
    report.figure("door / cat pair by pair, lowest to highest",
                  "%.2fx to %.2fx" % (ratios[0], ratios[-1]))
    report.budget("pty.vs-cat", "door / cat, median pair", "%.2fx" % ratio,
                  ratio)


def cpu_percent(usage, wall):
    return 100.0 * (usage.ru_utime + usage.ru_stime) / wall


def idle_cpu(build, base, door, report):
    heading("4. processor time of one door while it waits")
    pause_tree = Tree(base, "pause", drop_file(1, 100000000, 115200),
                      b"Hold on@MORE@\r\n")
    # 2700 bytes at 3000 bit/s: a drain estimate of exactly 10 s. The port
    # itself runs at the locked 115200.
    drain_tree = Tree(base, "drain", drop_file(1, 3000, 115200),
                      (b"x" * 88 + b"\r\n") * 30)
    spin = os.path.join(build, "bench", "clock_spin")

    # The reference: a loop that reads the clock and never sleeps.
    start = time.perf_counter()
    pid = spawn([spin], os.environ)
    usage = reap(pid, "clock_spin")
    spin_pct = cpu_percent(usage, time.perf_counter() - start)

    # The pause and the drain wait run side by side; each child's processor
    # time is its own.
    pause_pty, drain_pty = Pty(), Pty()
    try:
        t0 = time.perf_counter()
        pause_pid = spawn([door] + DOOR_ARGS,
                          pause_tree.env(pause_pty.slave_path))
        drain_pid = spawn([door] + DOOR_ARGS,
                          drain_tree.env(drain_pty.slave_path))
        drain_pty.read_count(90 * 30, 10)
        pause_pty.read_until(lambda d: d.endswith(PROMPT), 10)
        # Whole lives: start-up and the few lines are in the figure too.
        drain_usage = reap(drain_pid, "the draining door")
        drain_wall = time.perf_counter() - t0
        _, pause_end = pause_pty.read_until(lambda d: d == b"\n\r", 40)
        pause_usage = reap(pause_pid, "the pausing door")
        pause_wall = pause_end - t0
    finally:
        pause_pty.close()
        drain_pty.close()
    pause_pct = cpu_percent(pause_usage, pause_wall)
    drain_pct = cpu_percent(drain_usage, drain_wall)
    report.figure("reference: clock loop without sleeping",
                  "%.1f %% of a core" % spin_pct)
    report.figure("remote pause, whole run", "%.1f s wall, %.1f ms cpu" %
                  (pause_wall, 1e3 * (pause_usage.ru_utime +
                                      pause_usage.ru_stime)))
    report.budget("idle.pause", "remote pause (30 s)",
                  "%.3f %% of a core" % pause_pct, pause_pct)
    report.figure("drain wait, whole run", "%.1f s wall, %.1f ms cpu" %
                  (drain_wall, 1e3 * (drain_usage.ru_utime +
                                      drain_usage.ru_stime)))
    report.budget("idle.drain", "drain wait (10 s)",
                  "%.3f %% of a core" % drain_pct, drain_pct)


def sched(pid):
    """Processor time of a running process so far, in nanoseconds, and the
    number of times it was put on a processor (each wake-up is one)."""
    with open("/proc/%d/schedstat" % pid) as f:
        fields = f.read().split()
    return int(fields[0]), int(fields[2])


def pss_kib(pid):
    """The proportional set size of a running process, in KiB: each page it
    maps counted once, shared pages divided among the processes that map
    them."""
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise Broken("/proc/%d/smaps_rollup holds no Pss" % pid)


DOORS = 1000  # doors paused at once in many_doors
PAUSE_SECONDS = 30  # the remote pause's limit


def raise_descriptor_limit(want):
    """Raises this process's descriptor limit to `want` (the hard limit as
    well where it may); returns the soft limit it has then."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft >= want:
        return soft
    if hard != resource.RLIM_INFINITY and hard < want:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (want, want))
            return want
        except (ValueError, OSError):
            pass
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


def many_doors(build, base, door, report, doors=DOORS, window=5.0,
               sockets=False):
    kind = "socket" if sockets else "pseudo-terminal"
    heading("%s. %d doors at once, each in a remote pause on its own %s" %
            ("7" if sockets else "5", doors, kind))
    key = "sockets" if sockets else "many"
    # Here: two descriptors for a pseudo-terminal, one for a socket, and
    # the few of python itself.
    limit = raise_descriptor_limit(2 * doors + 64)
    tree = Tree(base, key, drop_file(1, 100000000, 115200),
                b"Hold on@MORE@\r\n")
    lines, pids = [], []
    short = None  # why fewer doors run than asked for
    try:
        started = time.perf_counter()
        for _ in range(doors):
            if limit - 64 < 2 * len(lines) + 2:
                short = "this process may open only %d descriptors" % limit
                break
            if sockets:
                line = SocketLine()
                lines.append(line)
                pids.append(spawn([door] + DOOR_ARGS, tree.env("fd:3"),
                                  inherit=[(line.door_end, 3)]))
                line.handed()
            else:
                try:
                    line = Pty()
                except OSError as e:
                    short = "the machine gave no more pseudo-terminals (%s)" % (
                        e.strerror or e)
                    break
                lines.append(line)
                pids.append(spawn([door] + DOOR_ARGS,
                                  tree.env(line.slave_path)))
        if not lines:
            raise Broken("not one door could be started: %s" % short)
        for line in lines:
            line.read_until(lambda d: d.endswith(PROMPT), 20)
        # Every door is now in its pause.
        before = [sched(pid) for pid in pids]
        t0 = time.perf_counter()
        time.sleep(window)
        after = [sched(pid) for pid in pids]
        wall = time.perf_counter() - t0
        cpu = sum(a[0] - b[0] for a, b in zip(after, before)) / 1e9
        runs = sum(a[1] - b[1] for a, b in zip(after, before))
        total_pct = 100.0 * cpu / wall
        pss = sorted(pss_kib(pid) for pid in pids)
        latencies = []
        for line in lines:
            start = time.perf_counter()
            os.write(line.master, b"k")
            _, got = line.read_until(lambda d: d.endswith(b"\n\r"), 5)
            latencies.append(got - start)
        # A pause that ran out before its key would answer at once and
        # make the figure a lie.
        if time.perf_counter() - started >= PAUSE_SECONDS:
            raise Broken("the pauses could run out before every key came")
        for pid in pids:
            reap(pid, "a pausing door")
        pids = []
    finally:
        for pid in pids:
            try:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            except OSError:
                pass
        for line in lines:
            line.close()
    count = len(lines)
    if short:
        report.figure("DOORS MEASURED: %d of %d" % (count, doors), short)
    report.figure("wake-ups per door per second",
                  "%.1f" % (runs / count / wall))
    report.figure("processor time per wake-up",
                  "%.1f us" % (1e6 * cpu / max(runs, 1)))
    report.budget(key + ".cpu",
                  "processor time of all %d, %.0f s window" % (count, window),
                  "%.3f %% of a core" % total_pct, total_pct)
    report.figure("key to next output, median",
                  "%.3f ms" % (1e3 * statistics.median(latencies)))
    worst = max(latencies)
    report.budget(key + ".latency", "key to next output, worst of %d" % count,
                  "%.3f ms" % (1e3 * worst), worst)
    report.budget(key + ".pss-median", "proportional set size, median door",
                  "%d KiB" % statistics.median_low(pss),
                  statistics.median_low(pss))
    report.budget(key + ".pss-max", "proportional set size, largest door",
                  "%d KiB" % pss[-1], pss[-1])


def many_sockets(build, base, door, report):
    many_doors(build, base, door, report, sockets=True)


def dense_ff_texts():
    """1000 lines of 78 bytes, most of each 0xFF."""
    return [(("%05d " % i).encode() + b"\xff\xff\xdb" * 30)[:78]
            for i in range(1000)]


def telnet_sent(line_texts, count):
    """What the door sends on telnet for `count` lines cycling through
    `line_texts`: each line expanded, LF CR, every 0xFF doubled."""
    block = b"".join(shown(x) + b"\n\r" for x in line_texts)
    full, rest = divmod(count, len(line_texts))
    sent = block * full + b"".join(shown(x) + b"\n\r"
                                   for x in line_texts[:rest])
    return sent.replace(b"\xff", b"\xff\xff")


PAIRS = 9  # alternating runs of the door, cat and least_copy in socket_runs


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y),
                min(len(a), len(b)))


def socket_runs(build, base, door, report, name, texts, key, label):
    """The door sending a 16 MiB file of the plain lines `texts` on
    fd:3,telnet against bench/least_copy (the wire work alone) sending the
    same file, and against cat writing the door's bytes, each into a socket
    pair read at full speed here. The budget is on door / least_copy;
    door / cat is shown beside it."""
    if any(c in x for x in texts for c in (b"@", b"\r", b"\n", b"\x1a")):
        raise Broken("the %s lines are not plain" % name)
    count = (16 << 20) // 80
    tree = Tree(base, name, drop_file(1, 100000000, 115200),
                line_blocks(texts, count))
    sent = telnet_sent(texts, count)
    stream = os.path.join(base, name + ".stream")
    with open(stream, "wb") as f:
        f.write(sent)

    def run(program_args, env, what, expected=None, as_stdout=False):
        """The time to the last byte of `expected` read, and the bytes
        read; with `expected` None, all that comes until the end."""
        line = SocketLine()
        try:
            start = time.perf_counter()
            if as_stdout:
                pid = spawn(program_args, env, stdout=line.door_end)
            else:
                pid = spawn(program_args, env, inherit=[(line.door_end, 3)])
            line.handed()
            if expected is None:
                data, last = line.read_until(None, 60)
            else:
                data, last = line.read_count(len(expected), 60)
            reap(pid, what)
        finally:
            line.close()
        if expected is not None and bytes(data) != expected:
            raise Broken("%s sent other bytes than expected" % what)
        return last - start, bytes(data)

    door_run = ([door] + DOOR_ARGS, tree.env("fd:3,telnet"), "the door")
    least_run = ([os.path.join(build, "bench", "least_copy"), tree.display],
                 tree.env(), "least_copy")
    # The floor is one only while it does the door's wire work: on these
    # plain lines its bytes must be the door's, checked whole before any
    # run is timed.
    _, by_door = run(*door_run)
    _, by_least = run(*least_run)
    if by_least != by_door:
        raise Broken("least_copy sent %d bytes, the door %d; they differ "
                     "from byte %d on" % (len(by_least), len(by_door),
                                          first_difference(by_least, by_door)))
    if by_door != sent:
        raise Broken("the door sent other bytes than expected")
    # A run takes some 10 to 50 ms, where the machine's own noise shows:
    # the programs alternate, and each ratio is taken run by run within one
    # round, so a slow moment weighs on one round only.
    door_times, cat_times, least_times = [], [], []
    for _ in range(PAIRS):
        door_times.append(run(*door_run, expected=sent)[0])
        cat_times.append(run(["/bin/cat", stream], tree.env(), "cat", sent,
                             as_stdout=True)[0])
        least_times.append(run(*least_run, expected=sent)[0])
    d = statistics.median(door_times)
    c = statistics.median(cat_times)
    f = statistics.median(least_times)
    vs_least = sorted(a / b for a, b in zip(door_times, least_times))
    vs_cat = statistics.median(a / b for a, b in zip(door_times, cat_times))
    floor = statistics.median(a / b for a, b in zip(least_times, cat_times))
    report.figure("bytes sent (lines with LF CR, 0xFF doubled)",
                  "%d, least_copy's the same" % len(sent))
    report.figure("door, start to last byte read, median of %d" % PAIRS,
                  "%.3f s  (%.0f MB/s)" % (d, len(sent) / d / 1e6))
    report.figure("least_copy of the file, same, median of %d" % PAIRS,
                  "%.3f s  (%.0f MB/s)" % (f, len(sent) / f / 1e6))
    report.figure("cat of the door's bytes, same, median of %d" % PAIRS,
                  "%.3f s  (%.0f MB/s)" % (c, len(sent) / c / 1e6))
    # Not budgets: what the kernel's copy alone costs beside the floor.
    report.figure("door / cat, median pair", "%.2fx" % vs_cat)
    report.figure("least_copy / cat, median pair", "%.2fx" % floor)
    report.figure("door / least_copy pair by pair, lowest to highest",
                  "%.2fx to %.2fx" % (vs_least[0], vs_least[-1]))
    ratio = statistics.median(vs_least)
    report.budget(key, label + ", median pair", "%.2fx" % ratio, ratio)


def telnet_throughput(build, base, door, report):
    heading("6. 16 MiB through fd:3,telnet on a socket pair")
    # Plain lines, so that least_copy's bytes are the door's: the name is
    # written out where the other sections' big file has its token.
    socket_runs(build, base, door, report, "telnet",
                big_line_texts(USER_NAME), "telnet.vs-least",
                "door / least_copy, the big file's lines")
    socket_runs(build, base, door, report, "dense-ff", dense_ff_texts(),
                "telnet.dense-ff", "door / least_copy, lines dense in 0xFF")


def stalled_reader(build, base, door, report):
    heading("8. a 64 MiB screen on fd:3,telnet to a caller who stalls")
    count = (64 << 20) // 80
    # The connection speed makes the drain wait at the end one second.
    tree = Tree(base, "stall", drop_file(1, 2147483647, 115200),
                big_lines(count))
    sent = telnet_sent(big_line_texts(), count)
    line = SocketLine()
    status_r, status_w = os.pipe()
    pid = None
    try:
        # bench_launch runs the door and reports its peak resident memory;
        # being small and static, it adds nothing to that figure.
        pid = spawn([os.path.join(build, "bench", "bench_launch"), "1",
                     "/dev/null", "/dev/null", door] + DOOR_ARGS,
                    tree.env("fd:3,telnet"), stdout=status_w,
                    inherit=[(line.door_end, 3)])
        os.close(status_w)
        status_w = None
        line.handed()
        half = len(sent) // 2
        first, _ = line.read_count(half, 60)
        # The caller stops reading: the door fills the socket and waits.
        time.sleep(1.0)
        rest, _ = line.read_count(len(sent) - len(first), 60)
        reap(pid, "bench_launch")
        pid = None
        with os.fdopen(status_r, "rb") as f:
            status_r = None
            out = f.read().split()
    finally:
        if pid is not None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        for fd in (status_r, status_w):
            if fd is not None:
                os.close(fd)
        line.close()
    if bytes(first + rest) != sent:
        raise Broken("the door sent other bytes than expected")
    if len(out) != 5 or out[4] != b"0":
        raise Broken("the stalled door did not end well: %r" % out)
    rss = int(out[3])
    report.figure("bytes sent (lines with LF CR)", "%d" % len(sent))
    report.figure("reader stalled after", "%d bytes, for 1 s" % len(first))
    report.budget("stall.rss", "peak resident memory", "%.2f MiB" %
                  (rss / 1024), rss)
    os.unlink(tree.display)


def paced(build, base, door, report):
    heading("9. a 64 KiB screen on fd:3,pace at 115,200 bit/s")
    speed = 115200
    # 819 lines of 78 bytes and one of 14, each sent with LF CR: 65,536.
    texts = [(b"%04d " % i) + b"-" * 73 for i in range(819)]
    texts.append(b"the last line.")
    display = b"".join(t + b"\r\n" for t in texts)
    sent = b"".join(t + b"\n\r" for t in texts)
    if len(sent) != 65536:
        raise Broken("the paced screen is %d bytes, not 65536" % len(sent))
    line_seconds = len(sent) * 10 / speed
    # ,pace takes the drop file's connection speed.
    tree = Tree(base, "pace", drop_file(1, speed, 0), display)
    first = []  # the first read: its time and size

    def seen(data):
        if not first:
            first.append((time.perf_counter(), len(data)))
        return len(data) >= len(sent)

    line = SocketLine()
    try:
        start = time.perf_counter()
        pid = spawn([door] + DOOR_ARGS, tree.env("fd:3,pace"),
                    inherit=[(line.door_end, 3)])
        line.handed()
        data, last = line.read_until(seen, line_seconds + 30)
        _, wakeups = sched(pid)
        # The door is in its drain wait now (7 s at this speed): the host's
        # stop ends it at once.
        os.kill(pid, signal.SIGTERM)
        usage = reap(pid, "the paced door")
        end = time.perf_counter()
    finally:
        line.close()
    if bytes(data) != sent:
        raise Broken("the paced door sent other bytes than expected")
    # Start-up: to the first byte, less the line time of the first read.
    first_at, first_size = first[0]
    startup = first_at - start - first_size * 10 / speed
    paced_seconds = last - start - startup
    deviation = 100.0 * (paced_seconds / line_seconds - 1)
    cpu_pct = cpu_percent(usage, end - start)
    report.figure("line time of 65,536 bytes at 10 bits a byte",
                  "%.3f s" % line_seconds)
    report.figure("start to the last byte read",
                  "%.3f s  (start-up %.1f ms)" % (last - start, 1e3 * startup))
    report.budget("pace.time", "start to last byte, less start-up",
                  "%.3f s  (%+.2f %%)" % (paced_seconds, deviation), deviation)
    report.figure("wake-ups per second of line time",
                  "%.0f" % (wakeups / line_seconds))
    report.budget("pace.cpu", "door's processor time over the run",
                  "%.3f %% of a core" % cpu_pct, cpu_pct)


SECTIONS = [("micro", micro), ("startup", startup), ("big", big_local),
            ("pty", pty_throughput), ("idle", idle_cpu), ("many", many_doors),
            ("telnet", telnet_throughput), ("sockets", many_sockets),
            ("stall", stalled_reader), ("pace", paced)]


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    chosen = sys.argv[2:] or [name for name, _ in SECTIONS]
    unknown = set(chosen) - {name for name, _ in SECTIONS}
    if unknown:
        print("unknown section: %s" % " ".join(sorted(unknown)),
              file=sys.stderr)
        return 2
    door = os.path.join(build, "doorman")
    report = Report()
    base = tempfile.mkdtemp(prefix="doorman-bench-")
    started = time.perf_counter()
    try:
        for name, run in SECTIONS:
            if name in chosen:
                run(build, base, door, report)
    except (Broken, subprocess.CalledProcessError, OSError) as e:
        print("\nmeasurement broke: %s" % e, flush=True)
        print("%d of %d budgets held (measurements incomplete)" %
              (report.held, report.total))
        return 1
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("\nall figures in %.0f s" % (time.perf_counter() - started))
    print("%d of %d budgets held" % (report.held, report.total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
