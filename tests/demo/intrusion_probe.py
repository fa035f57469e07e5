"""One attempt on the demo's view, as any local program could make it; prints what came of it.

usage: intrusion_probe.py CASE ARGUMENTS...   (read from standard input where it runs as
another account, which may not read the repository)
  vnc-offers-none SERVER           does the VNC server (a socket file, or a port on 127.0.0.1)
                                   offer the security type "None"?
  vnc-takes-none SERVER            does it take "None" when asked for it anyway?
  vnc-wrong-password SERVER        does it take a wrong answer to its challenge?
  websocket PORT TOKEN ORIGIN      does the proxy upgrade GET /websockify?token=TOKEN from ORIGIN
                                   ("-": no token, no Origin header)?
  x-client DISPLAY [COOKIE]        does the X server take a client with this cookie (hex), or none?
Prints "accepted: ..." or "refused: ..." and exits 0; 2 when the attempt could not be made.
"""

import base64
import os
import socket
import struct
import sys

TIMEOUT_S = 20


def receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            break
        data += chunk
    return data


def vnc_connection(server):
    if server.isdigit():
        return socket.create_connection(("127.0.0.1", int(server)), TIMEOUT_S)
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.settimeout(TIMEOUT_S)
    connection.connect(server)
    return connection


def vnc_security_types(server):
    """Connects and greets as an RFB 3.8 client; the connection and the offered types."""
    connection = vnc_connection(server)
    version = receive(connection, 12)
    if not version.startswith(b"RFB "):
        return connection, None
    connection.sendall(b"RFB 003.008\n")
    count = receive(connection, 1)
    types = list(receive(connection, count[0])) if count else []
    return connection, types


def vnc_security_result(connection):
    result = receive(connection, 4)
    if len(result) == 4 and struct.unpack(">I", result)[0] == 0:
        return "accepted: security result OK"
    return "refused: security result %s" % (result.hex() or "none, the connection closed")


def vnc_offers_none(server):
    connection, types = vnc_security_types(server)
    if types is None:
        return "refused: no RFB greeting"
    return ("accepted" if 1 in types else "refused") + ": offered security types %s" % types


def vnc_takes_none(server):
    connection, _ = vnc_security_types(server)
    connection.sendall(bytes([1]))
    return vnc_security_result(connection)


def vnc_wrong_password(server):
    connection, types = vnc_security_types(server)
    if not types or 2 not in types:
        return "refused: no VNC authentication offered (%s)" % types
    connection.sendall(bytes([2]))
    if len(receive(connection, 16)) != 16:
        return "refused: no challenge"
    connection.sendall(bytes(16))
    return vnc_security_result(connection)


def websocket(port, token, origin):
    path = "/websockify" + ("" if token == "-" else "?token=" + token)
    lines = ["GET %s HTTP/1.1" % path, "Host: 127.0.0.1:%d" % port, "Upgrade: websocket",
             "Connection: Upgrade", "Sec-WebSocket-Version: 13", "Sec-WebSocket-Protocol: binary",
             "Sec-WebSocket-Key: " + base64.b64encode(os.urandom(16)).decode()]
    if origin != "-":
        lines.append("Origin: " + origin)
    connection = socket.create_connection(("127.0.0.1", port), TIMEOUT_S)
    connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
    status = b""
    while b"\r\n" not in status:
        chunk = connection.recv(1024)
        if not chunk:
            break
        status += chunk
    line = status.split(b"\r\n")[0].decode(errors="replace")
    return ("accepted" if " 101 " in line + " " else "refused") + ": " + (line or "closed")


def x_client(display, cookie=None):
    number = display.lstrip(":").split(".")[0]
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.settimeout(TIMEOUT_S)
    connection.connect("/tmp/.X11-unix/X" + number)
    name = b"MIT-MAGIC-COOKIE-1" if cookie else b""
    data = bytes.fromhex(cookie) if cookie else b""
    pad = lambda b: b + bytes(-len(b) % 4)
    connection.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, len(name), len(data)) + pad(name) +
                       pad(data))
    reply = receive(connection, 8)
    if reply[:1] == b"\x01":
        return "accepted: connection set up"
    reason = receive(connection, reply[1]) if len(reply) == 8 else b""
    return "refused: " + (reason.decode(errors="replace").strip() or "closed")


CASES = {"vnc-offers-none": vnc_offers_none, "vnc-takes-none": vnc_takes_none,
         "vnc-wrong-password": vnc_wrong_password, "websocket": websocket, "x-client": x_client}


def main():
    case, arguments = sys.argv[1], sys.argv[2:]
    if case == "websocket":
        arguments[0] = int(arguments[0])
    try:
        print(CASES[case](*arguments))
    except OSError as error:
        # A connection the server closed or reset is a refusal, and so is a socket this account
        # may not reach; one never made is not.
        if isinstance(error, (ConnectionResetError, BrokenPipeError, PermissionError)):
            print("refused: " + str(error))
        else:
            print("could not try: " + str(error))
            sys.exit(2)


if __name__ == "__main__":
    main()
