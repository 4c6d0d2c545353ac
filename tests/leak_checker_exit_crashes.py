#!/usr/bin/env python3
"""Sorts the failures of a ctest run (its --output-junit file) for test.sh.

The leak checker of GCC 12 has crashed at exit, in its own tracer thread
beside Mesa's, after an OpenGL test that passed. Such a failure, and only
such a one, may be run once more. Prints the names of those failures, one a
line, and exits 0; exits 1, naming them on stderr, when any other failure is
present (a test that failed, a sanitiser report, a time-out), so that no
intermittent fault is retried into a pass.
"""
import re
import sys
import xml.etree.ElementTree as ET

CRASH = "LeakSanitizer has encountered a fatal error."
# gtest's closing line when every case of the suite passed ("1 test." or
# "12 tests.").
PASSED = re.compile(r"^\[  PASSED  \] \d+ tests?\.$", re.M)
# Anything that says the test itself went wrong.
FAULTS = ("[  FAILED  ]", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
          "runtime error:", "[  SKIPPED ]")


def known_exit_crash(output: str) -> bool:
    if CRASH not in output or any(f in output for f in FAULTS):
        return False
    # The test's own verdict comes before the crash.
    return PASSED.search(output[: output.index(CRASH)]) is not None


def main() -> int:
    retry, other = [], []
    for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
        if case.get("status") != "fail":
            continue
        out = case.find("system-out")
        text = out.text if out is not None and out.text else ""
        (retry if known_exit_crash(text) else other).append(case.get("name"))
    for name in retry:
        print(name)
    if other:
        print("failed: " + ", ".join(other), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
