#!/usr/bin/env python3
"""The bank, cardctl and the recorder with their files in a folder whose name no ANSI code page
holds whole: Polish, Cyrillic and Japanese letters, as a user's Downloads may be named.

Each row names its files by that folder's path (a variable or an argument, read as UTF-16) and
must read or write them: the bank on a scenario, on a scenario that replays a recording beside
it, and on a recording; cardctl check, summary, cut and replay; the recorder. cardctl's lines
name the path, and a card's name, in UTF-8 on its pipe. With SCREENSHOT=FILE, the display's
picture is taken while the panel runs on the folder's scenario, its card list open.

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
    made = tempfile.mkdtemp(prefix="wide-", dir=build)
    folder = os.path.join(made, FOLDER)
    os.mkdir(folder)
    for name in ("sample.toml", "replay.toml", "sample-recording.jsonl"):
        shutil.copy(os.path.join(source, "sim", "scenarios", name), folder)
    # A card whose name the ANSI code page holds, but ASCII does not.
    with open(os.path.join(folder, "sample.toml"), "a", encoding="utf-8") as f:
        f.write('\n[[card]]\ndevice_id = 0x7A10\nbase = 0x340\nname = "COS Caf\\u00E9"\n')
    scenario = windows_path(os.path.join(folder, "sample.toml"))
    replaying = windows_path(os.path.join(folder, "replay.toml"))
    recording = windows_path(os.path.join(folder, "sample-recording.jsonl"))
    cut = os.path.join(folder, "cut Żółw.jsonl")
    recorded = os.path.join(folder, "nagranie запись 録音.jsonl")

    rows = []

    def row(what, passed, said):
        rows.append((what, passed, said))

    for what, variables, cards in (
            ("the bank on a scenario", {"CARDSIM_SCENARIO": scenario}, "6"),
            ("the bank on a scenario's replay", {"CARDSIM_SCENARIO": replaying}, "3"),
            ("the bank on a recording", {"CARDSIM_REPLAY": recording}, "3")):
        count, errors = wine.bank_count(variables)
        row(what, count == cards and errors == "", "%s cards %s" % (count, errors.strip()))

    for what, arguments, starts in (
            ("cardctl check", ["check", scenario], scenario + ": a scenario of 6 cards"),
            ("cardctl summary", ["summary", recording], recording + ": "),
            ("cardctl cut", ["cut", recording, "0", "5", windows_path(cut)],
             windows_path(cut) + ": the header")):
        code, out, err = wine.cardctl(arguments)
        row(what, code == 0 and out.startswith(starts) and err == "", (out or err).splitlines()[0])
    if not os.path.isfile(cut):
        row("cardctl cut's OUT", False, "no file at %s" % cut)

    # cardctl replay, of a panel that replays the folder's recording; cardctl cards, of one on
    # the folder's scenario, which the picture shows.
    for what, variables in (("cardctl replay", {"CARDSIM_REPLAY": recording}),
                            ("cardctl cards", {"CARDSIM_SCENARIO": scenario})):
        channel = "wide-%d" % os.getpid()
        variables["CARDSIM_CONTROL"] = channel
        panel = wine.start("IrqPanel.exe", variables=variables, on="sim")
        try:
            command = what.split()[1]
            answer = None
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                answer = wine.cardctl([command], {"CARDSIM_CONTROL": channel})
                if answer and answer[0] != 2:
                    break
                time.sleep(0.5)
            code, out, err = answer
            if command == "replay":
                row(what, code in (0, 1) and out != "" and err == "", (out or err).splitlines()[0])
            else:
                line = [each for each in out.splitlines() if "0x340" in each]
                row(what, code == 0 and line != [] and '"COS Caf\u00e9"' in line[0],
                    line[0] if line else (out or err))
                picture = os.environ.get("SCREENSHOT")
                if picture:
                    # The card list opened, as the README's examples click it.
                    subprocess.run(["xdotool", "search", "--name", "^TALWDM Sample$", "mousemove",
                                    "--window", "%1", "304", "41", "click", "1"], check=True)
                    time.sleep(1)
                    subprocess.run(["import", "-window", "root", picture], check=True)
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
    shutil.rmtree(made)  # kept for a look when the test fails


if __name__ == "__main__":
    main()
