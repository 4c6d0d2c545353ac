#!/usr/bin/env python3
"""Checks that every #include of src/ points down or sideways, never up.

The folders of src/ stack as rooms (docs/architecture.md, "Rooms"). A file
may include headers of its own room and of the rooms below it. The check
prints one line per upward include (file, line, the header and both rooms)
and exits with 1; it exits with 2 when a folder of src/ belongs to no room,
so that a new subsystem is placed on purpose.

Usage: tools/check_layers.py [SRC_DIR]   (default: the src/ beside tools/)
"""
import os
import re
import sys

# Lowest first. A folder named gui/ anywhere below a subsystem holds widgets
# and belongs to the windows room, except under app/, which is the top.
ROOMS = [
    ("platform", ["platform"]),
    ("foundation", ["foundation"]),
    ("drawing", ["drawing", "ui"]),
    ("geometry", ["geometry"]),
    ("surface", ["surface"]),
    ("model", ["model"]),
    ("calculations", ["hydrostatics", "tanks", "loading", "criteria", "damage", "reports", "pdf", "exchange",
                      "drawings", "design"]),
    ("windows", ["viewports", "ribbon"]),
    ("app", ["app"]),
]
WINDOWS = "windows"
RANK = {name: rank for rank, (name, _) in enumerate(ROOMS)}
ROOM_OF_FOLDER = {folder: name for name, folders in ROOMS for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def room_of(rel_path):
    """The room of a path relative to src/, or None for a folder of no room."""
    parts = rel_path.replace(os.sep, "/").split("/")
    if len(parts) < 2:
        return None
    top = parts[0]
    if top == "app":
        return "app"
    if "gui" in parts[1:-1]:
        return WINDOWS
    return ROOM_OF_FOLDER.get(top)


def resolve(src_dir, including_rel, target):
    """The included file relative to src/, or None when it lies outside src/."""
    for candidate in (target, os.path.join(os.path.dirname(including_rel), target)):
        norm = os.path.normpath(candidate)
        if not norm.startswith("..") and os.path.isfile(os.path.join(src_dir, norm)):
            return norm.replace(os.sep, "/")
    return None


def check(src_dir, out=sys.stdout):
    """Prints every upward include and every folder of no room; returns the exit code."""
    upward, unplaced = [], set()
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(root, name), src_dir).replace(os.sep, "/")
            room = room_of(rel)
            if room is None:
                unplaced.add(rel.split("/")[0] if "/" in rel else rel)
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = resolve(src_dir, rel, m.group(1))
                    if target is None:
                        continue
                    target_room = room_of(target)
                    if target_room is not None and RANK[target_room] > RANK[room]:
                        upward.append(f"src/{rel}:{number}: includes {target} (room {target_room}) "
                                      f"from room {room}")
    for line in upward:
        print(line, file=out)
    for folder in sorted(unplaced):
        print(f"src/{folder}: belongs to no room; add it to ROOMS in tools/check_layers.py "
              f"(see docs/architecture.md)", file=out)
    if unplaced:
        return 2
    return 1 if upward else 0


def main(argv):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    src_dir = argv[1] if len(argv) > 1 else default
    if not os.path.isdir(src_dir):
        print(f"{src_dir}: no such folder", file=sys.stderr)
        return 2
    code = check(os.path.normpath(src_dir))
    if code == 0:
        print("Layering: every include of src/ points down or sideways.")
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
