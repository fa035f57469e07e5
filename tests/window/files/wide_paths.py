#!/usr/bin/env python3
"""The bank, cardctl and the recorder with their files in a folder whose name no ANSI code page
holds whole: Polish, Cyrillic and Japanese letters, as a user's Downloads may be named.

Each row names its files by that folder's path (a variable or an argument, read as UTF-16) and
must read or write them: the bank on a scenario, on a scenario that replays a recording beside
it, and on a recording; cardctl check, summary, cut and replay; the recorder. cardctl's lines
name the path in UTF-8 on its pipe. With SCREENSHOT=FILE, the panel started on the folder's
scenario is left on the display and its picture taken.

usage: wide_paths.py SOURCE_DIR BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from wine_programs import Wine, fail, windows_path

FOLDER = "Łódź Москва 日本"


def main():
    source, build = sys.argv[1], os.path.abspath(sys.argv[2])
    wine = Wine(source, build)
    folder = os.path.join(tempfile.mkdtemp(prefix="wide-", dir=build), FOLDER)
    os.mkdir(folder)
    for name in ("sample.toml", "replay.toml", "sample-recording.jsonl"):
        shutil.copy(os.path.join(source, "sim", "scenarios", name), folder)
    scenario = windows_path(os.path.join(folder, "sample.toml"))
    replaying = windows_path(os.path.join(folder, "replay.toml"))
    recording = windows_path(os.path.join(folder, "sample-recording.jsonl"))
    cut = os.path.join(folder, "cut Żółw.jsonl")
    recorded = os.path.join(folder, "nagranie запись 録音.jsonl")

    rows = []

    def row(what, passed, said):
        rows.append((what, passed, said))

    for what, variables, cards in (
            ("the bank on a scenario", {"CARDSIM_SCENARIO": scenario}, "5"),
            ("the bank on a scenario's replay", {"CARDSIM_SCENARIO": replaying}, "3"),
            ("the bank on a recording", {"CARDSIM_REPLAY": recording}, "3")):
        count, errors = wine.bank_count(variables)
        row(what, count == cards and errors == "", "%s cards %s" % (count, errors.strip()))

    for what, arguments, starts in (
            ("cardctl check", ["check", scenario], scenario + ": a scenario of 5 cards"),
            ("cardctl summary", ["summary", recording], recording + ": "),
            ("cardctl cut", ["cut", recording, "0", "5", windows_path(cut)],
             windows_path(cut) + ": the header")):
        code, out, err = wine.cardctl(arguments)
        row(what, code == 0 and out.startswith(starts) and err == "", (out or err).splitlines()[0])
    if not os.path.isfile(cut):
        row("cardctl cut's OUT", False, "no file at %s" % cut)

    # cardctl replay, of a panel that replays the folder's recording.
    channel = "wide-%d" % os.getpid()
    panel = wine.start("IrqPanel.exe", variables={"CARDSIM_REPLAY": recording,
                                                  "CARDSIM_CONTROL": channel}, on="sim")
    try:
        answer = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            answer = wine.cardctl(["replay"], {"CARDSIM_CONTROL": channel})
            if answer and answer[0] != 2:
                break
            time.sleep(0.5)
        code, out, err = answer
        row("cardctl replay", code in (0, 1) and out != "" and err == "",
            (out or err).splitlines()[0])
    finally:
        os.killpg(panel.pid, 9)
        panel.communicate()

    said = wine.recorder(recorded)
    header = ""
    if os.path.isfile(recorded):
        with open(recorded, encoding="utf-8") as f:
            header = f.readline()
    row("the recorder", said == "4" and header.startswith('{"format":"irqpanel-recording"'),
        "%s cards, %s" % (said, header[:40] or "no recording"))

    print("%-34s %-6s %s" % ("in " + FOLDER, "passed", "what it said"))
    for what, passed, said in rows:
        print("%-34s %-6s %s" % (what, "yes" if passed else "NO", said))
    if not all(passed for _, passed, _ in rows):
        fail("; ".join(what for what, passed, _ in rows if not passed))

    picture = os.environ.get("SCREENSHOT")
    if picture:
        panel = wine.start("IrqPanel.exe", variables={"CARDSIM_SCENARIO": scenario}, on="sim")
        time.sleep(8)
        subprocess.run(["import", "-window", "root", picture], check=True)
        os.killpg(panel.pid, 9)
        panel.communicate()


if __name__ == "__main__":
    main()
