#!/usr/bin/env python3
"""The scripts' own machinery on a small scale: tools/own-session.sh, which runs the build and ctest
in a session of their own, and what tools/test.sh does with its arguments.

Each case runs a small bash script that sources tools/own-session.sh and runs a stand-in command
through in_own_session, the way tools/test.sh runs ninja and ctest, then ends it as a contributor
or a CI runner does. Every stand-in's processes carry this run's marker in their command line, so a
case can tell which of them are still running, and none is left once the case ends.
"""
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OWN_SESSION = os.path.join(TOP, "tools", "own-session.sh")
# Long enough for a loaded machine; a case waits this long only when what it waits for never comes.
PATIENCE = 120


def wait_for(what, predicate):
    deadline = time.monotonic() + PATIENCE
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("still waiting after %d s for %s" % (PATIENCE, what))
        time.sleep(0.05)


def state_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


class Run:
    """A script that sources own-session.sh and runs COMMAND through in_own_session, started as its
    own process group (as a shell starts a job), with the given signals ignored from its start."""

    def __init__(self, test, command, ignored=(), after="echo after"):
        self.folder = tempfile.TemporaryDirectory(prefix="tessalines-scripts-")
        test.addCleanup(self.end)
        self.marker = "tessalines-scripts-marker-%d-%s" % (os.getpid(), os.path.basename(self.folder.name))
        self.file = lambda name: os.path.join(self.folder.name, name)
        script = self.file("script.sh")
        with open(script, "w") as f:
            f.write(textwrap.dedent("""\
                set -euo pipefail
                source "$1"
                in_own_session bash -c "$2" "$3"
                {after}
            """).format(after=after))

        def start():
            os.setpgid(0, 0)
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGTSTP, signal.SIGPIPE):
                signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)

        # The script ends with this test program, and so then does its session.
        self.process = subprocess.Popen(
            ["setpriv", "--pdeathsig", "KILL", "bash", script, OWN_SESSION, command, self.marker], cwd=self.folder.name, preexec_fn=start,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def marked(self):
        """The PIDs of this run's stand-ins still running (ended ones not yet reaped are left out)."""
        listed = subprocess.run(["pgrep", "-f", "^" + self.marker + " "], capture_output=True, text=True).stdout.split()
        return [int(pid) for pid in listed if state_of(int(pid)) not in (None, "Z")]

    def started(self, name):
        wait_for("the stand-in to write %s" % name, lambda: os.path.exists(self.file(name)))

    def finish(self):
        out, err = self.process.communicate(timeout=PATIENCE)
        return self.process.returncode, out, err

    def end(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        for pid in self.marked():
            os.kill(pid, signal.SIGKILL)
        self.folder.cleanup()


# A stand-in for ninja or ctest: it starts a child in a process group of its own (as ninja starts a
# compiler) and one in its own group (as ctest starts a test program), marks that it has started,
# and waits. Each child is named after the run's marker ($0), which pgrep finds.
SLEEP = '(exec -a "$0" sleep 3000)'
LONG = 'set -m; %s & set +m; %s & touch started; wait' % (SLEEP, SLEEP)


class InOwnSession(unittest.TestCase):
    def test_the_commands_status_is_the_functions(self):
        for command, status in (("exit 0", 0), ("exit 3", 3), ("false", 1)):
            with self.subTest(command=command):
                run = Run(self, command, after='echo "status $?"')
                code, out, _ = run.finish()
                self.assertEqual(code, status, "a failing command must fail the script under set -e")
                self.assertEqual(out, "status 0\n" if status == 0 else "")

    def test_a_sigkill_of_the_script_or_its_group_ends_every_process_of_the_session(self):
        # Paused with Ctrl-Z first, the session must still end: its leader is never paused.
        for target, paused in (("the script", False), ("its group", False), ("its group", True)):
            with self.subTest(target=target, paused=paused):
                run = Run(self, LONG)
                run.started("started")
                self.assertEqual(len(run.marked()), 2)
                if paused:
                    os.killpg(run.process.pid, signal.SIGTSTP)
                    wait_for("every stand-in to stop", lambda: all(state_of(pid) == "T" for pid in run.marked()))
                os.kill(run.process.pid if target == "the script" else -run.process.pid, signal.SIGKILL)
                run.process.wait()
                wait_for("the session to end", lambda: not run.marked())

    def test_a_quit_signal_reaches_the_command_and_the_script_ends_by_it(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            name = number.name[3:]
            with self.subTest(signal=name):
                # The command's child ignores the signal, as a program of a test may.
                child = '(trap "" %s; exec -a "$0" sleep 3000)' % name
                run = Run(self, 'trap "echo %s > got; exit 1" %s; touch started; %s & wait' % (name, name, child))
                run.started("started")
                os.killpg(run.process.pid, number)
                code, out, _ = run.finish()
                self.assertEqual(code, -number)
                self.assertEqual(out, "")
                with open(run.file("got")) as f:
                    self.assertEqual(f.read(), name + "\n")
                # The leader outlives the signal, and then ends that child.
                wait_for("the command's child to end", lambda: not run.marked())

    def test_under_nohup_a_hang_up_of_the_scripts_group_never_reaches_the_command(self):
        # Like ninja, the stand-in takes a hang-up for an interrupt whatever it was started ignoring.
        command = ("python3 -c 'import signal, sys, time, pathlib\n"
                   "signal.signal(signal.SIGHUP, lambda *_: sys.exit(\"hung up\"))\n"
                   "pathlib.Path(\"started\").touch()\n"
                   "while not pathlib.Path(\"go\").exists(): time.sleep(0.01)\n' \"$0\"")
        run = Run(self, command, ignored=(signal.SIGHUP,))
        run.started("started")
        for _ in range(5):
            os.killpg(run.process.pid, signal.SIGHUP)
            time.sleep(0.05)
        open(run.file("go"), "w").close()
        code, out, err = run.finish()
        self.assertEqual((code, out), (0, "after\n"), err)

    def test_a_signal_that_finds_no_session_still_ends_the_script_by_it(self):
        # The moment before setsid, or after the leader has ended: the kill finds no group.
        run = Run(self, "exit 0", after='pass_on TERM; echo "on, $received"')
        code, out, err = run.finish()
        self.assertEqual((code, out), (0, "on, TERM\n"), err)

    def test_ctrl_z_pauses_the_whole_session_and_fg_resumes_it(self):
        run = Run(self, LONG)
        run.started("started")
        os.killpg(run.process.pid, signal.SIGTSTP)
        wait_for("the script to stop", lambda: state_of(run.process.pid) == "T")
        wait_for("every stand-in to stop", lambda: all(state_of(pid) == "T" for pid in run.marked()))
        os.killpg(run.process.pid, signal.SIGCONT)
        wait_for("every stand-in to go on", lambda: all(state_of(pid) != "T" for pid in run.marked()))
        self.assertNotEqual(state_of(run.process.pid), "T")

    def test_what_the_command_leaves_running_is_ended_and_named(self):
        run = Run(self, SLEEP + " & exit 0", after="echo after")
        code, out, err = run.finish()
        self.assertEqual((code, out), (0, "after\n"))
        self.assertIn("ended leaving processes of its own running", err)
        self.assertEqual(run.marked(), [])


class TestScriptArguments(unittest.TestCase):
    """tools/test.sh with cmake and ctest standing in: its arguments reach ctest."""

    def test_extra_arguments_reach_ctest(self):
        with tempfile.TemporaryDirectory(prefix="tessalines-scripts-") as folder:
            calls = os.path.join(folder, "calls")
            for tool in ("cmake", "ctest"):
                path = os.path.join(folder, tool)
                with open(path, "w") as f:
                    f.write('#!/bin/sh\necho "%s $*" >> "%s"\n' % (tool, calls))
                os.chmod(path, 0o755)
            environment = dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""))
            # Run as root from a sudo shell, the script would start cmake through sudo, whose PATH
            # finds the real one: a build inside the suite.
            environment.pop("SUDO_USER", None)
            done = subprocess.run([os.path.join(TOP, "tools", "test.sh"), "-R", "Golden", "--repeat", "until-fail:3"],
                                  env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=PATIENCE)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(calls) as f:
                ctest = [line for line in f.read().splitlines() if line.startswith("ctest ")]
            self.assertEqual(len(ctest), 1)
            self.assertTrue(ctest[0].endswith(" -R Golden --repeat until-fail:3"), ctest[0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
