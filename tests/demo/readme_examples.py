#!/usr/bin/env python3
"""The README's examples of driving the simulated cards, run as written against a demo.

Reads the README's "Driving the simulated cards" section: a line 'With card N chosen and
"BUTTON" clicked:' is done in the window with real input (the card chosen in the card list, the
button clicked); every line of its sh blocks is run as a command, must succeed, and must leave
the window showing what the table below expects of it. An example without a row in the
table fails, so the README and this test cannot drift apart. The xdotool examples run with the
two lines the demo printed for its display, as a user who pasted them; each click must land on
the control the table names, read from the window itself.

usage: readme_examples.py SOURCE_DIR PANEL_CONTROLS_EXE
"""

import os
import re
import shlex
import subprocess
import sys
import time

from demo_run import GENEROUS_S, Demo, fail

SECTION = "## Driving the simulated cards"
STEP = re.compile(r'^With card (\d+) chosen and "(.+)" clicked:$')
SETTLE_S = 1.5  # longer than the demo's own periods: what is paused stays as it is
WAIT_S = 15


def examples(source):
    """The section's steps and the lines of its sh blocks, in order."""
    with open(os.path.join(source, "README.md")) as readme:
        text = readme.read()
    section = text[text.index(SECTION) + len(SECTION):]
    section = section[:section.find("\n## ")] if "\n## " in section else section
    lines, in_block = [], False
    for line in section.splitlines():
        if line.startswith("```"):
            in_block = line == "```sh"
        elif (in_block and line.strip()) or STEP.match(line):
            lines.append(line)
    return lines


class Window:
    """The demo's window, read through its controls and used through the display's input."""

    def __init__(self, source, demo, display, helper):
        self.source = source
        self.env = demo.x_environment(display)
        self.helper = helper

    def controls(self):
        """(class, shown, (left, top, right, bottom), text) of each control."""
        result = subprocess.run(
            [os.path.join(self.source, "scripts", "wine-run"), "--console",
             os.path.join(self.source, "build", "win32", "wineprefix"), self.helper, "IrqPanel"],
            env=self.env, capture_output=True, text=True, timeout=GENEROUS_S)
        if result.returncode != 0:
            fail("the panel's window is not there: " + result.stderr)
        found = []
        for line in result.stdout.splitlines():
            kind, shown, place, text = line.split("\t", 3)
            found.append((kind, shown == "shown", tuple(int(n) for n in place.split(",")),
                          text.replace("\\n", "\n")))
        return found

    def text(self, kind, pattern):
        """The text of the first shown control of this class that matches, or ''."""
        for control_kind, shown, _, text in self.controls():
            if shown and control_kind.lower() == kind and re.fullmatch(pattern, text, re.S):
                return text
        return ""

    def click(self, kind, text=None):
        for control_kind, shown, (left, top, right, bottom), control_text in self.controls():
            if shown and control_kind.lower() == kind and text in (None, control_text):
                subprocess.run(["xdotool", "mousemove", str((left + right) // 2),
                                str((top + bottom) // 2), "click", "1"], env=self.env, check=True)
                return
        fail("no %s %r shown" % (kind, text))

    def keys(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "50", *names], env=self.env, check=True)

    def choose(self, card, name):
        """The card chosen in the card list as a user does: opened, then picked by keys."""
        self.click("combobox")
        self.keys("Home", *["Down"] * card, "Return")
        wait_for(lambda: name in self.text("combobox", ".*"), "card %d chosen" % card)


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT_S
    while not condition():
        if time.monotonic() > deadline:
            fail("the window never showed " + what)
        time.sleep(0.3)


def generic_count(window):
    found = re.match(r"(\d+) IRQ", window.text("static", r"\d+ IRQ\(s\) detected"))
    return int(found.group(1)) if found else 0


def cos_data(window):
    return window.text("static", r"(  [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2})+")


def log(window):
    return window.text("edit", ".*")


def stays(read, what):
    def check(window, before, output):
        first = read(window)
        time.sleep(SETTLE_S)
        if read(window) != first:
            fail(what + " still changes on its own")
    return check


def becomes(expect, what):
    def check(window, before, output):
        wait_for(lambda: expect(window, before), what)
    return check


def clicked_on(kind, caption, expect, what):
    """An xdotool click: where it left the pointer must be this control (any of its kind where no
    caption is named), and then the window must show what the click does."""
    def check(window, before, output):
        pointer = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=window.env,
                                 capture_output=True, text=True, check=True).stdout
        at = dict(line.split("=") for line in pointer.split())
        x, y = int(at["X"]), int(at["Y"])
        # The innermost control there: a group box holds its buttons.
        there = sorted(((right - left) * (bottom - top), control_kind.lower(), text)
                       for control_kind, shown, (left, top, right, bottom), text in window.controls()
                       if shown and left <= x < right and top <= y < bottom)
        if not there or there[0][1] != kind or caption not in (None, there[0][2]):
            fail("the click at %d,%d on the screen is on %r, not on the %s %r" %
                 (x, y, there[0][1:] if there else None, kind, caption))
        wait_for(lambda: expect(window), what)
    return check


def four_cards(window, before, output):
    if len(output.splitlines()) != 4:
        fail("cardctl cards gave %r" % output)


# Each example, and what the window shows after it. `before` is what the example's reader read
# just before the command ran.
CHECKS = {
    "scripts/cardctl cards": (None, four_cards),
    "scripts/cardctl period 0 0": (None, stays(generic_count, "the count of card 0")),
    "scripts/cardctl irq 0 5": (generic_count, becomes(lambda w, n: generic_count(w) == n + 5,
                                                       "five interrupts more")),
    "scripts/cardctl input-period 1 0": (None, stays(cos_data, "card 1's inputs")),
    "scripts/cardctl inputs 1 12 34 56": (None, becomes(lambda w, _: cos_data(w) == "  12 34 56",
                                                        "the inputs 12 34 56")),
    "scripts/cardctl expire 3": (None, becomes(lambda w, _: "Watchdog timed out early!" in log(w),
                                               "the watchdog's early time-out in the log")),
    "scripts/cardctl temp 3 45.5": (None, None),
    "xdotool search --name '^TALWDM Sample$' mousemove --window %1 304 41 click 1 key --delay 50 "
    "Home Down Down Down Return": (None, clicked_on(
        "combobox", None, lambda w: "Watchdog" in w.text("combobox", ".*"), "card 3 chosen")),
    "xdotool search --name '^TALWDM Sample$' mousemove --window %1 276 267 click 1": (None, clicked_on(
        "button", "Read Temp", lambda w: w.text("static", r"45[.,]5") != "", "45.5 read")),
}


def card_names(source):
    cards = subprocess.run([os.path.join(source, "scripts", "cardctl"), "cards"],
                           capture_output=True, text=True, check=True, timeout=GENEROUS_S)
    return [re.search(r'"(.*)"', line).group(1) for line in cards.stdout.splitlines()]


def run(source, window, lines, display_lines):
    names = card_names(source)
    for line in lines:
        step = STEP.match(line)
        if step:
            card, button = int(step.group(1)), step.group(2)
            window.choose(card, names[card])
            window.click("button", button)
            print("chose card %d, clicked %r" % (card, button))
            continue
        command = line.split("#", 1)[0].strip()
        if command not in CHECKS:
            fail("no check for the README's example %r" % command)
        reader, check = CHECKS[command]
        before = reader(window) if reader else None
        words = shlex.split(command)
        env = dict(os.environ, **display_lines) if words[0] == "xdotool" else None
        result = subprocess.run(words, cwd=source, env=env, capture_output=True, text=True,
                                timeout=GENEROUS_S)
        if result.returncode != 0:
            fail("%s failed: %s%s" % (command, result.stdout, result.stderr))
        if check:
            check(window, before, result.stdout)
        print("%s: %s" % (command, (result.stdout.strip().splitlines() or ["done"])[-1]))


def help_without_a_demo(source):
    """scripts/cardctl help, which the README offers, before any demo runs."""
    result = subprocess.run([os.path.join(source, "scripts", "cardctl"), "help"],
                            capture_output=True, text=True, timeout=GENEROUS_S)
    listed = result.stdout.splitlines()
    print("Before the demo, scripts/cardctl help listed %d commands, from %r to %r." %
          (len(listed), listed[0] if listed else "", listed[-1] if listed else ""))
    if result.returncode != 0 or "help: these lines" not in listed:
        fail("scripts/cardctl help without a demo: %d, %s%s" %
             (result.returncode, result.stdout, result.stderr))


def main():
    source, helper = sys.argv[1], sys.argv[2]
    lines = examples(source)
    help_without_a_demo(source)
    demo = Demo(source)
    try:
        display = demo.read_until(r"virtual display (:\d+)").group(1)
        demo.address()
        # What a user pastes to reach the display; the examples get nothing else of it.
        display_lines = dict(demo.read_until(r"^  export (%s)=(\S+)$" % name).groups()
                             for name in ("DISPLAY", "XAUTHORITY"))
        if display_lines["DISPLAY"] != display:
            fail("the demo's DISPLAY line names %s, not its display %s" %
                 (display_lines["DISPLAY"], display))
        run(source, Window(source, demo, display, helper), lines, display_lines)
    except BaseException:
        demo.kill()
        raise
    demo.stop()
    print("Every example of the README did as it says.")


if __name__ == "__main__":
    main()
