#!/usr/bin/env python3
"""The demo's browser view admits no one without its secrets.

Starts scripts/demo without a display and tries its VNC server, its web proxy and its virtual
display as another local program would: as another account where this test runs as root,
without the secrets where it cannot. Each attempt must be refused; the same attempts with the
demo's own secrets must get through, so a probe that cannot succeed is caught too.

usage: intrusion.py SOURCE_DIR
"""

import os
import subprocess
import sys

from demo_run import Demo, fail

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "intrusion_probe.py")


def probe(arguments, as_other):
    """The probe's verdict line: as nobody, from standard input, where this test is root."""
    command = ["python3", "-"] + [str(a) for a in arguments]
    if as_other and os.geteuid() == 0:
        command = ["runuser", "-u", "nobody", "--"] + command
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    with open(PROBE) as source:
        result = subprocess.run(command, stdin=source, cwd="/", env=env, capture_output=True,
                                text=True, timeout=60)
    if result.returncode != 0:
        fail("the probe %s could not try: %s%s" % (arguments, result.stdout, result.stderr))
    return result.stdout.strip()


def main():
    demo = Demo(sys.argv[1])
    try:
        display = demo.read_until(r"virtual display (:\d+)").group(1)
        _, web, token, _ = demo.address()
        vnc = demo.argument_after("x11vnc", "-unixsock")
        own_origin = "http://127.0.0.1:%d" % web
        cookie = subprocess.run(["xauth", "-f", demo.variable("XAUTHORITY"), "list", display],
                                capture_output=True, text=True, check=True).stdout.split()[2]

        print("Run as %s:" % ("nobody" if os.geteuid() == 0 else "this account, without secrets"))
        intrusions = [
            ("a raw VNC connection is offered \"None\"", ["vnc-offers-none", vnc]),
            ("a raw VNC connection takes \"None\" unoffered", ["vnc-takes-none", vnc]),
            ("a raw VNC connection with a wrong password", ["vnc-wrong-password", vnc]),
            ("a WebSocket with no token", ["websocket", web, "-", own_origin]),
            ("a WebSocket with a wrong token", ["websocket", web, token + "0", own_origin]),
            ("a WebSocket from a foreign Origin", ["websocket", web, token, "http://evil.example"]),
            ("a WebSocket with no Origin", ["websocket", web, token, "-"]),
            ("an X client without the cookie", ["x-client", display]),
        ]
        admitted = []
        for what, arguments in intrusions:
            verdict = probe(arguments, as_other=True)
            print("  %-48s %s" % (what, verdict))
            if not verdict.startswith("refused"):
                admitted.append(what)
        if os.geteuid() == 0:
            # Where nobody cannot even reach the VNC socket, its password is tried from here.
            print("Run as this account, without the VNC password:")
            for what, arguments in intrusions[:3]:
                verdict = probe(arguments, as_other=False)
                print("  %-48s %s" % (what, verdict))
                if not verdict.startswith("refused"):
                    admitted.append(what + ", from this account")

        print("With the demo's own secrets:")
        for what, arguments in [("a WebSocket with the token, from its page's origin",
                                 ["websocket", web, token, own_origin]),
                                ("an X client with the cookie", ["x-client", display, cookie])]:
            verdict = probe(arguments, as_other=False)
            print("  %-48s %s" % (what, verdict))
            if not verdict.startswith("accepted"):
                fail("the demo's own secret was refused: " + what)
    except BaseException:
        demo.kill()
        raise
    demo.stop()
    if admitted:
        fail("admitted: " + "; ".join(admitted))
    print("Every attempt without the secrets was refused.")


if __name__ == "__main__":
    main()
