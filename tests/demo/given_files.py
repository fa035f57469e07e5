#!/usr/bin/env python3
"""What the demo is given to run is checked before it runs, and a problem stops it with one line.

From a folder of its own, starts scripts/demo with each row's variables: a relative
CARDSIM_SCENARIO is read from there, not from the repository (sc/x.toml, with a mistake on its
third line, gives the loader's line for that file as the user named it); a scenario and a
recording together are refused before anything starts. Each must end the demo with exit code 1
and the row's line as its last word.

usage: given_files.py SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

from demo_run import GENEROUS_S, demo_environment, fail

BAD_SCENARIO = '[[card]]\ndevice_id = 0x7000\nname = "Generic\nbase = 0x280\n'
ROWS = [
    # (what, variables, the last line on standard error, nothing else said)
    ("a relative scenario with a mistake", {"CARDSIM_SCENARIO": "sc/x.toml"},
     "sc/x.toml:3: a string is not closed on its line: its closing '\"' is missing", False),
    ("a scenario and a recording", {"CARDSIM_SCENARIO": "sc/x.toml",
                                    "CARDSIM_REPLAY": "sc/x.jsonl"},
     "demo: CARDSIM_SCENARIO and CARDSIM_REPLAY are both set; a bank takes one of them", True),
]


def main():
    source = sys.argv[1]
    failed = []
    with tempfile.TemporaryDirectory() as here:
        os.mkdir(os.path.join(here, "sc"))
        with open(os.path.join(here, "sc", "x.toml"), "w") as scenario:
            scenario.write(BAD_SCENARIO)
        for what, variables, expected, alone in ROWS:
            result = subprocess.run([os.path.join(source, "scripts", "demo")], cwd=here,
                                    env=dict(demo_environment(), **variables),
                                    capture_output=True, text=True, timeout=GENEROUS_S)
            problems = result.stderr.strip().splitlines()
            print("With %s, the demo printed on its standard error:\n  %s" %
                  (what, "\n  ".join(problems)))
            if result.returncode != 1 or problems[-1:] != [expected]:
                failed.append("%s: expected exit code 1 and last %r; got %d" %
                              (what, expected, result.returncode))
            elif alone and (result.stdout or len(problems) != 1):
                failed.append("%s: the demo said more than its one line:\n%s%s" %
                              (what, result.stdout, result.stderr))
    if failed:
        fail("\n".join(failed))


if __name__ == "__main__":
    main()
