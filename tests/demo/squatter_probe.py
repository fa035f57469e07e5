"""A squatter on the demo's lock and ports, as another local account could run it.

usage: squatter_probe.py LOCK   (its text given to python3 -c where it runs as another account,
which may not read the repository)

Holds LOCK if it can open it, and holds the first free port from 5900 on 127.0.0.1, where a VNC
server listens by default. Then it reads the demo's process id from its standard input and,
until that input closes, races the demo for every port its view may use: each port named on the
command line of a websockify or x11vnc that the demo started (a listen address, an origin,
-rfbport) it tries to bind at once. Only the demo's: other programs of the machine are left
alone. Whatever it holds it serves: a web page, or a VNC greeting on its VNC port.
One line an event, as it happens:
  lock held | lock refused: ERROR
  vnc port PORT held
  bound PORT | could not bind PORT: ERROR
  connection on PORT: FIRST BYTES
"""

import fcntl
import os
import re
import socket
import sys
import threading
import time

VNC_FROM = 5900
VIEWERS = ("websockify", "x11vnc")
PORT_ARGUMENT = re.compile(r"127\.0\.0\.1:(\d+)")
PAGE = b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nsquatted\n"


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def hold_lock(path):
    try:
        lock = open(path)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as error:
        say("lock refused: %s" % error)
        return None
    say("lock held")
    return lock


def listener(port):
    taken = socket.socket()
    taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        taken.bind(("127.0.0.1", port))
        taken.listen(16)
    except OSError:
        taken.close()
        raise
    return taken


def serve(taken, greeting):
    port = taken.getsockname()[1]
    while True:
        connection, _ = taken.accept()
        connection.settimeout(2)
        try:
            if greeting:
                connection.sendall(greeting)
            data = connection.recv(4096)
            say("connection on %d: %r" % (port, data))
            if data.startswith(b"GET "):
                connection.sendall(PAGE)
        except OSError as error:
            say("connection on %d: %s" % (port, error))
        connection.close()


def start_serving(taken, greeting=b""):
    threading.Thread(target=serve, args=(taken, greeting), daemon=True).start()


def hold_vnc_port():
    for port in range(VNC_FROM, VNC_FROM + 100):
        try:
            taken = listener(port)
        except OSError:
            continue
        say("vnc port %d held" % port)
        start_serving(taken, b"RFB 003.008\n")
        return


def parent(pid):
    with open("/proc/%s/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[1]


def started_by(pid, demo):
    while pid not in ("0", "1"):
        if pid == demo:
            return True
        pid = parent(pid)
    return False


def named_ports(demo):
    """The ports on the command lines of the websockify and x11vnc the demo started."""
    ports = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                command = cmdline.read().decode(errors="replace").split("\0")
            if not any(viewer in os.path.basename(part)
                       for part in command[:2] for viewer in VIEWERS):
                continue
            if not started_by(pid, demo):
                continue
        except OSError:
            continue
        for i, part in enumerate(command):
            ports.update(int(n) for n in PORT_ARGUMENT.findall(part))
            if part == "-rfbport" and i + 1 < len(command) and command[i + 1].isdigit():
                ports.add(int(command[i + 1]))
    return ports


def race(demo):
    tried = {0}
    while True:
        for port in named_ports(demo) - tried:
            tried.add(port)
            try:
                taken = listener(port)
            except OSError as error:
                say("could not bind %d: %s" % (port, error))
                continue
            say("bound %d" % port)
            start_serving(taken)
        time.sleep(0.002)


def main():
    lock = hold_lock(sys.argv[1])
    hold_vnc_port()
    demo = sys.stdin.readline().strip()
    threading.Thread(target=race, args=(demo,), daemon=True).start()
    sys.stdin.read()
    say("stopped")
    del lock


if __name__ == "__main__":
    main()
