#!/usr/bin/env python3
"""Compares the bunnymark of two builds of the project, pinned to the same cores, alternated.

Usage: bench/compare-builds.py [options] OLD NEW

OLD and NEW are each a build folder that holds bench/bunnymark, or a commit (anything git names:
a hash, a branch, HEAD~3). A commit's Release bunnymark is built once in a folder of its own,
build-compare/<hash>/ in the project's top folder, from `git archive` of that commit.

For each measure (headless, window, limit) and each mode (rot, plain) it runs the two programs in
pairs, the older first in odd pairs and the newer first in even ones, prints every pair's figures
and NEW / OLD, then their median; it ends with one line per measure and mode:

  result window rot n=8000: NEW/OLD median 1.02 (0.97 1.01 1.02 1.05 1.03), ...

- headless: fps at --count sprites, drawn off-screen (--headless).
- window: fps at --count sprites in a 1280 x 720 window on a private Xvfb (started and ended here).
- limit: the largest count held at 60 fps, from the peer benchmark's limit.py, in that window.

A ratio above 1 means NEW is faster. Timings on a busy machine move by several per cent from run to
run: read the median of several pairs, and the load averages printed at the start and the end.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINE = re.compile(r"^bunnymark .*$", re.M)


def say(text):
    print(text, flush=True)


def note(text):
    print(text, file=sys.stderr, flush=True)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def resolve(which, peer, jobs):
    """The bunnymark of a build folder, or of a commit built here (once)."""
    if os.path.isdir(which):
        program = os.path.join(which, "bench", "bunnymark")
        if not os.access(program, os.X_OK):
            sys.exit(f"compare-builds: {program} is missing; build the target bunnymark there first")
        return os.path.abspath(program), os.path.basename(os.path.abspath(which))
    found = subprocess.run(["git", "-C", TOP, "rev-parse", "--verify", "--quiet", which + "^{commit}"],
                           capture_output=True, text=True)
    if found.returncode != 0:
        sys.exit(f"compare-builds: {which} is neither a build folder nor a commit")
    commit = found.stdout.strip()
    short = commit[:9]
    home = os.path.join(TOP, "build-compare", short)
    source, build = os.path.join(home, "src"), os.path.join(home, "build")
    program = os.path.join(build, "bench", "bunnymark")
    if not os.path.isdir(source):
        note(f"compare-builds: extracting {short} into {source}")
        partial = source + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        os.makedirs(partial)
        archive = subprocess.Popen(["git", "-C", TOP, "archive", commit], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", partial], stdin=archive.stdout, check=True)
        if archive.wait() != 0:
            sys.exit(f"compare-builds: git archive {short} failed")
        os.rename(partial, source)
    note(f"compare-builds: building the Release bunnymark of {short} in {build}")
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DTESSALINES_TESTS=OFF", "-DTESSALINES_BENCH=ON", f"-DTESSALINES_PEER_BENCH_DIR={peer}"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(jobs), "--target", "bunnymark"], check=True,
                   stdout=subprocess.DEVNULL)
    return program, short


class Xvfb:
    """A private X server on a display number it picks itself."""

    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24", "+extension", "GLX", "-nolisten",
             "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            self.process.wait()
            sys.exit("compare-builds: Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *_):
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def pinned(args, cores):
    return ["taskset", "-c", cores] + args


def environment(cores, display):
    env = dict(os.environ)
    env["LP_NUM_THREADS"] = str(len(cores.split(",")))
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


def fps_of(program, count, mode, path, cores, display):
    argv = [program, str(count), mode, path] + ([] if display else ["--headless"])
    try:
        out = subprocess.run(pinned(argv, cores), capture_output=True, text=True, timeout=120,
                             env=environment(cores, display)).stdout
    except subprocess.TimeoutExpired:
        out = ""
    m = LINE.search(out)
    fields = dict(kv.split("=", 1) for kv in m.group(0).split() if "=" in kv) if m else {}
    return float(fields.get("fps", 0))


def limit_of(program, mode, path, cores, display, peer):
    argv = [sys.executable, os.path.join(peer, "limit.py"), "--mode", mode, "--", program, "{n}", "{mode}", path]
    out = subprocess.run(pinned(argv, cores), capture_output=True, text=True, env=environment(cores, display)).stdout
    m = re.search(r"^limit mode=\S+ n=(\d+)", out, re.M)
    return float(m.group(1)) if m else 0.0


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("old", help="build folder or commit: the reference")
    p.add_argument("new", help="build folder or commit: the one judged")
    p.add_argument("--cores", default="0,1", help="cores both programs are pinned to (default 0,1)")
    p.add_argument("--pairs", type=int, default=5, help="pairs of runs per measure and mode (default 5)")
    p.add_argument("--count", type=int, default=8000, help="sprites for the fps measures (default 8000)")
    p.add_argument("--modes", default="rot,plain", help="comma-separated: rot, plain")
    p.add_argument("--measures", default="headless,window,limit", help="comma-separated: headless, window, limit")
    p.add_argument("--path", default="--tiles", help="bunnymark's drawing path option (default --tiles)")
    p.add_argument("--peer", default=os.path.join(os.path.dirname(TOP), "shared", "peer-bench"),
                   help="the peer benchmark's folder (limit.py, the sprite)")
    p.add_argument("--jobs", type=int, default=4, help="build jobs for a commit (default 4)")
    a = p.parse_args()
    modes = [m for m in a.modes.split(",") if m]
    measures = [m for m in a.measures.split(",") if m]
    if any(m not in ("rot", "plain") for m in modes) or any(m not in ("headless", "window", "limit")
                                                             for m in measures):
        p.error("unknown mode or measure")
    if "limit" in measures and not os.path.exists(os.path.join(a.peer, "limit.py")):
        p.error(f"{a.peer}/limit.py not found (--peer)")

    old, old_name = resolve(a.old, a.peer, a.jobs)
    new, new_name = resolve(a.new, a.peer, a.jobs)
    say(f"compare OLD={old_name} ({old}) NEW={new_name} ({new})")
    say(f"cores {a.cores}, {a.pairs} pairs, path {a.path}, load average at start {load()}")

    results = []
    xvfb = Xvfb().__enter__() if any(m in ("window", "limit") for m in measures) else None
    try:
        for measure in measures:
            display = None if measure == "headless" else xvfb.display
            for mode in modes:
                label = f"{measure} {mode}" + ("" if measure == "limit" else f" n={a.count}")
                unit = "sprites" if measure == "limit" else "fps"
                say(f"{label}:")
                ratios, olds, news = [], [], []
                for pair in range(1, a.pairs + 1):
                    order = [("old", old), ("new", new)]
                    if pair % 2 == 0:
                        order.reverse()
                    figures = {}
                    for which, program in order:
                        if measure == "limit":
                            figures[which] = limit_of(program, mode, a.path, a.cores, display, a.peer)
                        else:
                            figures[which] = fps_of(program, a.count, mode, a.path, a.cores, display)
                    ratio = figures["new"] / figures["old"] if figures["old"] > 0 else float("nan")
                    ratios.append(ratio)
                    olds.append(figures["old"])
                    news.append(figures["new"])
                    say(f"  pair {pair} ({order[0][0]} first): OLD {figures['old']:.1f} NEW {figures['new']:.1f} "
                        f"{unit}  NEW/OLD {ratio:.3f}")
                median = statistics.median(ratios)
                say(f"  median NEW/OLD {median:.3f}")
                results.append(f"result {label}: NEW/OLD median {median:.2f} "
                               f"({' '.join(f'{r:.2f}' for r in ratios)}), OLD median "
                               f"{statistics.median(olds):.1f} {unit}, NEW median {statistics.median(news):.1f} "
                               f"{unit}; {len(ratios)} pairs on cores {a.cores}")
    finally:
        if xvfb:
            xvfb.__exit__(None, None, None)
    say(f"load average at the end {load()}; OLD={old_name} NEW={new_name}")
    for line in results:
        say(line)


if __name__ == "__main__":
    main()
