"""scripts/demo as a test starts it: in a terminal of its own, its output read line by line, its
processes marked.

The demo runs as a terminal's foreground job does, and ends as a user ends it: with Ctrl+C typed
into that terminal, which reaches the whole foreground process group. After it, the demo's own
last line must be the last of all: nothing it started may speak once the clean-up began.

Every process the demo starts carries a variable of the test's own, so the test finds them (the
virtual display's cookie, the VNC socket) and checks that none runs on after the demo ended.
"""

import errno
import fcntl
import os
import queue
import re
import signal
import subprocess
import sys
import termios
import threading
import time
import uuid

GENEROUS_S = 240  # the first run makes the demo's Wine prefix
STOPPED = "demo: stopped; nothing it started runs on."


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def demo_environment(mark=None, display=None):
    """The caller's environment without a display or a scenario, or with this display."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "XAUTHORITY", "CARDSIM_SCENARIO")}
    if display:
        env["DISPLAY"] = display
    if mark:
        name, value = mark.split("=")
        env[name] = value
    return env


def _take_terminal():
    """In the demo's process: the new session's controlling terminal is its standard input, and
    Ctrl+C acts even where this test was started with SIGINT ignored, which a shell could not
    undo."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    signal.signal(signal.SIGINT, signal.SIG_DFL)


class Demo:
    """One scripts/demo in a terminal of its own, without a display unless given one."""

    def __init__(self, source, arguments=(), display=None, env=None):
        self.source = source
        self.mark = "IRQPANEL_DEMO_TEST=" + uuid.uuid4().hex
        self.terminal, side = os.openpty()
        self.process = subprocess.Popen(
            [os.path.join(source, "scripts", "demo"), *arguments],
            env=dict(demo_environment(self.mark, display), **(env or {})), stdin=side,
            stdout=side, stderr=side, start_new_session=True, preexec_fn=_take_terminal)
        os.close(side)
        self.output = []
        # Its lines as they come; None once no process holds the terminal any more.
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.terminal, 4096)
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
                chunk = b""
            if not chunk:
                break
            pending += chunk
            *complete, pending = pending.split(b"\n")
            for line in complete:
                self.lines.put(line.decode(errors="replace").rstrip("\r") + "\n")
        if pending:
            self.lines.put(pending.decode(errors="replace") + "\n")
        self.lines.put(None)

    def read_until(self, pattern):
        deadline = time.monotonic() + GENEROUS_S
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=1)
            except queue.Empty:
                continue
            if line is None:
                fail("the demo ended early:\n" + "".join(self.output))
            self.output.append(line)
            found = re.search(pattern, line)
            if found:
                return found
        fail("the demo printed no line like %r:\n%s" % (pattern, "".join(self.output)))

    def address(self):
        """Waits for the printed address; its port, token and password."""
        found = self.read_until(r"^\s+(http://127\.0\.0\.1:(\d+)/vnc\.html#\S*"
                                r"token%3D(\w+)&password=(\w+))$")
        return found.group(1), int(found.group(2)), found.group(3), found.group(4)

    def processes(self):
        """Each marked process's id, command line and environment, but not this one's."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/environ" % pid, "rb") as environ:
                    variables = environ.read().split(b"\0")
                if self.mark.encode() not in variables:
                    continue
                with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                    command = cmdline.read().decode(errors="replace").split("\0")
            except OSError:
                continue  # ended meanwhile, or not ours to read
            found.append((int(pid), command, dict(v.decode(errors="replace").split("=", 1)
                                                  for v in variables if b"=" in v)))
        return found

    def environments(self):
        """Each marked process's command line and environment."""
        return [(command, env) for _, command, env in self.processes()]

    def variable(self, name):
        """A variable the demo exported to what it started (its display's cookie file...)."""
        for _, env in self.environments():
            if name in env:
                return env[name]
        fail("no process of the demo has " + name)

    def argument_after(self, program, option):
        """The argument after `option` on the command line of the demo's `program`."""
        for command, _ in self.environments():
            if os.path.basename(command[0]) == program and option in command:
                return command[command.index(option) + 1]
        fail("the demo runs no %s with %s" % (program, option))

    def x_environment(self, display):
        """An environment for X clients of the demo's display, with its cookie."""
        return dict(os.environ, DISPLAY=display, XAUTHORITY=self.variable("XAUTHORITY"))

    def stop(self):
        """Ctrl+C typed into its terminal; then its own last line must end the terminal's output,
        and nothing it started may run on."""
        while not self.lines.empty():
            line = self.lines.get()
            if line is None:
                fail("the demo ended before Ctrl+C:\n" + "".join(self.output))
            self.output.append(line)
        os.write(self.terminal, b"\x03")
        try:
            self.process.wait(GENEROUS_S)
        except subprocess.TimeoutExpired:
            fail("the demo did not end on Ctrl+C")
        after = []
        deadline = time.monotonic() + 30
        while True:
            try:
                line = self.lines.get(timeout=max(0, deadline - time.monotonic()))
            except queue.Empty:
                fail("something the demo started still holds its terminal; after Ctrl+C:\n" +
                     "".join(after))
            if line is None:
                break
            after.append(line)
        print("After Ctrl+C, the terminal showed:\n  " + "  ".join(after), end="")
        # The terminal's own echo of the key, then the demo's line and nothing else.
        if [line for line in after if line.strip() not in ("", "^C")] != [STOPPED + "\n"]:
            fail("after Ctrl+C, the demo's last line %r should be the only one" % STOPPED)
        deadline = time.monotonic() + 30
        while self.environments():
            if time.monotonic() > deadline:
                fail("still running after the demo ended:\n  " +
                     "\n  ".join(" ".join(c) for c, _ in self.environments()))
            time.sleep(0.2)

    def kill(self):
        self.process.terminate()
        self.process.wait()
