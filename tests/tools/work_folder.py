"""The entry point of the ctest entries written in Python: `script.py WORK_FOLDER [unittest
arguments]`. Everything a case writes goes under a folder of this run's own inside WORK_FOLDER (ctest
gives a folder of the build tree), never in the temporary folder: `run-PID-XXXXXX`, locked while the
run lives and removed when every case passes. A run sweeps the folders that killed runs left there,
once its lock is free and no process has its PID, as the test programs sweep their session folders,
so two runs at once each keep their own. What cannot be removed is named, with the cause, and fails
the run.

An entry sets `sys.dont_write_bytecode` before it imports this module: Python would otherwise write
the module's byte code into `__pycache__/` beside it, in the clone."""
import errno
import fcntl
import os
import re
import shutil
import sys
import tempfile
import unittest

if not sys.dont_write_bytecode:
    raise ImportError("set sys.dont_write_bytecode = True before importing work_folder: Python has just written "
                      "its byte code into __pycache__ beside %s, in the clone" % os.path.abspath(__file__))

RUN_FOLDER = re.compile(r"run-([0-9]+)-[^/]+")


def removal_failures(folder):
    """Removes the folder; returns the lines naming what could not be removed, with the cause."""
    failures = []

    def note(_function, path, info):
        error = info[1]
        # Gone already: another run swept it at the same moment.
        if not isinstance(error, FileNotFoundError):
            failures.append("%s: %s" % (path, getattr(error, "strerror", None) or error))

    shutil.rmtree(folder, onerror=note)
    # rmtree goes on past what it cannot remove and fails again on each folder above it: the first
    # one is the one to act on.
    return failures[:1]


def process_exists(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def took_lock(handle):
    """Takes the folder's lock if it is free: whether this run now holds it."""
    try:
        fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as error:
        if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN):
            return False
        raise
    return True


def sweep(work):
    """Removes the folders of runs that ended without removing theirs; returns what could not go."""
    failures = []
    for name in sorted(os.listdir(work)):
        match = RUN_FOLDER.fullmatch(name)
        path = os.path.join(work, name)
        if not match:
            continue
        try:
            # Not a link's target: O_NOFOLLOW.
            handle = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW)
        except OSError:
            continue  # not a folder, or swept by another run meanwhile
        try:
            # Another user's is none of this run's business. Locked: its run is alive. Free, with its
            # PID alive: a run that has made it and is about to lock it (or, rarely, a dead run whose
            # PID was taken since, which a later run sweeps).
            if os.fstat(handle).st_uid != os.geteuid() or not took_lock(handle):
                continue
            if not process_exists(int(match.group(1))):
                failures += removal_failures(path)
        finally:
            os.close(handle)
    return failures


def main(**unittest_options):
    if len(sys.argv) < 2:
        sys.exit("usage: %s WORK_FOLDER [unittest arguments]" % os.path.basename(sys.argv[0]))
    work = os.path.abspath(sys.argv.pop(1))
    os.makedirs(work, exist_ok=True)
    failures = sweep(work)
    run = tempfile.mkdtemp(prefix="run-%d-" % os.getpid(), dir=work)
    lock = os.open(run, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(lock, fcntl.LOCK_EX)
    tempfile.tempdir = run
    passed = unittest.main(exit=False, **unittest_options).result.wasSuccessful()
    if passed:
        failures += removal_failures(run)
        try:
            os.rmdir(work)
        except OSError:
            pass  # another run's folder, or what could not be removed
    os.close(lock)
    for failure in failures:
        print("cannot remove %s" % failure, file=sys.stderr)
    sys.exit(0 if passed and not failures else 1)
