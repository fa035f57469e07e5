"""A squatter on the demo's lock and ports, as another local account could run it.

usage: squatter_probe.py LOCK   (its text given to python3 -c where it runs as another account,
which may not read the repository)

Holds LOCK if it can open it, and holds the first free port from 5900 on 127.0.0.1, where a VNC
server listens by default. Then, until its standard input closes, it races the demo for every
port the demo's view may use: each port named on the command line of a websockify or x11vnc
(a listen address, an origin, -rfbport), and each listener that appears on 127.0.0.1, it tries
to bind at once. Whatever it holds it serves: a web page, or a VNC greeting on its VNC port.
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


def named_ports():
    """The ports on the command lines of every websockify and x11vnc of the machine."""
    ports = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                command = cmdline.read().decode(errors="replace").split("\0")
        except OSError:
            continue
        if not any(viewer in os.path.basename(part) for part in command[:2] for viewer in VIEWERS):
            continue
        for i, part in enumerate(command):
            ports.update(int(n) for n in PORT_ARGUMENT.findall(part))
            if part == "-rfbport" and i + 1 < len(command) and command[i + 1].isdigit():
                ports.add(int(command[i + 1]))
    return ports


def loopback_listeners():
    ports = set()
    with open("/proc/net/tcp") as lines:
        for line in list(lines)[1:]:
            fields = line.split()
            address, port = fields[1].split(":")
            if address == "0100007F" and fields[3] == "0A":
                ports.add(int(port, 16))
    return ports


def race():
    tried = loopback_listeners()  # what listened before the demo is not the demo's
    tried.discard(0)
    while True:
        for port in (named_ports() | loopback_listeners()) - tried - {0}:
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
    threading.Thread(target=race, daemon=True).start()
    sys.stdin.read()
    say("stopped")
    del lock


if __name__ == "__main__":
    main()
