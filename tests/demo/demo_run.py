"""scripts/demo as a test starts it: its output read line by line, its processes marked.

Every process the demo starts carries a variable of the test's own, so the test finds them (the
virtual display's cookie, the VNC port) and checks that none runs on after the demo ended.
"""

import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time
import uuid

GENEROUS_S = 240  # the first run makes the demo's Wine prefix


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


class Demo:
    """One scripts/demo, without a display unless given one."""

    def __init__(self, source, arguments=(), display=None):
        self.source = source
        self.mark = "IRQPANEL_DEMO_TEST=" + uuid.uuid4().hex
        # Ctrl+C reaches it even where this test was started with SIGINT ignored, which a
        # shell could not undo.
        self.process = subprocess.Popen(
            [os.path.join(source, "scripts", "demo"), *arguments],
            env=demo_environment(self.mark, display), stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True,
            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.output = []
        # Its lines as they come; None once it closed its output.
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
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

    def environments(self):
        """Each marked process's command line and environment, but not this one's."""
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
            found.append((command, dict(v.decode(errors="replace").split("=", 1)
                                        for v in variables if b"=" in v)))
        return found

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
        """Ctrl+C, then waits until nothing it started runs on."""
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(GENEROUS_S)
        except subprocess.TimeoutExpired:
            fail("the demo did not end on Ctrl+C")
        deadline = time.monotonic() + 30
        while self.environments():
            if time.monotonic() > deadline:
                fail("still running after the demo ended:\n  " +
                     "\n  ".join(" ".join(c) for c, _ in self.environments()))
            time.sleep(0.2)

    def kill(self):
        self.process.terminate()
        self.process.wait()
