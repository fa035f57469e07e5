#!/usr/bin/env python3
"""The demo where there is no display, seen in a real browser.

Starts scripts/demo without a display, opens the address it prints, secrets and all, in headless
Chromium, waits until noVNC is connected and the page shows what the virtual display shows,
directly, within a tolerance; then stops the demo as Ctrl+C would and checks that nothing it
started runs on.

usage: demo_in_browser.py SOURCE_DIR OUTPUT_DIR   (the screenshots go to OUTPUT_DIR)
"""

import base64
import json
import os
import select
import subprocess
import sys
import tempfile
import time

# The demo's own runner, beside its other tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo"))
from demo_run import GENEROUS_S, Demo, fail  # noqa: E402

WIDTH, HEIGHT = 1024, 768
# Compared right of noVNC's own control bar, which it shows over the left edge for a while.
LEFT = 72
COMPARED = "%dx%d+%d+0" % (WIDTH - LEFT, HEIGHT, LEFT)
# Pixels there that may differ by more than the fuzz: a caret that blinks, a cursor.
MOST_DIFFERING = (WIDTH - LEFT) * HEIGHT // 100


class Browser:
    """Headless Chromium, driven over its remote-debugging pipe (fds 3 and 4). What it tells
    besides its answers (the page's requests, once Network.enable asked for them) is kept in
    `events`."""

    def __init__(self, url, profile, width=WIDTH, height=HEIGHT):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe",
                   "--hide-scrollbars"]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        self.process = subprocess.Popen(command + ["about:blank"], preexec_fn=fds, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.pending = b""
        self.events = []
        page = next(t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True})["sessionId"]
        # The page the size of the display, so noVNC shows it at its own scale.
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                  self.session)
        self.call("Page.navigate", {"url": url}, self.session)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + GENEROUS_S
        while time.monotonic() < deadline:
            while b"\0" in self.pending:
                text, self.pending = self.pending.split(b"\0", 1)
                reply = json.loads(text)
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        fail("%s: %s" % (method, reply["error"]))
                    return reply["result"]
                if "method" in reply:
                    self.events.append(reply)
            ready, _, _ = select.select([self.from_browser], [], [], 1)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    fail("the browser ended")
                self.pending += chunk
        fail("the browser did not answer " + method)

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                         self.session)["result"].get("value")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"}, self.session)["data"]
        with open(path, "wb") as png:
            png.write(base64.b64decode(data))

    def close(self):
        # Closed as a user would, so that its helper processes are gone before its profile.
        os.write(self.to_browser, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def differing_pixels(first, second):
    compare = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%",
                              first + "[%s]" % COMPARED, second + "[%s]" % COMPARED, "null:"],
                             capture_output=True, text=True)
    if compare.returncode > 1:
        fail("compare: " + compare.stderr)
    return int(float(compare.stderr.split()[0]))


def main():
    source, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    browser_png = os.path.join(output, "browser.png")
    display_png = os.path.join(output, "display.png")

    demo = Demo(source)
    try:
        look(demo, browser_png, display_png)
    except BaseException:
        demo.kill()
        raise
    demo.stop()
    print("The demo ended; nothing it started runs on.")


def look(demo, browser_png, display_png):
    """Opens the demo's address and waits until the page shows what the display does."""
    display = demo.read_until(r"virtual display (:\d+)").group(1)
    address = demo.address()[0]
    print("The demo printed: " + address)
    # The panel's own window, not Wine's first-run notice, is what the page must show.
    x_env = demo.x_environment(display)
    try:
        subprocess.run(["xdotool", "search", "--sync", "--name", "^TALWDM Sample$"], env=x_env,
                       stdout=subprocess.DEVNULL, timeout=GENEROUS_S, check=True)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
        fail("the panel's window never showed on " + display)

    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(address, profile)
        try:
            deadline = time.monotonic() + GENEROUS_S
            while not browser.evaluate(
                    "document.documentElement.classList.contains('noVNC_connected')"):
                if time.monotonic() > deadline:
                    fail("noVNC never connected")
                time.sleep(0.2)
            # Connected; the first frames may still be on their way.
            differing = None
            while differing is None or differing > MOST_DIFFERING:
                if time.monotonic() > deadline:
                    fail("the page never showed the display: %d pixels differ (see %s and %s)" %
                         (differing, browser_png, display_png))
                time.sleep(0.5)
                subprocess.run(["import", "-window", "root", display_png], env=x_env,
                               check=True)
                browser.screenshot(browser_png)
                differing = differing_pixels(browser_png, display_png)
            print("The page shows the display: %d of %d pixels compared differ; %s" %
                  (differing, (WIDTH - LEFT) * HEIGHT, browser_png))
        finally:
            browser.close()


if __name__ == "__main__":
    main()
