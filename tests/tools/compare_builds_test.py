#!/usr/bin/env python3
"""bench/compare-builds.py run through its own command line on two fake build folders.

Each fake build's bench/bunnymark prints the next figure of its own list as a real bunnymark
prints its frame rate, and logs which build ran and how, so that the pairs' order, the ratios and
the medians the script prints can be checked against figures worked out by hand.
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

# Before the import: Python would write its byte code beside work_folder.py, in the clone.
sys.dont_write_bytecode = True
import work_folder  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(TOP, "bench", "compare-builds.py")

FAKE = textwrap.dedent("""\
    #!{python}
    import os, sys
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(here, "figures")) as f:
        figures = f.read().split()
    calls = os.path.join(here, "calls")
    done = int(open(calls).read()) if os.path.exists(calls) else 0
    open(calls, "w").write(str(done + 1))
    with open(os.path.join(os.path.dirname(here), "log"), "a") as log:
        log.write(os.path.basename(here) + " " + " ".join(sys.argv[1:]) + "\\n")
    print("bunnymark framework=tessalines mode=%s n=%s fps=%s frame_ms=1.000 cpu_per_wall=1.00 threads=1"
          % (sys.argv[2], sys.argv[1], figures[done]))
    """)


def fake_build(home, name, figures):
    folder = os.path.join(home, name)
    os.makedirs(os.path.join(folder, "bench"))
    with open(os.path.join(folder, "figures"), "w") as f:
        f.write(" ".join(figures))
    program = os.path.join(folder, "bench", "bunnymark")
    with open(program, "w") as f:
        f.write(FAKE.format(python=sys.executable))
    os.chmod(program, 0o755)
    return folder


def core():
    """A core this process may run on, for the script's taskset."""
    return str(min(os.sched_getaffinity(0)))


def run(home, old, new, pairs):
    return subprocess.run([sys.executable, SCRIPT, "--measures", "headless", "--modes", "rot", "--count", "500",
                           "--pairs", str(pairs), "--cores", core(), old, new],
                          capture_output=True, text=True, timeout=300)


class CompareBuilds(unittest.TestCase):
    # Figures in, the lines they must give out: each pair's NEW / OLD, their median, and the medians
    # of each build's own figures.
    CASES = [
        {
            "what": "five pairs, odd count",
            "old": ["100", "110", "90", "120", "105"],
            "new": ["150", "121", "99", "240", "105"],
            "pairs": [
                "pair 1 (old first): OLD 100.0 NEW 150.0 fps  NEW/OLD 1.500",
                "pair 2 (new first): OLD 110.0 NEW 121.0 fps  NEW/OLD 1.100",
                "pair 3 (old first): OLD 90.0 NEW 99.0 fps  NEW/OLD 1.100",
                "pair 4 (new first): OLD 120.0 NEW 240.0 fps  NEW/OLD 2.000",
                "pair 5 (old first): OLD 105.0 NEW 105.0 fps  NEW/OLD 1.000",
            ],
            "median": "median NEW/OLD 1.100",
            "result": "result headless rot n=500: NEW/OLD median 1.10 (1.50 1.10 1.10 2.00 1.00), "
                      "OLD median 105.0 fps, NEW median 121.0 fps; 5 pairs on cores {core}",
        },
        {
            "what": "four pairs, even count: medians halfway between the middle two",
            "old": ["50", "60", "70", "80"],
            "new": ["100", "300", "150", "250"],
            "pairs": [
                "pair 1 (old first): OLD 50.0 NEW 100.0 fps  NEW/OLD 2.000",
                "pair 2 (new first): OLD 60.0 NEW 300.0 fps  NEW/OLD 5.000",
                "pair 3 (old first): OLD 70.0 NEW 150.0 fps  NEW/OLD 2.143",
                "pair 4 (new first): OLD 80.0 NEW 250.0 fps  NEW/OLD 3.125",
            ],
            "median": "median NEW/OLD 2.634",
            "result": "result headless rot n=500: NEW/OLD median 2.63 (2.00 5.00 2.14 3.12), "
                      "OLD median 65.0 fps, NEW median 200.0 fps; 4 pairs on cores {core}",
        },
    ]

    def test_pairs_ratios_and_medians(self):
        for case in self.CASES:
            with self.subTest(case["what"]), tempfile.TemporaryDirectory() as home:
                old = fake_build(home, "older", case["old"])
                new = fake_build(home, "newer", case["new"])
                pairs = len(case["old"])
                done = run(home, old, new, pairs)
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = [line.strip() for line in done.stdout.splitlines()]
                self.assertIn(f"compare OLD=older ({old}/bench/bunnymark) NEW=newer ({new}/bench/bunnymark)", lines)
                for expected in case["pairs"] + [case["median"], case["result"].format(core=core())]:
                    self.assertIn(expected, lines, done.stdout)
                # The older build runs first in odd pairs and second in even ones, each told the count
                # and the mode, headless.
                with open(os.path.join(home, "log")) as f:
                    log = f.read().splitlines()
                order = []
                for pair in range(1, pairs + 1):
                    order += ["older", "newer"] if pair % 2 else ["newer", "older"]
                self.assertEqual([line.split()[0] for line in log], order)
                for line in log:
                    self.assertEqual(line.split()[1:], ["500", "rot", "--tiles", "--headless"])

    def test_a_folder_without_the_program_is_refused(self):
        with tempfile.TemporaryDirectory() as home:
            old = fake_build(home, "older", ["100"])
            empty = os.path.join(home, "empty")
            os.makedirs(empty)
            done = run(home, old, empty, 1)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn(f"compare-builds: {empty}/bench/bunnymark is missing", done.stderr)


if __name__ == "__main__":
    work_folder.main()
