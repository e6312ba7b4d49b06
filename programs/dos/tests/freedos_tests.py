#!/usr/bin/env python3
"""TARVO.COM on a real DOS: the FreeDOS kernel and FreeCOM on QEMU's PC.

DOSBox's DOS and BIOS are emulations of their own; here the program runs on
the FreeDOS kernel (its memory arena, EXEC, Ctrl+C handling, FreeCOM's /C)
over SeaBIOS and QEMU's VGA BIOS. Each scenario boots its own copy of the
boot floppy in a headless QEMU, all scenarios of both builds in parallel:

  1. the floppy gets TARVO.COM, the helpers (STATE.COM, COUNTER.COM,
     EAT.COM, VIDEO.COM, built by the dos preset into build/dos/feeder) and
     batch files: P.BAT prepares (BREAK OFF, too little memory, another
     start-up screen), T.BAT runs STATE>BEFORE.TXT, TARVO with the
     scenario's switches (or FEEDER.COM, which has DOS end it),
     STATE>AFTER.TXT and prints a marker;
  2. at the A:\\> prompt the test types P and T through QMP's send-key (the
     keyboard controller, IRQ 1 and the BIOS, as a user's keys), reads the
     text screen with pmemsave to wait for texts, and plays the scenario's
     keys to TARVO;
  3. before T and after its marker it reads the vector table and the BIOS
     data area (pmemsave), then ends QEMU and takes the files back off the
     floppy with mtools.

After each scenario the vectors the program hooks (08h, 09h, 1Bh, 23h,
24h), the BIOS data area's video fields (mode, columns, rows, character
height, EGA/VGA bytes) and STATE.COM's lines (BREAK, the largest free
block, INT 10h's mode, the font's height and rows, the cursor shape, the
CRT controller's cursor lines) must be as before, and each scenario checks what
it is about. One line a check: "ok: BUILD SCENARIO: what" or "FAIL: ...".

The floppy is not part of the project: FREEDOS_IMAGE, or
../shared/freedos/freedos-boot-1440k.img beside the project's folder. Where
it is missing the tests say how to get it and exit with 77 (skipped).

Usage: freedos_tests.py [--jobs N] [--accel tcg|kvm] [--only NAME]...
Standard library only; needs qemu-system-i386 and mtools. More, with the
table of scenarios, in README.md beside this file.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shutil
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
IMAGE_NAME = "freedos-boot-1440k.img"
IMAGE_SHA256 = "2546c15c6cba5814f7a318b1ef4e24158504d73dd24ba6eb6133ffe87686a056"
IMAGE_SOURCE = (
    "the public repository codercowboy/freedosbootdisks on GitHub, commit "
    "330e522bf9323ad54a6ff68c9b7cb9ae7a084cb4, file "
    "bootdisks/freedos.boot.disk.1.4MB.img (SHA-256 " + IMAGE_SHA256 + ")")
BUILDS = ("dos", "dos-g++")
HELPERS = ("STATE.COM", "COUNTER.COM", "OVER.COM", "ZERO.COM", "EAT.COM",
           "VIDEO.COM")
SKIPPED = 77

# A noon far from midnight: no wait wraps a day.
RTC_BASE = "2026-12-30T12:00:00"
WAIT_SECONDS = 40
# Seconds from the time entry to the event: the program's pauses and
# collapses after the entries (9 s), and some to spare; and the seconds a
# character of the command takes to type, with room for a loaded machine
# (the guest takes keys at its own pace: about 0.1 s each, more when
# every processor runs a QEMU).
LEAD = 14
TYPING = 0.25
KEY_GAP = 0.06
TICKS_PER_SECOND = 1193182 / 65536
PROMPT = "A:\\>"
DONE = "T-BAT-DONE"
PREPARED = "P-BAT-DONE"

# The vectors the program hooks, and where each is in the vector table.
VECTORS = (0x08, 0x09, 0x1B, 0x23, 0x24)
# The BIOS data area's video fields: name, offset from 0040:0000, size.
# (Not the cursor shape: at the prompt it is FreeCOM's; STATE.COM reads it.)
VIDEO_FIELDS = (("mode", 0x49, 1), ("columns", 0x4A, 2),
                ("rows - 1", 0x84, 1),
                ("character height", 0x85, 2), ("EGA control", 0x87, 1),
                ("EGA switches", 0x88, 1), ("VGA control", 0x89, 1))


class Timeout(Exception):
    pass


# The QEMU processes running, ended at the runner's end whatever happens.
running = set()
running_lock = threading.Lock()


# --- QEMU and the floppy -------------------------------------------------

def qcodes_of(ch):
    """The keys (QMP qcodes) that type one character on a US keyboard."""
    named = {" ": "spc", ".": "dot", "/": "slash", "\\": "backslash",
             "-": "minus", "=": "equal", ",": "comma", ";": "semicolon",
             "'": "apostrophe"}
    shifted = {":": "semicolon", ">": "dot", "<": "comma", "_": "minus",
               "+": "equal", "?": "slash", '"': "apostrophe", "!": "1",
               "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7",
               "*": "8", "(": "9", ")": "0"}
    if ch.isascii() and (ch.isdigit() or ch.islower()):
        return [ch]
    if ch.isascii() and ch.isupper():
        return ["shift", ch.lower()]
    if ch in named:
        return [named[ch]]
    if ch in shifted:
        return ["shift", shifted[ch]]
    raise ValueError(f"no key for {ch!r}")


class Machine:
    """One QEMU PC booted from a copy of the floppy, driven over QMP."""

    def __init__(self, folder, image, accel, files):
        self.folder = folder
        self.disk = folder / "disk.img"
        shutil.copyfile(image, self.disk)
        os.chmod(self.disk, 0o644)
        for name, data in files.items():
            source = folder / name
            source.write_bytes(data)
            mtools("mcopy", "-o", "-i", self.disk, source, "::" + name)
        self.socket_path = folder / "qmp.sock"
        self.log = open(folder / "qemu.log", "w")
        self.process = subprocess.Popen(
            ["qemu-system-i386", "-accel", accel, "-m", "16",
             "-drive", f"file={self.disk},format=raw,if=floppy", "-boot", "a",
             "-global", "i8042.kbd-throttle=on", "-display", "none",
             "-rtc", f"base={RTC_BASE}", "-no-reboot",
             "-qmp", f"unix:{self.socket_path},server=on,wait=off"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        with running_lock:
            running.add(self.process)
        try:
            self.connect()
        except BaseException:
            self.kill()
            self.log.close()
            raise
        self.dump = folder / "memory.bin"

    def connect(self):
        deadline = time.monotonic() + 10
        self.sock = None
        while self.sock is None:
            if self.process.poll() is not None:
                raise RuntimeError(f"QEMU ended with {self.process.returncode}"
                                   f" (see {self.folder / 'qemu.log'})")
            s = socket.socket(socket.AF_UNIX)
            try:
                s.connect(str(self.socket_path))
                self.sock = s
            except OSError:
                s.close()
                if time.monotonic() > deadline:
                    raise RuntimeError("no QMP socket from QEMU")
                time.sleep(0.02)
        self.qmp = self.sock.makefile("rw")
        self.qmp.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.qmp.write(json.dumps(message) + "\n")
        self.qmp.flush()
        while True:
            line = self.qmp.readline()
            if not line:
                raise RuntimeError(f"QEMU closed QMP during {name}")
            answer = json.loads(line)
            if "error" in answer:
                raise RuntimeError(f"QMP {name}: {answer['error']}")
            if "return" in answer:
                return answer["return"]

    def read(self, address, size):
        self.command("pmemsave", val=address, size=size,
                     filename=str(self.dump))
        return self.dump.read_bytes()

    def low_memory(self):
        """The vector table and the BIOS data area, 0000:0000 to 0050:0000."""
        return self.read(0, 0x500)

    def screen(self):
        """The text screen's rows, as many as the BIOS data area says."""
        bda = self.read(0x400, 0x100)
        rows = min(bda[0x84] + 1, 50) if bda[0x84] else 25
        cols = int.from_bytes(bda[0x4A:0x4C], "little") or 80
        cells = self.read(0xB8000, rows * cols * 2)
        return [bytes(cells[r * cols * 2:(r + 1) * cols * 2:2]).decode("cp437")
                for r in range(rows)]

    def wait_text(self, text, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            screen = self.screen()
            if any(text in row for row in screen):
                return screen
            if time.monotonic() > deadline:
                (self.folder / "timeout.txt").write_text("\n".join(screen))
                raise Timeout(f"{text!r} never showed in {seconds} s "
                              "(the screen: timeout.txt)")
            time.sleep(0.1)

    def keys(self, *qcodes, hold=40):
        self.command("send-key", keys=[{"type": "qcode", "data": q}
                                       for q in qcodes], **{"hold-time": hold})
        time.sleep(KEY_GAP)

    def type(self, text):
        for ch in text:
            self.keys(*qcodes_of(ch))

    def line(self, text):
        self.type(text)
        self.keys("ret")

    def dos_seconds(self):
        """The time of day DOS counts, from the BIOS tick count."""
        ticks = int.from_bytes(self.read(0x46C, 4), "little")
        return ticks / TICKS_PER_SECOND

    def quit(self):
        if self.process.poll() is None:
            try:
                self.command("quit")
            except (OSError, RuntimeError):
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.sock.close()
        self.log.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def file(self, name):
        """A file off the floppy (after quit), or None."""
        out = self.folder / ("out." + name)
        out.unlink(missing_ok=True)
        result = subprocess.run(["mcopy", "-n", "-i", str(self.disk),
                                 "::" + name, str(out)],
                                capture_output=True)
        return out.read_bytes() if result.returncode == 0 else None

    def names(self):
        result = subprocess.run(["mdir", "-b", "-i", str(self.disk), "::"],
                                capture_output=True, text=True)
        return [line.strip().lstrip(":/").upper()
                for line in result.stdout.splitlines()]


def mtools(*arguments):
    subprocess.run([str(a) for a in arguments], check=True,
                   capture_output=True)


def clock_text(seconds):
    seconds = int(seconds) % 86400
    return f"{seconds // 3600:02}:{seconds // 60 % 60:02}:{seconds % 60:02}"


# --- the scenarios -------------------------------------------------------

class Run:
    """One scenario on one build: its machine, what it saw, its checks."""

    def __init__(self, build, scenario, machine):
        self.build = build
        self.scenario = scenario
        self.m = machine
        self.lines = []
        self.failed = 0
        self.before = self.after = None
        self.screen_after = []
        self.files = {}
        self.seen = {}  # what the scenario saw on its way, for its checks

    def field(self, name, key):
        """A line of a STATE.COM file taken off the floppy."""
        return state_lines(self.files.get(name)).get(key)

    def note(self, text):
        with open(self.m.folder / "timeline.txt", "a") as f:
            f.write(f"{time.monotonic():.2f} {text}\n")

    def check(self, ok, what, why=""):
        prefix = f"{self.build} {self.scenario.name}: "
        if ok:
            self.lines.append(f"ok: {prefix}{what}")
        else:
            self.failed += 1
            self.lines.append(f"FAIL: {prefix}{what}" + (f": {why}" if why else ""))

    def shown_after(self, text):
        return any(text in row for row in self.screen_after)

    # The steps every scenario shares.
    def to_time_prompt(self):
        """Past the banner's and the input window's pauses, with a shift
        (a key that types nothing), sent until each pause is over."""
        m = self.m
        m.wait_text("Tarvo Timed Event Program")
        for next_text in ("Your Time And Event Input Window",
                          "Using The HH:MM:SS Time Format:"):
            deadline = time.monotonic() + WAIT_SECONDS
            while not any(next_text in row for row in m.screen()):
                if time.monotonic() > deadline:
                    m.wait_text(next_text, 0)
                m.keys("shift")
                time.sleep(0.4)

    def enter_event(self, seconds_ahead, command):
        """The time SECONDS_AHEAD from the clock's now, plus the time the
        command takes to type, and the command."""
        m = self.m
        now = m.dos_seconds()
        when = clock_text(now + seconds_ahead + len(command) * TYPING + 0.5)
        self.note(f"the clock at {clock_text(now)}: the event at {when}")
        m.line(when)
        m.wait_text("COMMAND:")
        m.line(command)
        self.note(f"the command sent at {clock_text(m.dos_seconds())}")
        m.wait_text("Tarvo Will Execute", 60)
        self.note(f"the command taken at {clock_text(m.dos_seconds())} "
                  "(the event comes 9 s later at the earliest)")
        return when


class Scenario:
    def __init__(self, name, play, switches="", prepare=(), check=None,
                 changed_vectors=(), compare_free=True, feeder=None, first=(),
                 then=(), files=None, compare_video=True):
        self.name = name
        # Lines of T.BAT before the program's run: what FreeCOM's prompt
        # would undo (the cursor shape).
        self.first = first
        # Lines of T.BAT right after it (before STATE>AFTER.TXT), and more
        # files for the floppy (name: lines).
        self.then = then
        self.files = files or {}
        # False where the command's own screen stays after the end: the
        # video fields and STATE.COM's video lines are not compared.
        self.compare_video = compare_video
        # FEEDER.COM's script lines: the feeder runs TARVO in place of
        # FreeCOM (as a child of its own, to end it the way DOS does).
        self.feeder = feeder
        self.play = play
        self.switches = switches
        self.prepare = prepare
        self.extra_check = check
        self.changed_vectors = changed_vectors
        self.compare_free = compare_free


def a_run(n):
    return "A" * n


def long_line(n, name):
    return f"echo {a_run(n)}>{name}"


def play_launch(r, command="echo hello>OUT.TXT"):
    r.to_time_prompt()
    r.seen["rows"] = len(r.m.screen())
    r.enter_event(LEAD, command)
    r.m.wait_text("Tarvo Executing")  # the status lines: the wait begins
    r.m.wait_text(DONE, 90)


def check_launch(r):
    out = r.m.file("OUT.TXT")
    r.check(out is not None and out.strip() == b"hello",
            "the command ran through FreeCOM's /C and wrote OUT.TXT",
            f"OUT.TXT holds {out!r}")


def play_esc_banner(r):
    r.m.wait_text("Tarvo Timed Event Program")
    r.m.keys("esc")


def play_esc_wait(r):
    r.to_time_prompt()
    r.enter_event(600, "echo never>NEVER.TXT")
    r.m.wait_text("Computer's Current Time Now")
    time.sleep(1)
    r.m.keys("esc")


def check_esc_wait(r):
    r.check("NEVER.TXT" not in r.m.names(), "Esc in the wait ran nothing",
            "NEVER.TXT is there")
    r.check(r.field("BEFORE.TXT", "break") == "00",
            "BREAK was off at the start", r.field("BEFORE.TXT", "break"))


def play_ctrlc(r):
    r.to_time_prompt()
    r.m.type("12")
    r.m.keys("ctrl", "c")
    r.m.wait_text("Hit any key to return to system")
    time.sleep(0.3)
    r.m.keys("x")


def check_rows43(r):
    rows = r.seen.get("rows")
    r.check(rows in (43, 50), "/43 gave 43 rows (50 on QEMU's VGA BIOS)",
            f"{rows} rows")


def play_rows43_banner(r):
    r.m.wait_text("Tarvo Timed Event Program")
    time.sleep(0.5)
    r.seen["rows"] = len(r.m.screen())
    r.m.keys("esc")


def check_rows43_launch(r):
    check_rows43(r)
    check_launch(r)


def play_tail123(r):
    play_launch(r, long_line(112, "L.TXT"))


def check_tail123(r):
    out = r.m.file("L.TXT")
    r.check(out is not None and out.strip() == a_run(112).encode(),
            "the 123-character command ran whole", f"L.TXT holds {out!r}")


def play_tail124(r):
    r.to_time_prompt()
    r.enter_event(LEAD, long_line(113, "M.TXT"))
    r.m.wait_text("Illegal function call", 90)
    r.m.wait_text("Hit any key to return to system")
    time.sleep(0.3)
    r.m.keys("x")


def check_tail124(r):
    ran = [n for n in r.m.names() if n.startswith("M.")]
    r.check(not ran, "the 124-character command was refused and nothing ran",
            " ".join(ran))


def play_resident(r):
    play_launch(r, "COUNTER>RES.TXT")
    # Its handlers must still be called after the program's end: its tick
    # and key counts go on.
    r.seen["counts"] = resident_counts(r)
    time.sleep(1)
    r.m.keys("shift")
    time.sleep(0.3)
    r.seen["counts later"] = resident_counts(r)


def check_stayed(r, name):
    """The resident program NAME ran as the command (its line in RES.TXT)
    and stayed in memory. Its counts then and later, or None when it was
    not found."""
    text = r.m.file("RES.TXT") or b""
    words = text.decode("ascii", "replace").split()
    counts, later = r.seen.get("counts"), r.seen.get("counts later")
    r.check(len(words) == 2 and words[0] == name and counts is not None,
            "the resident program ran as the command and stayed",
            f"RES.TXT holds {text!r}, in memory: {counts}")
    if counts is None or later is None:
        return None
    return counts, later


def check_vectors_lead(r, segment):
    """Vectors 08h, 09h and 1Bh lead to the resident program at SEGMENT
    after the end."""
    for v in (0x08, 0x09, 0x1B):
        seg, offset = vector(r.after, v)
        r.check(seg == segment,
                f"vector {v:02X}h leads to the resident program after the end",
                f"{seg:04X}:{offset:04X}, the resident program at {segment:04X}")


def check_resident(r):
    found = check_stayed(r, "counter")
    if found is None:
        return
    counts, later = found
    check_vectors_lead(r, counts[0])
    r.check(later[1] > counts[1],
            "the resident program's timer handler is still called",
            f"ticks {counts[1]} then {later[1]}")
    r.check(later[2] > counts[2],
            "the resident program's keyboard handler is still called",
            f"keys {counts[2]} then {later[2]}")


def check_message(message):
    def check(r):
        r.check(r.shown_after(message),
                f"\"{message}\" still readable when the program has ended")
    return check


def play_nothing(r):
    """Nothing to type: the program ends on its own (too little memory; its
    message is checked on the screen after the end, as one that only
    flashes by is a fault), or the feeder ends it."""


def check_aborted(r):
    result = state_lines(r.m.file("RESULT.TXT"))
    r.check(result.get("exit") == "00AB" and result.get("steps", "").split()[:1]
            == result.get("steps", "").split()[1:],
            "DOS ended the program in its run (FEEDER.COM's abort)",
            f"exit {result.get('exit')}, steps {result.get('steps')}")


def play_over(r):
    """OVER.COM as the command: it sits on top of the program's 08h, 09h
    and 1Bh once the program hooks them again after the command, and
    chains into them; ZERO.COM then zeroes all free memory. The PC must
    live on: its tick count runs, keys reach the prompt, and OVER.COM's
    handlers are still called."""
    play_launch(r, "OVER>RES.TXT")
    m = r.m
    r.seen["counts"] = resident_counts(r)
    r.seen["ticks"] = int.from_bytes(m.read(0x46C, 4), "little")
    time.sleep(1)
    r.seen["ticks later"] = int.from_bytes(m.read(0x46C, 4), "little")
    m.line("echo typed>KEYS.TXT")
    time.sleep(1)
    r.seen["counts later"] = resident_counts(r)


def check_over(r):
    found = check_stayed(r, "over")
    r.check(r.shown_after("TARVO keeps ") and
            r.shown_after(" bytes resident: vectors 08h 09h 1Bh lead through it."),
            "the program said what it keeps resident, and why")
    ticks, ticks_later = r.seen.get("ticks"), r.seen.get("ticks later")
    r.check(ticks is not None and ticks_later is not None and
            ticks_later > ticks, "the BIOS tick count runs after the end",
            f"{ticks} then {ticks_later}")
    r.check(r.m.file("KEYS.TXT") is not None,
            "keys typed at the prompt after the end reach it")
    if found is None:
        return
    counts, later = found
    check_vectors_lead(r, counts[0])
    r.check(later[1] > counts[1] and later[2] > counts[2],
            "the resident program's timer and keyboard handlers are still called",
            f"ticks {counts[1]} then {later[1]}, keys {counts[2]} then {later[2]}")


def play_break_wait(r):
    """Ctrl+Break (QEMU's Ctrl and Pause: E0 46 E0 C6) in the wait, with
    BREAK on as FreeDOS starts: the command must still run."""
    r.to_time_prompt()
    r.enter_event(LEAD, "echo hello>OUT.TXT")
    r.m.wait_text("Computer's Current Time Now")
    time.sleep(0.5)
    r.m.keys("ctrl", "pause")
    r.m.wait_text(DONE, 90)


def check_break_on(r):
    r.check(r.field("BEFORE.TXT", "break") == "01",
            "BREAK was on at the start", r.field("BEFORE.TXT", "break"))


def check_break_wait(r):
    check_break_on(r)
    check_launch(r)


def columns_now(r):
    return int.from_bytes(r.m.read(0x44A, 2), "little")


def play_mode1_banner(r):
    r.m.wait_text("Tarvo Timed Event Program")
    r.seen["columns"] = columns_now(r)
    r.m.keys("esc")


def play_mode1_launch(r):
    r.to_time_prompt()
    r.seen["columns"] = columns_now(r)
    r.enter_event(LEAD, "echo hello>OUT.TXT")
    r.m.wait_text("Tarvo Executing")
    r.m.wait_text(DONE, 90)


def check_columns(r):
    r.check(r.seen.get("columns") == 80,
            "a start in 40 columns works in 80",
            f"{r.seen.get('columns')} columns")
    r.check(r.field("BEFORE.TXT", "mode") == "01 28",
            "the start was in mode 1, 40 columns", r.field("BEFORE.TXT", "mode"))


def check_mode1_launch(r):
    check_columns(r)
    check_launch(r)


# M.BAT: a command that sets a screen of its own and writes on it.
COMMAND_TEXT = "TEXT-OF-THE-COMMAND"


def command_files(video):
    return {"M.BAT": ["@echo off", f"VIDEO {video}", f"echo {COMMAND_TEXT}"]}


def play_command_screen(r):
    play_launch(r, "M")


def check_command_screen(rows, cols, mode):
    def check(r):
        shown = len(r.screen_after), len(r.screen_after[0]) if r.screen_after else 0
        r.check(shown == (rows, cols),
                f"the command's {rows} x {cols} screen stays after the end",
                f"{shown[0]} x {shown[1]}")
        r.check(r.shown_after(COMMAND_TEXT),
                "the command's text is still on the screen after the end")
        r.check(r.field("AFTER.TXT", "mode") == mode,
                f"the command's mode ({mode}) stays",
                r.field("AFTER.TXT", "mode"))
    return check


SCENARIOS = [
    Scenario("launch", play_launch, check=check_launch),
    Scenario("esc-banner", play_esc_banner),
    # FreeDOS starts with BREAK on: here it is off.
    Scenario("esc-wait", play_esc_wait, prepare=["break off"],
             check=check_esc_wait),
    Scenario("ctrlc-entry", play_ctrlc),
    Scenario("rows43-banner", play_rows43_banner, switches="/43",
             check=check_rows43),
    Scenario("rows43-launch", play_launch, switches="/43",
             check=check_rows43_launch),
    Scenario("tail123", play_tail123, check=check_tail123),
    Scenario("tail124", play_tail124, check=check_tail124),
    Scenario("resident", play_resident, check=check_resident,
             changed_vectors=(0x08, 0x09, 0x1B), compare_free=False),
    Scenario("memory-small", play_nothing,
             prepare=["EAT 0E00"],
             check=check_message("Not enough memory to run TARVO.")),
    Scenario("memory-heap", play_nothing,
             prepare=["EAT 1040"],
             check=check_message("Error: insufficient memory")),
    Scenario("memory-43", play_nothing,
             switches="/43", prepare=["EAT 1200"],
             check=check_message("Error: insufficient memory")),
    # A start-up screen other than 25 rows of mode 3 comes back as found.
    Scenario("start50-rows43", play_esc_banner, switches="/43",
             prepare=["VIDEO 50"]),
    Scenario("mode2-rows43", play_esc_banner, switches="/43",
             prepare=["VIDEO 2"]),
    Scenario("block-cursor", play_launch, first=["VIDEO B"],
             check=check_launch),
    # DOS ending the program behind its back, as after an Abort answer to
    # a critical error: everything comes back all the same, the screen too.
    Scenario("abort", play_nothing, check=check_aborted,
             feeder=["run TARVO.COM", "wait Tarvo Timed Event Program",
                     "abort"]),
    Scenario("abort-43", play_nothing, check=check_aborted,
             feeder=["run TARVO.COM /43", "wait Tarvo Timed Event Program",
                     "abort"]),
    # A resident program that keeps on top of every handler set after it
    # chains into the program's after its end: that part stays resident,
    # and a program that zeroes all free memory afterwards harms nothing.
    Scenario("over-zero", play_over, check=check_over, then=["ZERO"],
             changed_vectors=(0x08, 0x09, 0x1B), compare_free=False),
    Scenario("break-wait", play_break_wait, prepare=["break on"],
             check=check_break_wait),
    # A start in 40 columns: the program's screens in 80, mode 1 again at
    # the end.
    Scenario("mode1-banner", play_mode1_banner, prepare=["VIDEO 1"],
             check=check_columns),
    Scenario("mode1-launch", play_mode1_launch, prepare=["VIDEO 1"],
             check=check_mode1_launch),
    # A command that sets a screen of its own: without /43 it stays, with
    # its text; with /43 the start-up screen comes back all the same.
    Scenario("command-rows50", play_command_screen, files=command_files(50),
             check=check_command_screen(50, 80, "03 50"),
             compare_video=False),
    Scenario("command-mode1", play_command_screen, files=command_files(1),
             check=check_command_screen(25, 40, "01 28"),
             compare_video=False),
    Scenario("command-rows50-43", play_command_screen, switches="/43",
             files=command_files(50)),
]


# --- the checks every scenario shares -----------------------------------

def vector(low, v):
    offset = int.from_bytes(low[v * 4:v * 4 + 2], "little")
    segment = int.from_bytes(low[v * 4 + 2:v * 4 + 4], "little")
    return segment, offset


def bda_field(low, offset, size):
    return int.from_bytes(low[0x400 + offset:0x400 + offset + size], "little")


def state_lines(data):
    lines = {}
    for line in (data or b"").decode("ascii", "replace").splitlines():
        words = line.split()
        if words:
            lines[words[0]] = " ".join(words[1:])
    return lines


def check_state(r):
    s = r.scenario
    for v in VECTORS:
        if v in s.changed_vectors:
            continue
        b, a = vector(r.before, v), vector(r.after, v)
        r.check(a == b, f"vector {v:02X}h as before",
                f"{b[0]:04X}:{b[1]:04X} before, {a[0]:04X}:{a[1]:04X} after")
    for name, offset, size in VIDEO_FIELDS if s.compare_video else ():
        b = bda_field(r.before, offset, size)
        a = bda_field(r.after, offset, size)
        r.check(a == b, f"BIOS data: {name} as before",
                f"{b:0{size * 2}X}h before, {a:0{size * 2}X}h after")
    before = state_lines(r.files.get("BEFORE.TXT"))
    after = state_lines(r.files.get("AFTER.TXT"))
    r.check(bool(before) and bool(after), "STATE.COM ran before and after",
            f"BEFORE.TXT {r.files.get('BEFORE.TXT')!r}, "
            f"AFTER.TXT {r.files.get('AFTER.TXT')!r}")
    names = {"break": "BREAK", "free": "largest free block",
             "mode": "video mode and columns", "font": "font height and rows",
             "shape": "cursor shape", "crtc": "cursor start and end lines"}
    for key, name in names.items():
        if key == "free" and not s.compare_free:
            continue
        if key != "break" and key != "free" and not s.compare_video:
            continue
        r.check(before.get(key) is not None and before.get(key) == after.get(key),
                f"{name} as before",
                f"{before.get(key)} before, {after.get(key)} after")


def dos_lines(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def batch(lines):
    return dos_lines(["@echo off"] + lines)


def run_one(build_name, tarvo, helpers, scenario, image, accel, work):
    folder = work / build_name / scenario.name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    files = {"TARVO.COM": tarvo.read_bytes()}
    for h in HELPERS:
        files[h] = (helpers / h).read_bytes()
    tarvo_line = "TARVO" + (" " + scenario.switches if scenario.switches else "")
    if scenario.feeder:
        files["FEEDER.COM"] = (helpers / "FEEDER.COM").read_bytes()
        files["F.TXT"] = dos_lines(scenario.feeder)
        tarvo_line = "FEEDER F.TXT"
    for name, lines in scenario.files.items():
        files[name] = dos_lines(lines)
    files["T.BAT"] = batch(list(scenario.first) +
                           ["STATE>BEFORE.TXT", tarvo_line] +
                           list(scenario.then) +
                           ["STATE>AFTER.TXT", "echo " + DONE])
    if scenario.prepare:
        files["P.BAT"] = batch(list(scenario.prepare) + ["echo " + PREPARED])
    started = time.monotonic()
    try:
        m = Machine(folder, image, accel, files)
    except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
        r = Run(build_name, scenario, None)
        r.check(False, "QEMU started with the floppy", str(e))
        return r, time.monotonic() - started
    r = Run(build_name, scenario, m)
    try:
        try:
            m.wait_text(PROMPT)
            if scenario.prepare:
                m.line("P")
                m.wait_text(PREPARED)
            r.before = m.low_memory()
            m.line("T")
            scenario.play(r)
            m.wait_text(DONE, 60)
            time.sleep(0.3)
            r.after = m.low_memory()
            r.screen_after = m.screen()
            (folder / "screen.txt").write_text("\n".join(r.screen_after))
        finally:
            m.quit()
    except Timeout as e:
        r.check(False, "the scenario ran to its end", str(e))
        m.kill()
        return r, time.monotonic() - started
    except Exception as e:  # a broken QEMU or QMP: one failure, not a crash
        r.check(False, "the scenario ran to its end", f"{type(e).__name__}: {e}")
        m.kill()
        return r, time.monotonic() - started
    for name in ("BEFORE.TXT", "AFTER.TXT"):
        r.files[name] = m.file(name)
    r.check(True, "the scenario ran to its end")
    check_state(r)
    if scenario.extra_check:
        scenario.extra_check(r)
    return r, time.monotonic() - started


def resident_counts(r):
    """The resident program's segment and its tick and key counts, found by
    its signature in conventional memory (its PSP's INT 20h, its jump and
    "RS" at 100h), whatever the vectors now say."""
    memory = r.m.read(0, 0xA0000)
    at = 0x600
    while True:
        at = memory.find(b"RS", at)
        if at < 0:
            return None
        psp = at - 0x102
        if psp % 16 == 0 and memory[psp:psp + 2] == b"\xcd\x20" and \
                memory[psp + 0x100] == 0xEB:
            return (psp // 16, int.from_bytes(memory[at + 2:at + 4], "little"),
                    int.from_bytes(memory[at + 4:at + 6], "little"))
        at += 1


def find_image(given):
    if given:
        return Path(given)
    if os.environ.get("FREEDOS_IMAGE"):
        return Path(os.environ["FREEDOS_IMAGE"])
    return ROOT.parent / "shared" / "freedos" / IMAGE_NAME


def choose_accel(asked):
    """TCG unless KVM is asked for and usable: on this project's machines
    the boot to the prompt takes about 0.6 s under TCG and 20 s under KVM."""
    if asked == "kvm" and os.access("/dev/kvm", os.R_OK | os.W_OK):
        return "kvm"
    if asked == "kvm":
        print("note: /dev/kvm is not usable here: TCG instead")
    return "tcg"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--image", help="the FreeDOS boot floppy")
    parser.add_argument("--jobs", type=int,
                        default=int(os.environ.get("TARVO_JOBS", "0") or 0)
                        or os.cpu_count())
    parser.add_argument("--accel", choices=("tcg", "kvm"),
                        default=os.environ.get("FREEDOS_ACCEL", "tcg"))
    parser.add_argument("--only", action="append", default=[],
                        help="a scenario's name (repeatable)")
    parser.add_argument("--builds", nargs="*", default=list(BUILDS),
                        help="presets (build/NAME/TARVO.COM) or folders "
                        "that hold a TARVO.COM")
    parser.add_argument("--work", default=str(ROOT / "build" / "freedos"))
    args = parser.parse_args()

    image = find_image(args.image)
    if not image.is_file():
        print(f"FreeDOS tests skipped: no boot floppy at {image}. Put "
              f"{IMAGE_NAME}, from {IMAGE_SOURCE}, in ../shared/freedos/ "
              "beside the project's folder, or name it in FREEDOS_IMAGE.")
        return SKIPPED
    digest = hashlib.sha256(image.read_bytes()).hexdigest()
    if digest != IMAGE_SHA256:
        print(f"note: {image} is not the floppy these tests know "
              f"(SHA-256 {digest}); going on with it")
    for tool in ("qemu-system-i386", "mcopy", "mdir"):
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is missing (bash scripts/setup.sh test "
                  "installs it)")
            return 1
    helpers = ROOT / "build" / "dos" / "feeder"
    builds = []
    for b in args.builds:
        tarvo = (Path(b) if "/" in b else ROOT / "build" / b) / "TARVO.COM"
        b = Path(b).name
        if not tarvo.is_file():
            print(f"FAIL: {tarvo} is missing (bash scripts/dos.sh --build-only)")
            return 1
        builds.append((b, tarvo))
    for h in HELPERS:
        if not (helpers / h).is_file():
            print(f"FAIL: {helpers / h} is missing (cmake --build --preset dos)")
            return 1
    accel = choose_accel(args.accel)
    scenarios = [s for s in SCENARIOS if not args.only or s.name in args.only]
    work = Path(args.work)
    print(f"FreeDOS tests: {image}, {len(scenarios)} scenarios on "
          f"{len(builds)} builds, {args.jobs} at once, QEMU with {accel}")

    try:
        return run_all(builds, scenarios, helpers, image, accel, work, args.jobs)
    finally:
        with running_lock:
            for process in running:
                if process.poll() is None:
                    process.kill()


def run_all(builds, scenarios, helpers, image, accel, work, jobs):
    failed = checks = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = [pool.submit(run_one, b, tarvo, helpers, s, image, accel, work)
                   for b, tarvo in builds for s in scenarios]
        for future in concurrent.futures.as_completed(futures):
            r, seconds = future.result()
            for line in r.lines:
                print(line)
            print(f"-- {r.build} {r.scenario.name}: {seconds:.1f} s, "
                  f"{r.failed} failed (folder {work / r.build / r.scenario.name})",
                  flush=True)
            failed += r.failed
            checks += len(r.lines)
    print(f"FreeDOS tests: {checks} checks, {failed} failed, "
          f"{time.monotonic() - started:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
