"""What the tests that read a program through the accessibility bus share."""

import subprocess
import sys
import time

import pyatspi


def wait_for(find, what, seconds=20):
    """What find gives once it gives something, asked again and again; ends the test if never."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    sys.exit(f"not on the accessibility bus after {seconds} s: {what}")


def application(name):
    """The program of that name on the bus, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def read_program(command, env, name, read):
    """Starts the program, gives it to read() once it is on the bus as name, and ends it; then
    prints the faults read() found and exits 1 if there are any."""
    program = subprocess.Popen(command, env=env)
    try:
        faults = read(wait_for(lambda: application(name), name))
    finally:
        program.terminate()
        program.wait(10)
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)
