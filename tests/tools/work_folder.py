"""The entry point of the ctest entries written in Python: `script.py WORK_FOLDER [unittest
arguments]`. Everything a case writes goes under WORK_FOLDER (ctest gives a folder of the build
tree), never in the temporary folder: the folder is emptied at the start, so that what a killed run
left there goes with the next run, and removed when every case passes."""
import os
import shutil
import sys
import tempfile
import unittest


def main(**unittest_options):
    if len(sys.argv) < 2:
        sys.exit("usage: %s WORK_FOLDER [unittest arguments]" % os.path.basename(sys.argv[0]))
    work = os.path.abspath(sys.argv.pop(1))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tempfile.tempdir = work
    result = unittest.main(exit=False, **unittest_options).result
    if result.wasSuccessful():
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)
