#!/usr/bin/env python3
"""A relative CARDSIM_SCENARIO is read from where the demo is started, not from the repository.

From a folder of its own, starts scripts/demo with CARDSIM_SCENARIO=sc/x.toml, a file there with
a mistake on its third line: the demo must stop at once with the loader's line for that file,
as the user named it, as its last word.

usage: relative_scenario.py SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

from demo_run import GENEROUS_S, demo_environment, fail

EXPECTED = "sc/x.toml:3: a string is not closed on its line: its closing '\"' is missing"


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory() as here:
        os.mkdir(os.path.join(here, "sc"))
        with open(os.path.join(here, "sc", "x.toml"), "w") as scenario:
            scenario.write('[[card]]\ndevice_id = 0x7000\nname = "Generic\nbase = 0x280\n')
        env = dict(demo_environment(), CARDSIM_SCENARIO="sc/x.toml")
        result = subprocess.run([os.path.join(source, "scripts", "demo")], cwd=here, env=env,
                                capture_output=True, text=True, timeout=GENEROUS_S)
    problems = result.stderr.strip().splitlines()
    print("The demo printed on its standard error:\n  " + "\n  ".join(problems))
    if result.returncode != 1 or problems[-1:] != [EXPECTED]:
        fail("expected exit code 1 and last %r; got %d" % (EXPECTED, result.returncode))


if __name__ == "__main__":
    main()
