"""Our Windows programs started under Wine as a user at a terminal starts them, for the file tests.

Paths go to the programs as Wine names them (Z: and the Unix path); every run has the tests'
own Wine prefix and a time limit, so a program that hangs fails its test instead of holding it.
"""

import os
import subprocess
import sys

SKIPPED = 77


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Wine:
    """The tests' Wine prefix, without a window manager; or with `prefix` another of the build,
    one that wine-run made for a desktop's window manager, as the demo's."""

    def __init__(self, source, build, prefix=None):
        build = os.path.abspath(build)
        self.source = source
        self.bin = os.path.join(build, "bin")
        self.prefix = os.path.join(build, prefix or "wineprefix-tests")
        self.options = [] if prefix else ["--no-window-manager"]

    def start(self, program, arguments=(), variables=None, on=None):
        """`program` under bin/ with `arguments`, the DLLs found first in bin/`on`, started."""
        env = dict(os.environ)
        env.update(variables or {})
        if on:
            env["WINEPATH"] = windows_path(os.path.join(self.bin, on))
        command = [os.path.join(self.source, "scripts", "wine-run")] + self.options + \
            [self.prefix, os.path.join(self.bin, program)] + list(arguments)
        return subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)

    def run(self, program, arguments=(), variables=None, on=None, timeout=60):
        """The same, to its end: the finished process (its output as bytes), or None when it
        ran past `timeout` (and was ended)."""
        process = self.start(program, arguments, variables, on)
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, 9)
            process.communicate()
            return None
        return subprocess.CompletedProcess(process.args, process.returncode, out, err)

    def bank_count(self, variables, timeout=60):
        """The number of cards the bank gives, with its file named by `variables`, and what it
        said on its standard error; None when it did not end."""
        run = self.run("driver_call.exe", variables=variables, on="sim", timeout=timeout)
        if run is None:
            return None
        return run.stdout.decode().strip(), run.stderr.decode()

    def cardctl(self, arguments, variables=None, timeout=60):
        run = self.run(os.path.join("sim", "cardctl.exe"), arguments, variables, timeout=timeout)
        if run is None:
            return None
        return run.returncode, run.stdout.decode(), run.stderr.decode()

    def recorder(self, recording, timeout=60):
        """One call through the recorder, recording to `recording`; its standard output."""
        variables = {"CARDREC_FILE": windows_path(recording),
                     "CARDREC_DRIVER_DIR": windows_path(os.path.join(self.bin, "sim"))}
        run = self.run("driver_call.exe", variables=variables, on="record", timeout=timeout)
        return None if run is None else run.stdout.decode().strip()


def scenario_text(source):
    with open(os.path.join(source, "sim", "scenarios", "sample.toml"), encoding="utf-8") as f:
        return f.read()


def recording_text(source):
    path = os.path.join(source, "sim", "scenarios", "sample-recording.jsonl")
    with open(path, encoding="utf-8") as f:
        return f.read()
