#!/usr/bin/python3
"""Reads the running program's controls from the accessibility bus, as a screen reader does, and fails
on a push button, field or table whose name is missing or made only of symbols.

    atspi_names.py SECONDS_TO_WAIT
"""
import sys
import time
import unicodedata

import pyatspi

NAMED_ROLES = {"push button", "text", "table", "tree table", "tree", "combo box", "check box"}
# Controls the dashboard shows at start-up, by the names a user hears.
EXPECTED = {"Dashboard", "Payments", "History", "Add an entry", "Show the previous month", "Save the income",
            "Entries table", "Income"}


def plain_words(name):
    letters = any(c.isalnum() for c in name)
    pictures = any(unicodedata.category(c) == "So" for c in name)
    return letters and not pictures


def find_program(wait):
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and "paylune" in (child.name or "").lower():
                # Wait until the window's controls are on the bus too.
                if child.childCount > 0:
                    return child
        time.sleep(0.3)
    return None


def walk(node, found, depth=0):
    if node is None or depth > 60:
        return
    role = node.getRoleName()
    if role in NAMED_ROLES:
        found.append((role, node.name or ""))
    if role in ("table", "tree table", "tree"):
        return  # the cells are the table's; the table itself is named
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), found, depth + 1)


def main():
    wait = float(sys.argv[1]) if len(sys.argv) > 1 else 20
    program = find_program(wait)
    if program is None:
        print("atspi: the program never appeared on the accessibility bus", file=sys.stderr)
        return 1
    found = []
    walk(program, found)
    faults = [f"{role}: {name!r}" for role, name in found if not plain_words(name)]
    buttons = {name for role, name in found}
    for role, name in found:
        print(f"atspi: {role}: {name}")
    missing = sorted(EXPECTED - buttons)
    if missing:
        faults.append("controls not found by name: " + ", ".join(missing))
    if faults:
        print("atspi: names a screen reader cannot read:\n  " + "\n  ".join(faults), file=sys.stderr)
        return 1
    print(f"atspi: {len(found)} controls, every one named in plain words")
    return 0


if __name__ == "__main__":
    sys.exit(main())
