#!/usr/bin/env python3
"""A second demo leaves the first alone, and Ctrl+C ends a demo with a display or without.

While one demo runs, scripts/demo and scripts/demo --screenshot FILE each refuse with one line
naming the running demo and its address; the first window is still there afterwards and still
takes a cardctl command. Then a demo on a display of the test's own ends on Ctrl+C with
everything it started.

usage: side_by_side.py SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile
import time

from demo_run import GENEROUS_S, Demo, demo_environment, fail

WINDOW = ["xdotool", "search", "--name", "^TALWDM Sample$"]


def second(source, arguments):
    """Another scripts/demo while one runs: its exit code and output."""
    try:
        result = subprocess.run([os.path.join(source, "scripts", "demo"), *arguments],
                                env=demo_environment(), capture_output=True, text=True,
                                timeout=GENEROUS_S)
    except subprocess.TimeoutExpired:
        fail("a second %s did not end" % " ".join(["scripts/demo", *arguments]))
    return result.returncode, (result.stdout + result.stderr).strip()


def refused_twice(source, demo, address, screenshot):
    for arguments in ([], ["--screenshot", screenshot]):
        code, output = second(source, arguments)
        print("A second %s printed:\n  %s" % (" ".join(["scripts/demo", *arguments]), output))
        if code != 1 or len(output.splitlines()) != 1:
            fail("it should refuse with one line, exit code 1; it gave %d" % code)
        if ("process %d" % demo.process.pid) not in output or address not in output:
            fail("the line does not name the running demo and its address " + address)
    if os.path.exists(screenshot):
        fail("the refused --screenshot wrote " + screenshot)


def first_is_alone(source, demo, display, address):
    with tempfile.TemporaryDirectory() as work:
        refused_twice(source, demo, address, os.path.join(work, "second.png"))
    if subprocess.run(WINDOW, env=demo.x_environment(display), capture_output=True).returncode:
        fail("the first demo's window is gone")
    cards = subprocess.run([os.path.join(source, "scripts", "cardctl"), "cards"],
                           capture_output=True, text=True, timeout=GENEROUS_S)
    if cards.returncode != 0 or len(cards.stdout.splitlines()) != 4:
        fail("the first demo's bank did not answer cardctl cards:\n%s%s" %
             (cards.stdout, cards.stderr))
    print("The first window is still there; cardctl cards answered:\n  " +
          "\n  ".join(cards.stdout.splitlines()))


def without_display(source):
    demo = Demo(source)
    try:
        display = demo.read_until(r"virtual display (:\d+)").group(1)
        address = demo.address()[0]
        first_is_alone(source, demo, display, address)
    except BaseException:
        demo.kill()
        raise
    demo.stop()
    print("Without a display, the demo ended on Ctrl+C; nothing it started runs on.")


def with_display(source):
    with tempfile.TemporaryDirectory() as work:
        number = os.path.join(work, "display")
        with open(number, "w") as out:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp"], pass_fds=(out.fileno(),),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            display = ""
            for _ in range(100):
                with open(number) as text:
                    display = text.read().strip()
                if display:
                    break
                time.sleep(0.1)
            if not display:
                fail("Xvfb never said its display's number")
            display = ":" + display
            demo = Demo(source, display=display)
            try:
                demo.read_until(r"^The demo ends when")
                if subprocess.run(WINDOW, env=dict(os.environ, DISPLAY=display),
                                  capture_output=True).returncode:
                    fail("the demo's window is not on " + display)
            except BaseException:
                demo.kill()
                raise
            demo.stop()
            print("On the display %s, the demo ended on Ctrl+C; nothing it started runs on." %
                  display)
        finally:
            xvfb.terminate()
            xvfb.wait()


def main():
    source = sys.argv[1]
    without_display(source)
    with_display(source)


if __name__ == "__main__":
    main()
