#!/usr/bin/env python3
"""The scripts' own machinery on a small scale: tools/own-session.sh, which runs the build and ctest
in a session of their own led by tools/session-leader.sh; tools/relative-deps.sh, which rewrites
the compiler's dependency files; and what tools/test.sh, check.sh and tsan.sh do with their
arguments, run in a copy of the clone whose installer and cmake are stand-ins.

    scripts_test.py WORK_FOLDER [unittest arguments]

Everything a case writes goes under WORK_FOLDER (work_folder.py). Each case of the session runs a small bash script that sources tools/own-session.sh
and runs a stand-in command through in_own_session, the way tools/test.sh runs ninja and ctest,
then ends it as a contributor or a CI runner does. Every stand-in's processes carry this run's
marker in their command line, so a case can tell which of them are still running, and none is left
once the case ends.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import sys
import textwrap
import time
import unittest

# Before the import: Python would write its byte code beside work_folder.py, in the clone.
sys.dont_write_bytecode = True
import work_folder  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(TOP, "tools")
OWN_SESSION = os.path.join(TOOLS, "own-session.sh")
TOOLS_TESTS = os.path.dirname(os.path.abspath(__file__))
# Long enough for a loaded machine; a case waits this long only when what it waits for never comes.
PATIENCE = 120
# ctest ends this entry after 300 s. Past this point every wait gives up at once, so that a fault
# that makes several cases wait out their patience is still reported, each case by its name, and
# each case's cleanup still ends what it started.
DEADLINE = time.monotonic() + 240


def patience():
    return max(0.0, min(PATIENCE, DEADLINE - time.monotonic()))


def wait_for(what, predicate):
    limit = patience()
    deadline = time.monotonic() + limit
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("still waiting after %.0f s for %s" % (limit, what))
        time.sleep(0.05)


def state_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def write_program(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class Run:
    """A script that sources own-session.sh and runs COMMAND through in_own_session (after the words
    of PREFIX: a wrapper such as env), started as its own process group (as a shell starts a job),
    with the given signals ignored from its start. SETUP is bash run before in_own_session."""

    def __init__(self, test, command, ignored=(), after="echo after", prefix="", setup=""):
        self.folder = tempfile.TemporaryDirectory(prefix="run-")
        test.addCleanup(self.end)
        self.marker = "tessalines-scripts-marker-%d-%s" % (os.getpid(), os.path.basename(self.folder.name))
        self.file = lambda name: os.path.join(self.folder.name, name)
        script = self.file("script.sh")
        with open(script, "w") as f:
            f.write("set -euo pipefail\n"
                    'source "$1"\n'
                    "%s\n"
                    'in_own_session %s bash -c "$2" "$3"\n'
                    "%s\n" % (setup, prefix, after))
        # A sudo that only runs what follows its --, as tools/as-caller.sh hands it a command.
        bin_folder = self.file("bin")
        os.mkdir(bin_folder)
        write_program(os.path.join(bin_folder, "sudo"), '#!/bin/sh\nwhile [ "$1" != -- ]; do shift; done\nshift\nexec "$@"\n')
        environment = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ.get("PATH", ""))

        def start():
            os.setpgid(0, 0)
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGTSTP, signal.SIGPIPE):
                signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)

        # The script ends with this test program, and so then does its session.
        self.process = subprocess.Popen(
            ["setpriv", "--pdeathsig", "KILL", "bash", script, OWN_SESSION, command, self.marker],
            cwd=self.folder.name, env=environment, preexec_fn=start,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def marked(self):
        """The PIDs of this run's stand-ins still running (ended ones not yet reaped are left out)."""
        listed = subprocess.run(["pgrep", "-f", "^" + self.marker + " "], capture_output=True, text=True).stdout.split()
        return [int(pid) for pid in listed if state_of(int(pid)) not in (None, "Z")]

    def started(self, name):
        wait_for("the stand-in to write %s" % name, lambda: os.path.exists(self.file(name)))

    def finish(self):
        out, err = self.process.communicate(timeout=patience())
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

    def test_the_sessions_processes_get_a_sigterm_before_the_sigkill(self):
        # An X server that a test started removes its socket file when SIGTERM ends it; killed
        # outright, it leaves the file behind. One that ignores SIGTERM is killed after a moment.
        # Paused with Ctrl-Z first, the one that catches SIGTERM must still get to act on it.
        command = ("(exec -a \"$0\" bash -c 'trap \"touch termed; exit 0\" TERM; touch listening; "
                   "while :; do sleep 0.05; done') & (trap '' TERM; exec -a \"$0\" sleep 3000) & wait")
        for paused in (False, True):
            with self.subTest(paused=paused):
                run = Run(self, command)
                run.started("listening")
                wait_for("both stand-ins to start", lambda: len(run.marked()) == 2)
                if paused:
                    os.killpg(run.process.pid, signal.SIGTSTP)
                    wait_for("every stand-in to stop", lambda: all(state_of(pid) == "T" for pid in run.marked()))
                os.killpg(run.process.pid, signal.SIGKILL)
                run.process.wait()
                wait_for("the session to end", lambda: not run.marked())
                self.assertTrue(os.path.exists(run.file("termed")), "the stand-in that catches SIGTERM never got it")

    def test_what_the_command_starts_while_the_session_ends_goes_too(self):
        # ninja and ctest start processes all the time: the command must be stopped before the
        # others are listed, or what it starts after the leader's last look outlives the run. The
        # stand-in, slow to end as they may be, starts one every few milliseconds, each ignoring
        # SIGTERM, so that only the leader's SIGKILL ends them.
        command = "trap '' TERM; touch started; while :; do (exec -a \"$0\" sleep 3000) & sleep 0.002; done"
        run = Run(self, command)
        run.started("started")
        wait_for("the stand-ins to start", lambda: run.marked())
        leader = os.getsid(run.marked()[0])
        os.kill(run.process.pid, signal.SIGKILL)
        run.process.wait()
        wait_for("the session's leader to end", lambda: state_of(leader) in (None, "Z"))
        wait_for("every stand-in to end", lambda: not run.marked())

    def test_a_leader_whose_script_died_before_it_could_ask_for_the_signal_runs_nothing(self):
        # The script killed between starting the leader and setpriv's request: the kernel would
        # send the signal to no one, and the leader, adopted by another process, must not run the
        # command that no one is left to end. Its parent is then not the script it was named.
        with tempfile.TemporaryDirectory(prefix="orphan-") as folder:
            done = subprocess.run(["bash", os.path.join(TOOLS, "session-leader.sh"), "1", "touch", "ran"], cwd=folder,
                                  capture_output=True, text=True, timeout=patience())
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertEqual(os.listdir(folder), [], "the leader ran the command")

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

    def test_a_quit_signal_before_the_session_has_a_leader_ends_the_step(self):
        # The signal comes once the script passes signals on but before the session is started, as
        # a Ctrl-C just as a step starts: the step must end by it, not run to its end.
        setup = textwrap.dedent("""\
            eval "original_$(declare -f pass_signals_on_to_the_session)"
            pass_signals_on_to_the_session() { original_pass_signals_on_to_the_session; kill -TERM $$; }""")
        run = Run(self, LONG, setup=setup)
        code, out, err = run.finish()
        self.assertEqual((code, out), (-signal.SIGTERM, ""), err)
        wait_for("the session to end", lambda: not run.marked())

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

    def test_what_the_command_leaves_running_is_ended_and_named_after_the_command(self):
        # The scripts run their steps through wrappers: env for ctest's variables, sudo under sudo.
        for prefix in ("", "env TESSALINES_SCRIPTS_TEST=1", "sudo -u someone --preserve-env=DISPLAY --"):
            with self.subTest(prefix=prefix):
                run = Run(self, SLEEP + " & exit 0", after="echo after", prefix=prefix)
                code, out, err = run.finish()
                self.assertEqual((code, out), (0, "after\n"), err)
                self.assertRegex(err, r"^bash ended leaving processes of its own running \(PIDs [0-9 ]+\): they are ended\n")
                self.assertEqual(run.marked(), [])


class RelativeDeps(unittest.TestCase):
    """tools/relative-deps.sh around a stand-in compiler, and on a dependency file of its own."""

    SOURCE = "/home/someone/Projets d'été [2026]/tessalines"
    BUILD = SOURCE + "/build-asan"

    def rewrite(self, folder, text, locale):
        depfile = os.path.join(folder, "rewritten.d")
        with open(depfile, "w", encoding="utf-8") as f:
            f.write(text)
        environment = dict(os.environ, LC_ALL=locale)
        done = subprocess.run([os.path.join(TOOLS, "relative-deps.sh"), "--build=" + self.BUILD, "--source=" + self.SOURCE,
                               "--source-from-build=..", "--depfile", depfile],
                              env=environment, capture_output=True, text=True, timeout=patience())
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(depfile, encoding="utf-8") as f:
            return f.read()

    def test_paths_under_the_build_and_the_source_folders_become_relative_to_the_build_folder(self):
        # As gcc writes them: a space after a backslash, $ doubled. A sibling whose name starts
        # with the clone's, and the system's headers, stay as they are.
        source = self.SOURCE.replace(" ", "\\ ")
        text = ("CMakeFiles/x.dir/a.cpp.o: %(s)s/engine/a.cpp \\\n"
                " %(s)s/build-asan/include/engine/a.hpp %(s)s/odd\\ name/pri$$ce.hpp \\\n"
                " %(s)s2/elsewhere.hpp /usr/include/stdio.h\n"
                "%(s)s/engine/a.hpp:\n") % {"s": source}
        expected = ("CMakeFiles/x.dir/a.cpp.o: ../engine/a.cpp \\\n"
                    " include/engine/a.hpp ../odd\\ name/pri$$ce.hpp \\\n"
                    " %s2/elsewhere.hpp /usr/include/stdio.h\n"
                    "../engine/a.hpp:\n") % source
        with tempfile.TemporaryDirectory(prefix="deps-") as folder:
            for locale in ("C", "C.UTF-8"):
                with self.subTest(locale=locale):
                    self.assertEqual(self.rewrite(folder, text, locale), expected)

    def test_the_compilers_output_status_and_locale_pass_through(self):
        # The compiler's messages keep the caller's locale; a failing compile fails the step and
        # leaves its dependency file as it was.
        compiler = 'echo "$LANG|${LC_ALL-unset}"; echo "to standard error" >&2; printf "%s" "$0" > rewritten.d; exit $1'
        source = self.SOURCE.replace(" ", "\\ ")
        written = "a.o: %s/a.c\n" % source
        for status in (0, 1, 3):
            with self.subTest(status=status), tempfile.TemporaryDirectory(prefix="deps-") as folder:
                environment = dict(os.environ, LANG="C.UTF-8")
                environment.pop("LC_ALL", None)
                done = subprocess.run(
                    [os.path.join(TOOLS, "relative-deps.sh"), "--build=" + self.BUILD, "--source=" + self.SOURCE, "--source-from-build=..",
                     "sh", "-c", compiler, written, str(status), "-MF", "rewritten.d"],
                    cwd=folder, env=environment, capture_output=True, text=True, timeout=patience())
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (status, "C.UTF-8|unset\n", "to standard error\n"))
                with open(os.path.join(folder, "rewritten.d"), encoding="utf-8") as f:
                    self.assertEqual(f.read(), "a.o: ../a.c\n" if status == 0 else written)


class WorkFolder(unittest.TestCase):
    """The Python entries' work folder (work_folder.py): what a run writes goes in a folder of its own
    there, never in the temporary folder; what a killed run left goes with a later run, never what a
    live run holds; what cannot be removed is named; a passing run leaves nothing, and nothing is
    written beside the module."""

    # An entry of one case, run on a copy of work_folder.py, which makes a temporary folder as the
    # cases do and names it, then passes, dies as a run killed by ctest's timeout does, or waits for
    # a file to appear first.
    ENTRY = textwrap.dedent("""\
        import os, signal, sys, tempfile, time, unittest
        sys.dont_write_bytecode = os.environ.get("BYTE_CODE") != "written"
        import work_folder

        class Case(unittest.TestCase):
            def test_it(self):
                made = tempfile.mkdtemp(prefix="case-")
                with open(os.environ["NAMED"], "w") as f:
                    f.write(made)
                if os.environ["END"] == "killed":
                    os.kill(os.getpid(), signal.SIGKILL)
                while not os.path.exists(os.environ.get("GO", "/")):
                    time.sleep(0.01)
                self.assertTrue(os.path.isdir(made), "its folder went while it ran")

        work_folder.main()
        """)

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="entry-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.entry = os.path.join(self.folder, "entry.py")
        with open(self.entry, "w") as f:
            f.write(self.ENTRY)
        shutil.copy(os.path.join(TOOLS_TESTS, "work_folder.py"), self.folder)
        self.work = os.path.join(self.folder, "work")

    def start(self, end, named, prefix=(), **variables):
        # Without -B, as ctest starts the entries: the entry's own line must keep the byte code away.
        environment = dict(os.environ, NAMED=named, END=end, TMPDIR=os.path.join(self.folder, "elsewhere"), **variables)
        environment.pop("PYTHONDONTWRITEBYTECODE", None)
        return subprocess.Popen([*prefix, sys.executable, self.entry, self.work], env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def run_entry(self, end, named, prefix=(), **variables):
        process = self.start(end, named, prefix, **variables)
        out, err = process.communicate(timeout=patience())
        return process.returncode, out + err

    def made_by(self, named):
        with open(named) as f:
            made = f.read()
        self.assertEqual(os.path.dirname(os.path.dirname(made)), self.work, "the case's folder is not in the work folder")
        return made

    def left_in_folder(self):
        return sorted(name for name in os.listdir(self.folder) if name not in ("entry.py", "work_folder.py"))

    def test_a_run_writes_in_its_folder_and_a_later_run_removes_what_a_killed_one_left(self):
        named = os.path.join(self.folder, "named")
        earlier = None
        for end, status in (("killed", -signal.SIGKILL), ("killed", -signal.SIGKILL), ("passing", 0)):
            with self.subTest(end=end, earlier=earlier):
                code, said = self.run_entry(end, named)
                self.assertEqual(code, status, said)
                made = self.made_by(named)
                if earlier:
                    self.assertFalse(os.path.exists(earlier), "what a killed run left was not removed")
                if end == "killed":
                    self.assertTrue(os.path.isdir(made))
                    earlier = made
                else:
                    self.assertFalse(os.path.exists(self.work), "a passing run left its work folder")
        self.assertEqual(self.left_in_folder(), ["named"])

    def test_two_runs_at_once_keep_their_own_folders(self):
        first_named, second_named = (os.path.join(self.folder, name) for name in ("first", "second"))
        go = os.path.join(self.folder, "go")
        first = self.start("waiting", first_named, GO=go)
        self.addCleanup(first.kill)
        wait_for("the first run's case to start", lambda: os.path.exists(first_named))
        code, said = self.run_entry("passing", second_named)
        self.assertEqual(code, 0, said)
        self.assertNotEqual(os.path.dirname(self.made_by(first_named)), os.path.dirname(self.made_by(second_named)))
        open(go, "w").close()
        out, err = first.communicate(timeout=patience())
        self.assertEqual(first.returncode, 0, out + err)
        self.assertFalse(os.path.exists(self.work), "the runs left their work folder")

    def test_a_folder_not_yet_locked_by_its_live_run_is_left(self):
        # The moment between a run's making its folder and locking it: the folder's PID names a live
        # process (this test program), and its lock is free.
        os.makedirs(self.work)
        making = tempfile.mkdtemp(prefix="run-%d-" % os.getpid(), dir=self.work)
        code, said = self.run_entry("passing", os.path.join(self.folder, "named"))
        self.assertEqual(code, 0, said)
        self.assertTrue(os.path.isdir(making), "a live run's folder was swept")
        os.rmdir(making)

    def test_a_folder_another_run_swept_meanwhile_is_no_failure(self):
        # Two runs sweeping at once: the second may take the lock of a folder the first has just
        # removed, and finds nothing left to remove.
        self.assertEqual(work_folder.removal_failures(os.path.join(self.folder, "swept")), [])

    def test_what_cannot_be_removed_is_named_with_its_cause_and_fails_the_run(self):
        # A killed run's folder holding a folder its user may not write in (a run as root left
        # files there, say). Root may write anywhere: the later run goes without that override, as in
        # CtestEntries.GoldenDiffIsEmptiedBeforeAnyOtherEntryRuns.
        named = os.path.join(self.folder, "named")
        code, said = self.run_entry("killed", named)
        self.assertEqual(code, -signal.SIGKILL, said)
        locked = os.path.join(self.made_by(named), "locked")
        os.mkdir(locked)
        open(os.path.join(locked, "left.png"), "w").close()
        os.chmod(locked, 0o500)
        self.addCleanup(os.chmod, locked, 0o700)
        prefix = ("setpriv", "--bounding-set=-dac_override,-fowner", "--") if os.geteuid() == 0 else ()
        code, said = self.run_entry("passing", named, prefix)
        self.assertEqual(code, 1, said)
        naming = [line for line in said.splitlines() if locked in line]
        self.assertEqual(naming, ["cannot remove %s/left.png: Permission denied" % locked], said)
        self.assertIn("OK", said, "the run's own cases did not run")

    def test_an_entry_that_would_write_byte_code_beside_the_module_is_refused(self):
        named = os.path.join(self.folder, "named")
        for written in (False, True):
            with self.subTest(byte_code="written" if written else "kept away"):
                code, said = self.run_entry("passing", named, BYTE_CODE="written" if written else "kept away")
                self.assertEqual(code, 1 if written else 0, said)
                if written:
                    self.assertIn("set sys.dont_write_bytecode = True before importing work_folder", said)
                    shutil.rmtree(os.path.join(self.folder, "__pycache__"))
                else:
                    self.assertNotIn("__pycache__", os.listdir(self.folder))


class ARefusedFolderRenamed(unittest.TestCase):
    """A configure refused for its folder's path, then the folder renamed as the refusal asks: the
    build folder that the refused configure wrote must not stand in the way unexplained. A project
    of no language reads its path through tools/ClonePath.cmake, as the project does."""

    def test_the_next_configure_names_the_build_folder_to_remove_and_then_works(self):
        with tempfile.TemporaryDirectory(prefix="renamed-") as folder:
            refused = os.path.join(folder, "R&D #2")
            os.mkdir(refused)
            with open(os.path.join(refused, "CMakeLists.txt"), "w") as f:
                f.write("cmake_minimum_required(VERSION 3.25)\n"
                        "include(\"%s\")\n"
                        "tessalines_refuse_unusable_paths()\n"
                        "project(renamed NONE)\n" % os.path.join(TOOLS, "ClonePath.cmake"))

            def configure(clone):
                # PWD as a shell sets it, which CMake reads for the path of the folder.
                return subprocess.run(["cmake", "-S", ".", "-B", "build"], cwd=clone, env=dict(os.environ, PWD=clone),
                                      capture_output=True, text=True, timeout=patience())

            done = configure(refused)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("holds a number sign (#)", " ".join((done.stdout + done.stderr).split()))
            renamed = os.path.join(folder, "R&D 2")
            os.rename(refused, renamed)
            done = configure(renamed)
            said = " ".join((done.stdout + done.stderr).split())
            self.assertNotEqual(done.returncode, 0)
            self.assertIn('remove "%s/build" and configure again' % renamed, said)
            shutil.rmtree(os.path.join(renamed, "build"))
            done = configure(renamed)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            # The same folder reached through a link is the same build folder, for CMake as for the
            # check.
            link = os.path.join(folder, "link")
            os.symlink(renamed, link)
            done = configure(link)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            done = configure(renamed)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


class TheScripts(unittest.TestCase):
    """tools/test.sh, check.sh and tsan.sh in a copy of the clone, with a stand-in for the installer
    and for cmake, and the real ctest on build trees that hold one entry each: the scripts never
    touch the machine's packages or the real build trees."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="clone-")
        self.addCleanup(folder.cleanup)
        self.clone = folder.name
        self.calls = os.path.join(self.clone, "calls")
        os.mkdir(os.path.join(self.clone, "tools"))
        for name in ("test.sh", "check.sh", "tsan.sh", "as-caller.sh", "own-session.sh", "session-leader.sh"):
            shutil.copy2(os.path.join(TOOLS, name), os.path.join(self.clone, "tools", name))
        record = '#!/bin/sh\necho "%s $*" >> "%s"\n'
        write_program(os.path.join(self.clone, "tools", "install-deps.sh"), record % ("install-deps.sh", self.calls))
        bin_folder = os.path.join(self.clone, "bin")
        os.mkdir(bin_folder)
        write_program(os.path.join(bin_folder, "cmake"), record % ("cmake", self.calls))
        for tree in ("build-asan", "build-check", "build-tsan"):
            os.mkdir(os.path.join(self.clone, tree))
            with open(os.path.join(self.clone, tree, "CTestTestfile.cmake"), "w") as f:
                f.write('add_test(present_entry "/bin/sh" "-c" "echo ran >> ran")\n')
        self.environment = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ.get("PATH", ""))
        # Run as root from a sudo shell, the scripts would start cmake through sudo, whose PATH finds
        # the real one.
        self.environment.pop("SUDO_USER", None)

    def run_in_clone(self, command):
        return subprocess.run(command, cwd=self.clone, env=self.environment, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=patience())

    def ran(self, tree):
        path = os.path.join(self.clone, tree, "ran")
        if not os.path.exists(path):
            return 0
        with open(path) as f:
            return len(f.read().splitlines())

    def test_test_sh_hands_its_arguments_to_ctest(self):
        done = self.run_in_clone(["tools/test.sh", "-R", "present", "--repeat", "until-fail:2"])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(self.ran("build-asan"), 2)
        with open(self.calls) as f:
            calls = f.read().splitlines()
        self.assertEqual(calls[0], "install-deps.sh --test")
        self.assertEqual([call.split()[:3] for call in calls[1:]], [["cmake", "-S", "."], ["cmake", "--build", "build-asan"]])

    def test_test_sh_fails_when_its_pattern_matches_no_entry(self):
        done = self.run_in_clone(["tools/test.sh", "-R", "Absent"])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("No tests were found", done.stdout + done.stderr)
        self.assertEqual(self.ran("build-asan"), 0)

    def test_a_tree_configured_at_another_path_is_started_over_saying_so(self):
        # The clone renamed after a configure that its old path made CMake refuse: CMake would stop
        # at once on the cache that ties the tree to the old path. A tree of this path stays.
        link = os.path.join(os.path.dirname(self.clone), "link-" + os.path.basename(self.clone))
        os.symlink(self.clone, link)
        self.addCleanup(os.remove, link)
        for made_at, started_over in (("/elsewhere/R&D #2/build-asan", True), (None, False),
                                      (os.path.join(link, "build-asan"), False)):
            with self.subTest(made_at=made_at):
                tree = os.path.join(self.clone, "build-asan")
                with open(os.path.join(tree, "CMakeCache.txt"), "w") as f:
                    f.write("CMAKE_CACHEFILE_DIR:INTERNAL=%s\n" % (made_at or os.path.realpath(tree)))
                done = self.run_in_clone(["tools/test.sh", "-R", "present"])
                said = "build-asan was made by a configure at %s: starting it over\n" % made_at
                if started_over:
                    self.assertIn(said, done.stderr)
                    # The stand-in cmake makes no tree again: ctest finds none.
                    self.assertFalse(os.path.exists(tree))
                    self.assertNotEqual(done.returncode, 0)
                    os.mkdir(tree)
                    with open(os.path.join(tree, "CTestTestfile.cmake"), "w") as f:
                        f.write('add_test(present_entry "/bin/sh" "-c" "echo ran >> ran")\n')
                else:
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                    self.assertNotIn("starting it over", done.stderr)
                    self.assertTrue(os.path.exists(os.path.join(tree, "CMakeCache.txt")))

    def test_check_sh_and_tsan_sh_refuse_arguments_saying_how_to_run_some_tests_of_their_tree(self):
        for script, tree in (("check.sh", "build-check"), ("tsan.sh", "build-tsan")):
            with self.subTest(script=script):
                done = self.run_in_clone(["tools/" + script, "-R", "present"])
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")
                advice = done.stderr.strip().rpartition(": ")[2]
                self.assertTrue(advice.startswith("ctest ") and "<name>" in advice, done.stderr)
                followed = self.run_in_clone(["sh", "-c", advice.replace("<name>", "present")])
                self.assertEqual(followed.returncode, 0, followed.stdout + followed.stderr)
                self.assertEqual(self.ran(tree), 1, "the advice does not run the entries of " + tree)
                self.assertFalse(os.path.exists(self.calls), "the script went on despite its refusal")


if __name__ == "__main__":
    work_folder.main(verbosity=2)
