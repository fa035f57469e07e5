#!/usr/bin/env python3
"""Another account's links, pipes and open files where the demo keeps its own files get nothing.

As nobody (this test runs as root, and is skipped otherwise), plants a symbolic link, a hard
link, a pipe it holds open and a file open to all at build/demo.lock and build/demo.running,
while build/ is open to it; then build/ is closed again and the demo starts. It must start, with
its lock and its running file this account's alone (nobody cannot read them), and after it the
plants must have got nothing: each link's file as nobody left it, the pipes and open files
empty. While build/ (or the clone) is open to other accounts, the demo refuses to start, in one
line that says how to mend it, and leaves the plants as they are.

usage: planted_files.py SOURCE_DIR
"""

import os
import stat
import subprocess
import sys

from demo_run import GENEROUS_S, Demo, demo_environment, fail

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77
OWN = "this account's own\n"
# (the lock's plant, the running file's plant): each kind at each path.
ROWS = [("pipe", "link"), ("link", "pipe"), ("file", "hardlink"), ("hardlink", "file")]


class Nobody:
    """The probe, as nobody, until its report."""

    def __init__(self):
        with open(os.path.join(HERE, "planted_probe.py")) as source:
            program = source.read()
        self.process = subprocess.Popen(
            ["runuser", "-u", "nobody", "--", "python3", "-c", program], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, cwd="/",
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().rstrip("\n")

    def report(self):
        self.process.stdin.write("report\n")
        self.process.stdin.close()
        lines = self.process.stdout.read().splitlines()
        self.process.wait(30)
        return lines


def private(path):
    status = os.lstat(path)
    return (stat.S_ISREG(status.st_mode) and status.st_uid == os.geteuid() and
            stat.S_IMODE(status.st_mode) == 0o600)


def plant(nobody, build, plants):
    remove([path for path, _ in plants])
    os.chmod(build, 0o777)
    try:
        for path, kind in plants:
            answer = nobody.ask("plant %s %s" % (kind, path))
            if answer != "planted":
                fail("nobody could not plant a %s at %s: %s" % (kind, path, answer))
    finally:
        os.chmod(build, 0o755)


def unchanged(report, failed):
    """Each plant got nothing: its file's text as nobody left it, its pipe or open file empty."""
    for line in report:
        print("  " + line)
        kind = line.split(": ", 1)[1].split(" got ")[0]
        expected = repr(OWN if kind in ("link", "hardlink") else "")
        if not line.endswith(" got " + expected):
            failed.append(line)


def remove(paths):
    for path in paths:
        if os.path.lexists(path):
            os.unlink(path)


def refused_while_open(source, build, lock, running, folder, failed):
    """With `folder` open to every account, the demo refuses, and the plants stay as they are."""
    nobody = Nobody()
    plants = [(lock, "link"), (running, "pipe")]
    plant(nobody, build, plants)
    mode = stat.S_IMODE(os.stat(folder).st_mode)
    os.chmod(folder, mode | 0o002)
    try:
        result = subprocess.run([os.path.join(source, "scripts", "demo")], env=demo_environment(),
                                capture_output=True, text=True, timeout=GENEROUS_S)
    finally:
        os.chmod(folder, mode)
    said = result.stderr.strip().splitlines()
    print("With %s open to every account, the demo said:\n  %s" % (folder, "\n  ".join(said)))
    if result.returncode != 1 or len(said) != 1 or not said[0].endswith("chmod go-w " + folder):
        failed.append("%s open to all: expected one line ending in 'chmod go-w %s', exit code 1; "
                      "got %d" % (folder, folder, result.returncode))
    print("What nobody's plants got:")
    unchanged(nobody.report(), failed)
    remove([lock, running])


def main():
    source = sys.argv[1]
    if os.geteuid() != 0:
        print("skipped: only root can run the demo's attacker as another account (nobody)")
        sys.exit(SKIPPED)
    build = os.path.join(source, "build")
    os.makedirs(build, exist_ok=True)
    lock = os.path.join(build, "demo.lock")
    running = os.path.join(build, "demo.running")
    if subprocess.run(["runuser", "-u", "nobody", "--", "test", "-x", build],
                      cwd="/").returncode != 0:
        print("skipped: nobody cannot reach %s, so it cannot plant anything there" % build)
        sys.exit(SKIPPED)
    failed = []
    try:
        for folder in (build, source):
            refused_while_open(source, build, lock, running, folder, failed)
        for lock_plant, running_plant in ROWS:
            print("A %s at the lock and a %s at the running file:" % (lock_plant, running_plant))
            nobody = Nobody()
            plant(nobody, build, [(lock, lock_plant), (running, running_plant)])
            demo = Demo(source)
            try:
                demo.read_until(r"^The bank's control channel is on")
                for path in (lock, running):
                    if not private(path):
                        failed.append("%s is not this account's alone" % path)
                    answer = nobody.ask("read " + path)
                    print("  nobody reading %s: %s" % (path, answer))
                    if not answer.startswith("refused"):
                        failed.append("nobody read %s" % path)
            except BaseException:
                demo.kill()
                raise
            demo.stop()
            unchanged(nobody.report(), failed)
    finally:
        os.chmod(build, 0o755)
        remove([lock, running])
    if failed:
        fail("\n".join(failed))
    print("Every plant got nothing, and the demo's files stayed its own.")


if __name__ == "__main__":
    main()
