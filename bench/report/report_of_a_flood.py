#!/usr/bin/env python3
"""How fast cardctl reports a recording of the longest kind, and how heavy its page is.

Writes a flood recording of 256 MiB in a folder of its own (card 0 flooding the panel with
interrupts, card 1 a change-of-state card whose inputs change ten times a second, card 2 a quiet
watchdog card), times `cardctl report` on it, and opens the page in headless Chromium: prints the
report's time, the page's size and the time from the page's navigation to its plots drawn, each
against its goal, as every benchmark prints them.

usage: report_of_a_flood.py CARDCTL_COMMAND...
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "window", "recording"))
from report_in_browser import HEADER, WINDOW, call, open_page, query, run  # noqa: E402

SIZE = 256 << 20
FLOODING, CHANGING = 264, 268

# The goals: a report in a few seconds, a page of a few MB, drawn within 2 s.
MOST_SECONDS = 5.0
MOST_PAGE_KIB = 3 * 1024
MOST_DRAWN_MS = 2000


def write_flood(path):
    with open(path, "w") as file:
        file.write("\n".join([HEADER, call("GetNumCards", WINDOW, 10, 20, {"result": 3}),
                              query(0, 0x7000, 0x280, "Generic Card"),
                              query(1, 0x7A10, 0x2A0, "COS Card (1 group)"),
                              query(2, 0x7B00, 0x300, "Watchdog Card")]) + "\n")
        begun, at, changed, written = 1_000_000, 1_000_030, 1_000_000, 0
        # Room for the last lines below the limit, as the recorder leaves it.
        while written < SIZE - (1 << 20):
            lines = []
            for _ in range(10_000):
                lines.append(call("WaitForIRQ", FLOODING, begun, at, {"card": 0, "result": 1}))
                begun, at = at + 20, at + 50
                if at - changed >= 100_000:
                    lines.append(call("COSWaitForIRQ", CHANGING, changed + 15, at,
                                      {"card": 1, "groups": 1, "result": 1,
                                       "data": "%06X" % (at & 0xFFFFFF)}))
                    changed = at
            text = "\n".join(lines) + "\n"
            file.write(text)
            written += len(text)
    return at


def goal(what, figure, reference, ratio):
    """One line a goal, as bench/GoalLine.h prints it."""
    print("%s: %s / %s = %.2f (goal <= 1.00: %s)"
          % (what, figure, reference, ratio, "met" if ratio <= 1 else "MISSED"), flush=True)


def measure(output, cardctl):
    recording = os.path.join(output, "flood.jsonl")
    end_us = write_flood(recording)
    print("%s: %.0f MiB, %.1f s of a flood" % (recording, os.path.getsize(recording) / (1 << 20),
                                              end_us / 1e6))
    start = time.monotonic()
    run(cardctl + ["report", "flood.jsonl", "flood.html"], cwd=output)
    took = time.monotonic() - start
    page = os.path.join(output, "flood.html")
    kib = os.path.getsize(page) / 1024
    start = time.monotonic()
    _, asked, ready_ms = open_page(output, page, 1800, os.path.join(output, "flood.png"))
    print("the page drawn %.1f s after the browser was asked to start; %d requests"
          % (time.monotonic() - start, len(asked)))
    goal("cardctl report of 256 MiB", "%.1f s" % took, "a few seconds %.0f s" % MOST_SECONDS,
         took / MOST_SECONDS)
    goal("the report's page", "%.0f KiB" % kib, "a few MB %d KiB" % MOST_PAGE_KIB,
         kib / MOST_PAGE_KIB)
    goal("the page drawn from its navigation", "%d ms" % ready_ms, "%d ms" % MOST_DRAWN_MS,
         ready_ms / MOST_DRAWN_MS)


def main():
    # A folder of its own, only its user's, so that two runs at once never share a file.
    output = tempfile.mkdtemp(prefix="report_of_a_flood-")
    try:
        measure(output, sys.argv[1:])
    finally:
        shutil.rmtree(output, ignore_errors=True)


if __name__ == "__main__":
    main()
