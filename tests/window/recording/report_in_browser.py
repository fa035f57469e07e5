#!/usr/bin/env python3
"""cardctl's report of a recording, opened in headless Chromium.

Makes the report of the sample recording and of a short flood written here (a card that floods
from its 40th second, a failed wait, a note, and a card whose name and a note try to end the
page's script), opens each page, and checks what its script drew: the number of plots, each
card's interrupts as `cardctl summary` counts them, the marks at their times, that a drag zooms
every time axis to the same window and the cursor reads a value, that nothing
written by the recording ran, and that the page asked for nothing over the network. Keeps a
screenshot of each page in OUTPUT_DIR.

usage: report_in_browser.py SOURCE_DIR OUTPUT_DIR CARDCTL_COMMAND...  (run in OUTPUT_DIR's
       report-in-browser folder, with the files named from there)
"""

import filecmp
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The browser the demo's test drives.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from demo_in_browser import Browser  # noqa: E402

HEADER = ('{"format":"irqpanel-recording","version":1,"started":"2027-01-04T09:00:00.000Z",'
          '"clock":"us since start, monotonic high-resolution","panel":"C:\\\\IrqPanel\\\\record'
          '\\\\IrqPanel.exe","panelVersion":"1.0.0.0","recorderVersion":"1.0.0.0",'
          '"windows":"6.1.7601 (Wine 8.0)","TALWDM":"C:\\\\IrqPanel\\\\sim\\\\TALWDM.dll",'
          '"TALWDMVersion":"1.0.0.0","KEVRA32":"C:\\\\IrqPanel\\\\sim\\\\KEVRA32.dll",'
          '"KEVRA32Version":"1.0.0.0"}')
HOSTILE = '</script><script>document.title="ran"</script>'
HOSTILE_NOTE = '<img src=x onerror="document.title=\'ran\'">'
WINDOW, QUIET, FLOODING = 10, 20, 30  # the threads


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def call(op, thread, call_us, return_us, fields):
    return json.dumps(dict({"op": op, "thread": thread, "call_us": call_us,
                            "return_us": return_us}, **fields), separators=(",", ":"))


def query(card, device, base, name):
    raw = name.encode() + b"\0"
    return call("QueryCardInfo", WINDOW, 100 + card, 101 + card,
                {"card": card, "nameSizeIn": 256, "result": 1, "deviceId": device, "base": base,
                 "nameSize": len(raw), "name": raw.hex().upper()})


def flood_recording(name):
    """60 s: card 0, named `name`, takes an interrupt a second; card 1 from 40 s on 2,000 a second, one of
    its re-arm gaps 40 ms long at 55 s, until its wait fails with error 31 at 58 s; a note at
    45 s; card 0's wait aborted at 59 s. With the time of the failed wait."""
    lines = [HEADER, call("GetNumCards", WINDOW, 10, 20, {"result": 2}),
             query(0, 0x7000, 0x280, name), query(1, 0x7000, 0x2A0, "Flooding Card")]
    waits = []  # (return_us, line)
    begun, at = 500_000, 1_000_000
    while at < 59_000_000:
        waits.append((at, call("WaitForIRQ", QUIET, begun, at, {"card": 0, "result": 1})))
        begun, at = at + 30, at + 1_000_000
    waits.append((59_000_000, call("AbortRequest", WINDOW, 59_000_000, 59_000_010,
                                   {"card": 0, "result": 1})))
    waits.append((59_000_020, call("WaitForIRQ", QUIET, begun, 59_000_020,
                                   {"card": 0, "result": 0, "lastError": 995})))
    begun, at, spiked = 1_000_000, 40_000_000, False
    while at < 58_000_000:
        waits.append((at, call("WaitForIRQ", FLOODING, begun, at, {"card": 1, "result": 1})))
        gap = 20
        if not spiked and at >= 55_000_000:
            gap, spiked = 40_000, True
        begun = at + gap
        at = begun + 480
    failed = begun + 100
    waits.append((failed, call("WaitForIRQ", FLOODING, begun, failed,
                               {"card": 1, "result": 0, "lastError": 31})))
    waits.append((45_000_000, '{"note":%s,"at_us":45000000}' % json.dumps("mark " + HOSTILE_NOTE)))
    waits.sort(key=lambda wait: wait[0])
    return "\n".join(lines + [line for _, line in waits]) + "\n", failed


class Page(html.parser.HTMLParser):
    """What a checker reads of the page's DOM after its script ran."""

    def __init__(self, text):
        super().__init__()
        self.body = {}
        self.title = ""
        self.scripts = 0
        self.interrupts = []  # per card, as its heading says
        self.marks = {}  # section id: ["12.345 s text", ...]
        self.headings = []
        self._section = "notes"
        self._in = None
        self._item = []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if tag == "body":
            self.body = attrs
        elif tag == "script":
            self.scripts += 1
        elif tag == "section":
            self._section = attrs.get("id")
        elif tag == "div" and attrs.get("id") == "notes":
            self._section = "notes"
        elif tag in ("title", "h2") or "interrupts" in classes:
            self._in = "interrupts" if "interrupts" in classes else tag
        elif tag == "li" and "mark" in classes:
            self._in = "mark"
            self._item = []

    def handle_endtag(self, tag):
        if tag == "li" and self._in == "mark":
            self.marks.setdefault(self._section, []).append(" ".join(self._item))
            self._in = None

    def handle_data(self, data):
        if self._in == "title":
            self.title += data
            self._in = None
        elif self._in == "h2":
            self.headings.append(data)
            self._in = None
        elif self._in == "interrupts":
            self.interrupts.append(int(data.split()[0]))
            self._in = None
        elif self._in == "mark":
            self._item.append(data)


def run(command, cwd=None):
    done = subprocess.run(command, capture_output=True, text=True, cwd=cwd)
    if done.returncode != 0:
        fail("%s: exit %d\n%s%s" % (" ".join(command), done.returncode, done.stdout, done.stderr))
    return done.stdout


TIME_AXES = ("Array.from(document.querySelectorAll('.plot:not(.histogram)')).map(plot => "
             "Array.from(plot.querySelectorAll('.dygraph-axis-label-x'))"
             ".map(label => label.textContent).join(' '))")


def check_zoom(browser, page_file):
    """A drag across the first plot zooms every time axis to the same window, and the cursor
    reads the value under it."""
    before = browser.evaluate(TIME_AXES)
    left, top, width, height = browser.evaluate(
        "(() => { const r = document.querySelector('.plot canvas').getBoundingClientRect(); "
        "return [r.left, r.top, r.width, r.height]; })()")
    y = top + height / 2
    drag = [("mousePressed", 0.6), ("mouseMoved", 0.7), ("mouseMoved", 0.8), ("mouseReleased", 0.8)]
    for kind, where in drag:
        browser.call("Input.dispatchMouseEvent",
                     {"type": kind, "x": left + width * where, "y": y, "button": "left",
                      "buttons": 0 if kind == "mouseReleased" else 1, "clickCount": 1},
                     browser.session)
    browser.call("Input.dispatchMouseEvent",
                 {"type": "mouseMoved", "x": left + width * 0.7, "y": y, "buttons": 0},
                 browser.session)
    after = browser.evaluate(TIME_AXES)
    if len(set(after)) != 1 or after == before:
        fail("%s: zoomed, the time axes read %s (before: %s)" % (page_file, after, before))
    readout = browser.evaluate("document.querySelector('.readout').textContent")
    if not re.match(r"\d+\.\d{3} s to \d+\.\d{3} s: \d+ interrupts?", readout):
        fail("%s: the cursor reads %r" % (page_file, readout))


def open_page(work, page_file, height, screenshot):
    """The page's DOM once its script ran and its plots were zoomed, what it asked the network
    for, and the time its script took from the navigation's start, in ms."""
    profile = tempfile.mkdtemp(dir=work)
    browser = Browser("about:blank", profile, 1100, height)
    try:
        browser.call("Network.enable", {}, browser.session)
        url = "file://" + page_file
        browser.call("Page.navigate", {"url": url}, browser.session)
        deadline = time.monotonic() + 30
        ready = None
        while ready is None and time.monotonic() < deadline:
            ready = browser.evaluate("document.body && document.body.dataset.readyMs || null")
            time.sleep(0.05)
        if ready is None:
            fail(page_file + ": the page's script did not finish")
        browser.screenshot(screenshot)
        check_zoom(browser, page_file)
        dom = browser.evaluate("document.documentElement.outerHTML")
        asked = sorted(set(event["params"]["request"]["url"] for event in browser.events
                           if event["method"] == "Network.requestWillBeSent"
                           and event["params"]["request"]["url"] != url))
    finally:
        browser.close()
    return dom, asked, int(ready)


def check_report(work, cardctl, recording, name, plots, screenshot_height):
    page_file = os.path.join(work, name + ".html")
    run(cardctl + ["report", recording, name + ".html"], cwd=work)
    summary = run(cardctl + ["summary", recording], cwd=work)
    counted = [int(n) for n in re.findall(r"^card \d+, .*?: (\d+) interrupts?[;,]", summary,
                                          re.MULTILINE)]
    dom, asked, ready_ms = open_page(work, page_file, screenshot_height,
                                     os.path.join(work, name + ".png"))
    page = Page(dom)
    if page.body.get("data-plots") != str(plots):
        fail("%s: %s plots drawn, not %d" % (name, page.body.get("data-plots"), plots))
    if page.interrupts != counted:
        fail("%s: the page counts %s interrupts, the summary %s" % (name, page.interrupts,
                                                                   counted))
    if page.scripts != 3 or page.title != "IrqPanel recording " + recording:
        fail("%s: the recording's text ran: %d scripts, title %r" % (name, page.scripts,
                                                                    page.title))
    if asked:
        fail("%s: the page asked for %s" % (name, asked))
    print("%s: drawn %d ms after its navigation began" % (name, ready_ms))
    return page


def expect(page, section, mark):
    if mark not in page.marks.get(section, []):
        fail("no mark %r in %s: %s" % (mark, section, page.marks.get(section)))


def main():
    source, output, cardctl = sys.argv[1], sys.argv[2], sys.argv[3:]
    work = os.path.abspath(os.path.join(output, "report-in-browser"))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    shutil.copy(os.path.join(source, "sim/scenarios/sample-recording.jsonl"), work)
    refused = subprocess.run(cardctl + ["report", "sample-recording.jsonl",
                                        "sample-recording.jsonl"], cwd=work, capture_output=True)
    if refused.returncode != 1 or not filecmp.cmp(
            os.path.join(work, "sample-recording.jsonl"),
            os.path.join(source, "sim/scenarios/sample-recording.jsonl"), shallow=False):
        fail("a report over its own recording: exit %d" % refused.returncode)
    sample = check_report(work, cardctl, "sample-recording.jsonl", "sample", 7, 3000)
    expect(sample, "card-0", "10.500 s WaitForIRQ(0) failed: 995 (aborted)")
    expect(sample, "card-1", "9.000 s COSWaitForIRQ(1) failed: 31 (the card does not answer)")
    expect(sample, "card-1", "1.200 s COSWaitForIRQ(1) begun")

    text, failed = flood_recording(HOSTILE)
    with open(os.path.join(work, "flood.jsonl"), "w") as file:
        file.write(text)
    page = check_report(work, cardctl, "flood.jsonl", "flood", 6, 2000)
    expect(page, "card-1", "%.3f s WaitForIRQ(1) failed: 31 (the card does not answer)"
           % (failed / 1e6))
    expect(page, "notes", "45.000 s mark " + HOSTILE_NOTE)
    if not any(HOSTILE in heading for heading in page.headings):
        fail("card 0's name is not shown as written: %s" % page.headings)
    print("the reports of the sample and a flood read as their summaries; screenshots in " + work)


if __name__ == "__main__":
    main()
