#!/usr/bin/env python3
"""What another account plants at an output's name is left as it was, and reads nothing of ours.

In a folder every account may write (as /tmp), of the other account's group and setgid, another account (nobody) plants at the name of
each output a symlink to a private file of the user's, a hard link to a file of its own, a FIFO
and a 0666 file of its own. Then the user makes the output: the recording and its .reserve (the
recorder), cardctl cut's OUT and the replay report (CARDSIM_REPLAY_REPORT). After each run the
planted targets are unchanged, nothing hangs, no file of the user's is left that the other
account can read, and nothing made on the way is left beside the name.

Wine gives a file whose one entry is its user the Unix group's bits too, and only the umask of
the Wine server that makes it takes them away: the programs run on the server of a prefix of the
build that wine-run starts (umask 077), as the demo's do, not on the tests' shared one, which
scripts/test starts itself.

usage: planted_outputs.py SOURCE_DIR BUILD_DIR
"""

import atexit
import grp
import os
import shutil
import stat
import subprocess
import sys
import tempfile

from wine_programs import SKIPPED, Wine, fail, recording_text, windows_path

THEIRS = b"the other account's own\n"
SECRET = b"the user's own, never to be written by another\n"


def as_other(*command):
    return subprocess.run(["runuser", "-u", "nobody", "--"] + list(command),
                          capture_output=True).returncode == 0


def readable_by_other(path):
    return as_other("head", "-c", "1", path)


class Plant:
    """One kind of thing planted at `name`, and the check that its target was left alone."""

    def __init__(self, kind, name, folder):
        self.kind = kind
        self.name = name
        if kind == "symlink":
            self.target = os.path.join(folder, "secret-" + os.path.basename(name))
            with open(self.target, "wb") as f:
                f.write(SECRET)
            os.chmod(self.target, 0o600)
            ok = as_other("ln", "-s", self.target, name)
        elif kind == "hard link":
            self.target = name + ".theirs"
            ok = as_other("sh", "-c", 'printf "%s" "$1" >"$2" && ln "$2" "$3"', "-",
                          THEIRS.decode(), self.target, name)
        elif kind == "FIFO":
            ok = as_other("mkfifo", name)
        else:  # a 0666 file
            ok = as_other("sh", "-c", 'umask 0 && printf "%s" "$1" >"$2"', "-", THEIRS.decode(),
                          name)
            self.held = os.open(name, os.O_RDONLY)
        if not ok:
            fail("nobody could not plant a %s at %s" % (kind, name))

    def target_unchanged(self):
        if self.kind == "symlink":
            with open(self.target, "rb") as f:
                return f.read() == SECRET and stat.S_IMODE(os.stat(self.target).st_mode) == 0o600
        if self.kind == "hard link":
            with open(self.target, "rb") as f:
                return f.read() == THEIRS
        if self.kind == "FIFO":
            return not os.path.lexists(self.name) or stat.S_ISFIFO(os.lstat(self.name).st_mode) \
                or stat.S_ISREG(os.lstat(self.name).st_mode)
        data = os.pread(self.held, 4096, 0)
        os.close(self.held)
        return data == THEIRS


def made_there(name):
    """What the user's run left at `name`: "ours" (a regular file of the user's, which is not
    the plant), "gone" or "the plant"."""
    if not os.path.lexists(name):
        return "gone"
    status = os.lstat(name)
    if stat.S_ISREG(status.st_mode) and status.st_uid == os.geteuid():
        return "ours"
    return "the plant"


def ours_readable(path):
    """Whether what the user left at `path` can be read by the other account."""
    if not os.path.lexists(path) or os.path.islink(path):
        return False
    status = os.lstat(path)
    if status.st_uid != os.geteuid() or not stat.S_ISREG(status.st_mode):
        return False
    return readable_by_other(path) or stat.S_IMODE(status.st_mode) & 0o077 != 0


def main():
    source, build = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("skipped: planting as another account takes root here (runuser -u nobody)")
        sys.exit(SKIPPED)
    # A clone in a folder closed to other accounts leaves the other account nowhere to plant.
    if not readable_by_other(os.path.join(source, "README.md")):
        print("skipped: nobody cannot reach %s, so it can plant nothing there" % source)
        sys.exit(SKIPPED)
    wine = Wine(source, build, prefix="wineprefix")
    # One server for every run, held 5 s past its last program, started as wine-run starts it
    # (none is started where one runs).
    wine.run("driver_call.exe", on="sim")
    server = dict(os.environ, WINEPREFIX=wine.prefix)
    subprocess.run(["wineserver", "-p5"], env=server, check=True,
                   preexec_fn=lambda: os.umask(0o077))
    # Ended with the test, however it ends: its programs' services would keep it, and with it
    # the test's output, open.
    atexit.register(subprocess.run, ["wineserver", "-k"], env=server, check=False)
    base = tempfile.mkdtemp(prefix="planted-", dir=os.path.abspath(build))
    os.chmod(base, 0o755)
    shared = os.path.join(base, "shared")
    private = os.path.join(base, "private")
    os.mkdir(shared)
    # Of the other account's group, which every file made in it takes (setgid).
    os.chown(shared, -1, grp.getgrnam("nogroup").gr_gid)
    os.chmod(shared, 0o3777)
    os.mkdir(private, 0o700)
    recording = os.path.join(private, "session.jsonl")
    with open(recording, "w", encoding="utf-8") as f:
        f.write(recording_text(source))
    os.chmod(recording, 0o600)

    # The probe of the other account's reading, true both ways (README.md it reads, above).
    if readable_by_other(recording):
        fail("nobody reads a 0600 file in a 0700 folder: the probe of its reading says nothing")

    def record(name):
        return wine.recorder(name) is not None

    def reserve(name):
        return wine.recorder(name[:-len(".reserve")]) is not None

    def cut(name):
        return wine.cardctl(["cut", windows_path(recording), "0", "1000", windows_path(name)]) \
            is not None

    def report(name):
        variables = {"CARDSIM_REPLAY": windows_path(recording),
                     "CARDSIM_REPLAY_REPORT": windows_path(name)}
        return wine.bank_count(variables) is not None

    outputs = [("the recording", "rec-%d.jsonl", record),
               ("its .reserve", "res-%d.jsonl.reserve", reserve),
               ("cut's OUT", "out-%d.jsonl", cut),
               ("the replay report", "report-%d.txt", report)]
    kinds = ["symlink", "hard link", "FIFO", "0666 file"]
    failures = []
    # What each output leaves at its name: its file, or nothing for the reserve, deleted when
    # the recording ends; a FIFO is refused and stays.
    expected = {"the recording": "ours", "its .reserve": "gone", "cut's OUT": "ours",
                "the replay report": "ours"}
    row_format = "%-18s %-10s %-6s %-10s %-17s %-16s %s"
    print(row_format % ("output", "planted", "ended", "at name", "target unchanged",
                        "ours unreadable", "nothing left beside"))
    for what, pattern, run in outputs:
        for number, kind in enumerate(kinds):
            name = os.path.join(shared, pattern % number)
            plant = Plant(kind, name, private)
            before = set(os.listdir(shared))
            ended = run(name)
            there = made_there(name)
            unchanged = plant.target_unchanged()
            made = [os.path.join(shared, entry) for entry in set(os.listdir(shared)) - before]
            recorded = name[:-len(".reserve")] if name.endswith(".reserve") else name
            unreadable = not any(ours_readable(path) for path in made + [name, recorded])
            left = [entry for entry in os.listdir(shared) if ".~" in entry or ".new" in entry]
            right = there == ("the plant" if kind == "FIFO" else expected[what])
            row = (what, kind, "yes" if ended else "HUNG", there if right else there + "!",
                   "yes" if unchanged else "NO", "yes" if unreadable else "NO",
                   "yes" if not left else "NO: %s" % left)
            print(row_format % row)
            if not (ended and right and unchanged and unreadable and not left):
                failures.append("%s with a %s planted" % (what, kind))
    if failures:
        fail("; ".join(failures))
    print("Every planted target unchanged; nothing of the user's readable by nobody.")
    shutil.rmtree(base)  # kept for a look when the test fails


if __name__ == "__main__":
    main()
