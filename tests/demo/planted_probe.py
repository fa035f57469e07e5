"""Another account's plants where the demo keeps its files, and what they got.

usage: planted_probe.py   (its text given to python3 -c where it runs as another account, which
may not read the repository)

Reads commands from its standard input, one a line, and answers each with one line:
  plant KIND PATH   puts at PATH, of this account's and open to all: a symbolic link to a file of
                    its own ("link"), a hard link to one ("hardlink"), a pipe it holds open for
                    reading ("pipe") or a file it holds open ("file")  -> planted | could not: ...
  read PATH         -> read: TEXT | refused: ERROR
  report            for each plant, what reached it: its file's text, what its pipe or open file
                    gave; then it ends  -> PATH: KIND got TEXT
"""

import os
import sys
import tempfile

OWN = "this account's own\n"

folder = tempfile.mkdtemp()
os.chmod(folder, 0o755)
plants = []  # (path, kind, target file, held descriptor)


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def own_file(name):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write(OWN)
    os.chmod(path, 0o666)
    return path


def plant(kind, path):
    target = held = None
    if kind == "link":
        target = own_file("link-target")
        os.symlink(target, path)
    elif kind == "hardlink":
        target = own_file("hard-link-target")
        os.link(target, path)
    elif kind == "pipe":
        os.mkfifo(path, 0o666)
        os.chmod(path, 0o666)
        held = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    elif kind == "file":
        held = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o666)
        os.fchmod(held, 0o666)
    else:
        raise ValueError(kind)
    plants.append((path, kind, target, held))


def got(target, held):
    if target is not None:
        with open(target) as source:
            return source.read()
    text = b""
    try:
        os.lseek(held, 0, os.SEEK_SET)
    except OSError:
        pass  # a pipe
    while True:
        try:
            chunk = os.read(held, 4096)
        except BlockingIOError:
            break
        if not chunk:
            break
        text += chunk
    return text.decode(errors="replace")


for line in sys.stdin:
    command, _, rest = line.rstrip("\n").partition(" ")
    if command == "plant":
        kind, _, path = rest.partition(" ")
        try:
            plant(kind, path)
            say("planted")
        except OSError as error:
            say("could not: %s" % error)
    elif command == "read":
        try:
            with open(rest, "rb") as source:
                say("read: %r" % source.read(200))
        except OSError as error:
            say("refused: %s" % error)
    elif command == "report":
        for path, kind, target, held in plants:
            say("%s: %s got %r" % (path, kind, got(target, held)))
        break
