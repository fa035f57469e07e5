#!/usr/bin/env python3
"""A FIFO renamed over a file while the bank and cardctl read it: each reads the file it opened,
or refuses the FIFO in one line, and ends within a second of the rename.

Twenty times, a scenario and a recording by turns: the bank (its file named by CARDSIM_SCENARIO
or CARDSIM_REPLAY) and cardctl (check of the scenario, summary of the recording) are started on
the file, and a FIFO that no writer ever opens is renamed over its name a moment later, at a
different moment each time. A reader that opened the name twice, or judged it by its name, would
wait on the FIFO for ever.

usage: fifo_swap.py SOURCE_DIR BUILD_DIR
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from wine_programs import Wine, fail, recording_text, scenario_text, windows_path

ROUNDS = 20
PATIENCE = 1.0  # seconds from the rename to the reader's end
NOT_A_FILE = ": not a regular file; a scenario or a recording is a file, never a device, a " \
             "folder or a pipe"


def finish(process, renamed_at):
    """The process's output, and how long after the rename it ended (0 when before)."""
    try:
        out, err = process.communicate(timeout=PATIENCE + 30)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        return None, None, None
    ended = time.monotonic()
    return out.decode(), err.decode(), max(0.0, ended - renamed_at)


def main():
    source, build = sys.argv[1], os.path.abspath(sys.argv[2])
    wine = Wine(source, build)
    folder = tempfile.mkdtemp(prefix="fifo-swap-", dir=build)
    texts = {"scenario": scenario_text(source), "recording": recording_text(source)}
    random.seed(30)
    problems = []
    counts = {}
    print("%-6s %-10s %-7s %-26s %-26s" % ("round", "file", "after", "the bank", "cardctl"))
    for round_ in range(ROUNDS):
        kind = "scenario" if round_ % 2 == 0 else "recording"
        name = os.path.join(folder, "%s-%d" % (kind, round_))
        with open(name, "w", encoding="utf-8") as f:
            f.write(texts[kind])
        variable = "CARDSIM_SCENARIO" if kind == "scenario" else "CARDSIM_REPLAY"
        if kind not in counts:
            counts[kind] = wine.bank_count({variable: windows_path(name)})[0]
            if counts[kind] in ("", "0"):
                fail("the bank finds no cards in the %s itself" % kind)
        bank = wine.start("driver_call.exe", variables={variable: windows_path(name)}, on="sim")
        command = ["check" if kind == "scenario" else "summary", windows_path(name)]
        cardctl = wine.start(os.path.join("sim", "cardctl.exe"), command)
        delay = random.uniform(0.0, 0.15)
        time.sleep(delay)
        fifo = name + ".fifo"
        os.mkfifo(fifo)
        os.rename(fifo, name)
        renamed_at = time.monotonic()

        out, err, late = finish(bank, renamed_at)
        if out is None:
            bank_said = "HUNG"
        elif out.strip() == counts[kind] and err == "":
            bank_said = "read it: %s cards" % counts[kind]
        elif out.strip() == "0" and err.strip().endswith(NOT_A_FILE):
            bank_said = "refused the FIFO"
        else:
            bank_said = "WRONG: %r %r" % (out, err)
        if late is not None and late > PATIENCE:
            bank_said += " LATE %.2f s" % late

        out, err, late = finish(cardctl, renamed_at)
        if out is None:
            cardctl_said = "HUNG"
        elif cardctl.returncode == 0 and out.startswith(windows_path(name) + ":") and err == "":
            cardctl_said = "read it"
        elif cardctl.returncode == 1 and err.strip().endswith(NOT_A_FILE) and out == "":
            cardctl_said = "refused the FIFO"
        else:
            cardctl_said = "WRONG: %d %r %r" % (cardctl.returncode, out, err)
        if late is not None and late > PATIENCE:
            cardctl_said += " LATE %.2f s" % late

        print("%-6d %-10s %-7s %-26s %-26s" % (round_ + 1, kind, "%.2f s" % delay, bank_said,
                                               cardctl_said))
        for said in (bank_said, cardctl_said):
            if not said.startswith(("read it", "refused")) or "LATE" in said:
                problems.append("round %d (%s): %s" % (round_ + 1, kind, said))
        os.unlink(name)
    if problems:
        fail("; ".join(problems))
    print("Each reader read the file it opened or refused the FIFO, within %.0f s." % PATIENCE)
    shutil.rmtree(folder)  # kept for a look when the test fails


if __name__ == "__main__":
    main()
