#!/usr/bin/env python3
"""No port of the demo's view, and not its lock, can be taken ahead of it by another account.

A squatter (as nobody where this test runs as root; as this account otherwise) starts first: it
holds a lock file of its own planted where the demo's lock goes, and a VNC port on 127.0.0.1,
and races the demo for every port its view's programs name. The demo must start anyway, and
print an address whose port is served by its own websockify, which reaches the VNC server over
its socket; the squatter must get no connection at all, so neither the token nor the password
(nor the VNC handshake) reaches it. The demo's processes listen on no other TCP port, and the
lock ends up private to the demo's account.

usage: squatter.py SOURCE_DIR
"""

import base64
import os
import pwd
import queue
import re
import socket
import subprocess
import sys
import threading
import time

from demo_run import Demo, fail

HERE = os.path.dirname(os.path.abspath(__file__))
RACE_S = 10  # for the squatter to try the printed port once the demo's processes name it


def as_other(command):
    if os.geteuid() == 0:
        return ["runuser", "-u", "nobody", "--"] + command
    return command


class Squatter:
    def __init__(self, lock):
        with open(os.path.join(HERE, "squatter_probe.py")) as source:
            program = source.read()
        self.process = subprocess.Popen(
            as_other(["python3", "-c", program, lock]), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, cwd="/",
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
        self.events = []
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def wait_for(self, pattern, seconds):
        deadline = time.monotonic() + seconds
        while True:
            for event in self.events:
                if re.fullmatch(pattern, event):
                    return event
            try:
                self.events.append(self.lines.get(timeout=max(0, deadline - time.monotonic())))
            except queue.Empty:
                return None

    def race(self, demo):
        """The squatter races the demo of this process id from now on."""
        self.process.stdin.write("%d\n" % demo)
        self.process.stdin.flush()

    def stop(self):
        self.process.stdin.close()
        self.process.wait(30)
        self.wait_for("stopped", 5)


def plant_lock(lock):
    """Where the demo's lock goes, a file of nobody's that anyone may open, as an old demo left
    it; the squatter holds it."""
    planted = lock + ".planted"
    with open(planted, "w"):
        pass
    os.chmod(planted, 0o644)
    nobody = pwd.getpwnam("nobody")
    os.chown(planted, nobody.pw_uid, nobody.pw_gid)
    os.replace(planted, lock)


def request(port, lines):
    connection = socket.create_connection(("127.0.0.1", port), 20)
    connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
    return connection


def browse(port, token):
    """As the user's browser does with the address: the page, then noVNC's WebSocket with the
    token; the first bytes through it."""
    page = request(port, ["GET /vnc.html HTTP/1.1", "Host: 127.0.0.1:%d" % port])
    status = page.recv(4096).split(b"\r\n")[0]
    page.close()
    if b" 200 " not in status:
        fail("the printed address's page: %r" % status)
    origin = "http://127.0.0.1:%d" % port
    socket_ = request(port, ["GET /websockify?token=%s HTTP/1.1" % token,
                             "Host: 127.0.0.1:%d" % port, "Origin: " + origin,
                             "Upgrade: websocket", "Connection: Upgrade",
                             "Sec-WebSocket-Version: 13", "Sec-WebSocket-Protocol: binary",
                             "Sec-WebSocket-Key: " + base64.b64encode(os.urandom(16)).decode()])
    answer = b""
    while b"\r\n\r\n" not in answer:
        chunk = socket_.recv(4096)
        if not chunk:
            break
        answer += chunk
    head, _, frame = answer.partition(b"\r\n\r\n")
    if b" 101 " not in head.split(b"\r\n")[0]:
        fail("the WebSocket with the token: %r" % head.split(b"\r\n")[0])
    while len(frame) < 2 + 12:
        frame += socket_.recv(4096)
    socket_.close()
    return frame[2:2 + 12]


def listeners():
    """(pid, local address, line) of every TCP listener, and the lines of every listener."""
    found = []
    for line in subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        for pid in re.findall(r"pid=(\d+)", line):
            found.append((int(pid), line.split()[3], line))
    return found


def main():
    source = sys.argv[1]
    lock = os.path.join(source, "build", "demo.lock")
    os.makedirs(os.path.dirname(lock), exist_ok=True)
    root = os.geteuid() == 0
    # A work folder below one closed to other accounts (a clone in root's home) keeps them from
    # its lock in any case; the ports are raced all the same.
    reachable = subprocess.run(as_other(["test", "-x", os.path.dirname(lock)]),
                               cwd="/").returncode == 0
    if root and reachable:
        plant_lock(lock)
    squatter = Squatter(lock)
    held = squatter.wait_for(r"lock (held|refused: .*)", 30)
    vnc = squatter.wait_for(r"vnc port \d+ held", 30)
    print("The squatter, as %s: %s; %s" % ("nobody" if root else "this account", held, vnc))
    if root and reachable and held != "lock held":
        fail("the squatter could not hold the planted lock: %s" % held)
    if not reachable:
        print("The work folder is closed to nobody, so its lock is out of the squatter's reach.")

    demo = Demo(source)
    squatter.race(demo.process.pid)
    try:
        address, port, token, password = demo.address()
        print("The demo printed the address of port %d." % port)
        tried = squatter.wait_for(r"(could not bind|bound) %d(: .*)?" % port, RACE_S)
        print("The squatter on that port: %s" % tried)
        if tried is None:
            fail("the squatter never found the demo's port; the race proves nothing")
        ours = {pid for pid, _, _ in demo.processes()}
        owners = {pid for pid, local, _ in listeners() if local == "127.0.0.1:%d" % port}
        if not owners or not owners <= ours:
            fail("port %d is served by %s, not by the demo's processes" % (port, owners))
        greeting = browse(port, token)
        print("Through the address, the VNC server greets with %r." % greeting)
        if not greeting.startswith(b"RFB "):
            fail("the WebSocket did not reach the VNC server")

        table = subprocess.run(["ss", "-ltnpx"], capture_output=True, text=True).stdout
        print("ss -ltnpx, the demo's lines:\n  " + "\n  ".join(
            line for line in table.splitlines()
            if any("pid=%d," % pid in line for pid in ours)))
        others = sorted({line for pid, local, line in listeners()
                         if pid in ours and local != "127.0.0.1:%d" % port})
        if others:
            fail("the demo listens on other TCP ports:\n  " + "\n  ".join(others))

        if root:
            status = os.stat(lock)
            print("The demo's lock: owner %d, mode %o." % (status.st_uid, status.st_mode & 0o777))
            if status.st_uid != 0 or status.st_mode & 0o777 != 0o600:
                fail("the demo's lock is not private to its owner")
            opened = subprocess.run(as_other(["python3", "-c", "open(%r)" % lock]), cwd="/",
                                    capture_output=True, text=True)
            print("nobody opening it: %s" % (opened.stderr.strip().splitlines() or ["opened"])[-1])
            if opened.returncode == 0:
                fail("nobody can open the demo's lock")
    except BaseException:
        demo.kill()
        squatter.stop()
        raise
    demo.stop()
    squatter.stop()
    print("The squatter's events:\n  " + "\n  ".join(squatter.events))
    heard = [event for event in squatter.events if event.startswith("connection on")]
    if heard:
        secrets = any(token in event or password in event for event in heard)
        fail("the squatter was reached%s: %s" % (", secrets and all," if secrets else "",
                                                 "; ".join(heard)))
    print("Nothing of the demo's reached the squatter.")


if __name__ == "__main__":
    main()
