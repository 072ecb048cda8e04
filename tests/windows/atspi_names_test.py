#!/usr/bin/python3
"""Reads the windows through the desktop's accessibility bus, as a screen reader does.

Starts the program, finds it on the AT-SPI bus, checks the names and descriptions the fields,
the answers, the output box and the banner carry, presses "Go To Dust Clouds" through the bus
and checks the dust cloud window too. Run inside a display and a D-Bus session, for example:
    xvfb-run -a dbus-run-session -- tests/windows/atspi_names_test.py build/release/app/talvane-resgen
"""

import os
import sys

import pyatspi

# The shared module lies in tests/support, beside this test's folder.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.atspi_bus import read_program, wait_for  # noqa: E402

TITLE = "Talvane Random Resource Generator"
BANNER = ("Banner: the game's logo in glowing blue outline letters over a starfield, with "
          "spaceships trailing white engine streaks")


def expected(per_sphere, spheres, radius):
    # role, name, the caption label it is labelled by (None: no label)
    return [
        ("text", "Generated resource lines", None),
        ("text", "Distribution File Name", "Distribution File Name"),
        ("text", per_sphere, per_sphere),
        ("text", spheres, spheres),
        ("text", radius, radius),
        ("text", "Rate of Regeneration 0 - 7", "Rate of Regeneration 0 - 7"),
        ("text", "Z Coordinates", "Z Coordinates"),
        ("radio button", "3D? Yes", None),
        ("radio button", "3D? No", None),
    ]


WINDOWS = {
    "Talvane Random Asteriod Generator": expected(
        "Number of Asteriods Per Sphere", "Number of Asteriod Spheres",
        "Radius of Asteriods Spheres"),
    "Talvane Random Dust Cloud Generator": expected(
        "Number of Dust Clouds per Sphere", "Number of Dust Cloud Spheres",
        "Radius of Dust Cloud Shperes"),
}


def window(app, caption):
    for child in app:
        if child is not None and child.name == caption:
            return child
    return None


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


def check(win, rows):
    seen = [(c.getRoleName(), c.name, labelled_by(c)) for c in win]
    faults = [f"missing {row}" for row in rows if row not in seen]
    banners = [c.description for c in win if c.getRoleName() == "image"]
    if banners != [BANNER]:
        faults.append(f"banner descriptions {banners}")
    return faults


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    def read(app):
        faults = []
        first, second = WINDOWS
        win = wait_for(lambda: window(app, first), first)
        faults += [f"{first}: {f}" for f in check(win, WINDOWS[first])]
        switch = [c for c in win if c.getRoleName() == "push button" and
                  c.name == "Go To Dust Clouds"]
        switch[0].queryAction().doAction(0)
        win = wait_for(lambda: window(app, second), second)
        faults += [f"{second}: {f}" for f in check(win, WINDOWS[second])]
        return faults

    read_program([sys.argv[1]], env, TITLE, read)


if __name__ == "__main__":
    main()
