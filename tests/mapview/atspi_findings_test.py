#!/usr/bin/python3
"""Reads the map window's findings list through the desktop's accessibility bus, as a screen
reader does.

Opens a map with findings of every kind in talvane-mapview and reads the list's rows, through
its table and through its children, against what talvane-resgen-cli check prints of the same
file: each row's line, severity and words. Then chooses a row through the bus. Run inside a
display and a D-Bus session, for example:
    xvfb-run -a dbus-run-session -- tests/mapview/atspi_findings_test.py \\
        build/release/mapview/talvane-mapview build/release/cli/talvane-resgen-cli
"""

import os
import re
import subprocess
import sys
import tempfile

import pyatspi

# The shared module lies in tests/support, beside this test's folder.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.atspi_bus import read_program, wait_for  # noqa: E402

# The application as the bus names it: its name, which is also its X11 class.
TITLE = "talvane-mapview"
GOOD = "Resources     Asteroid,{x},0,0,Sphere,belt.dist,20,100,200,0,0,0,?\r\n"


def map_text():
    # Lines past a thousand, so that a line number is read as the list shows it grouped; an
    # error, overlapping pairs, a repeat and a radius mismatch; a line of another record, which
    # is no finding.
    lines = [GOOD.format(x=i * 1000) for i in range(1, 1300)]
    lines[4] = "Resources     Asteroid,1,2\r\n"
    lines[911] = GOOD.format(x=911 * 1000 + 50)
    lines[912] = GOOD.format(x=911 * 1000 + 50)
    lines[1254] = GOOD.format(x=1254 * 1000 + 120)
    lines[1100] = "[Belt]\r\n"
    lines[1200] = "Resources     Asteroid,-5,-5,-5,Sphere,belt.dist,20,100,201,0,0,0,?\r\n"
    return "".join(lines)


def expected_rows(cli, path):
    said = subprocess.run([cli, "check", path], capture_output=True, text=True).stdout
    form = re.compile(r"^" + re.escape(path) + r":(\d*):? ?(error|warning|note): (.*)$")
    rows = []
    for line in said.splitlines():
        match = form.match(line)
        if match:
            rows.append((match.group(1), match.group(2), match.group(3)))
    return rows


def findings_table(app):
    return pyatspi.findDescendant(
        app, lambda node: node is not None and node.getRoleName() == "table" and
        node.name == "Findings")


def spoken_line(text):
    # The list groups a line's digits as the window writes every count.
    return re.sub(r"[^0-9]", "", text)


def read_rows(table, count, cell):
    return [(spoken_line(cell(row, 0).name), cell(row, 1).name, cell(row, 2).name)
            for row in range(count)]


def check_list(node, rows):
    faults = []
    table = node.queryTable()
    if table.nRows != len(rows) or table.nColumns != 3:
        faults.append(f"{table.nRows} rows of {table.nColumns} columns, not {len(rows)} of 3")
    headers = [table.getColumnHeader(c).name for c in range(table.nColumns)]
    if headers != ["Line", "Severity", "Finding"]:
        faults.append(f"column headers {headers}")
    count = min(table.nRows, len(rows))
    by_table = read_rows(table, count, table.getAccessibleAt)
    if by_table != rows[:count]:
        faults += [f"row {i} read {got}, check says {want}" for i, (got, want) in
                   enumerate(zip(by_table, rows)) if got != want]
    # A reader walking the children: the headers first, then the cells row by row.
    if node.childCount != (len(rows) + 1) * 3:
        faults.append(f"{node.childCount} children for {len(rows)} rows")
    by_child = read_rows(table, count, lambda r, c: node.getChildAtIndex((r + 1) * 3 + c))
    if by_child != by_table:
        faults.append("the children read otherwise than the table's cells")
    roles = {node.getChildAtIndex(i).getRoleName() for i in range(3, min(node.childCount, 30))}
    if roles != {"table cell"}:
        faults.append(f"children of roles {roles}")
    return faults


def check_choice(node, rows):
    # Chosen through the bus, as a reader's command would: the row is selected, as a click does.
    table = node.queryTable()
    row = next(i for i, r in enumerate(rows) if r[1] == "warning")
    if not table.addRowSelection(row):
        return [f"row {row} could not be chosen"]
    selected = wait_for(lambda: True if table.isRowSelected(row) else None, "a chosen row", 10)
    states = table.getAccessibleAt(row, 2).getState()
    if not selected or not states.contains(pyatspi.STATE_SELECTED):
        return [f"row {row} chosen through the bus is not selected"]
    return []


def main():
    mapview, cli = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "findings.res")
        with open(path, "w", newline="") as f:
            f.write(map_text())
        rows = expected_rows(cli, path)
        if len(rows) < 5 or {r[1] for r in rows} != {"error", "warning"}:
            sys.exit(f"the map has not the findings meant: {rows}")
        # Its settings go to the scratch folder, not the user's.
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=scratch,
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_DATA_HOME=os.path.join(scratch, "data"))
        def read(app):
            node = wait_for(lambda: findings_table(app), "the findings list")
            wait_for(lambda: True if node.queryTable().nRows == len(rows) else None,
                     f"{len(rows)} rows in the findings list")
            return check_list(node, rows) + check_choice(node, rows)

        read_program([mapview, path], env, TITLE, read)


if __name__ == "__main__":
    main()
