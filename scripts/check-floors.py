#!/usr/bin/env python3
"""Lists every include by which a room reaches a room on a higher floor, and fails if there is one.

A room stands on the rooms below it and never includes one above it. Tests, benchmarks and fuzz
targets may include anything. Floors, lowest first:
  platform/win16 itself (types, handles, fault points, the layer): below and beside its rooms
  platform/win16: kernel < fonts < gdi < user < printer
  platform/runtime < platform/testkit, above all of platform/win16
  richtext: store < engine < print < files < control; systypes above richtext
  richtext/print: pictures < printer < pages < preview
  richtext/files: native < rtf < the file commands in files itself
  richtext/control: tools < dialogs (the editor dialogs) < iconbar (the icon bar and its font boxes, which open the
    colour dialog and share the font dialog's enumeration) < the frame, record, window procedure, messages and events
    in control itself < sheets (the property sheets and their pages) < script (the script and attribute functions)
A file belongs to the room of the longest path that holds it.
Runs from anywhere; checks the tree it lives in."""
import pathlib
import re
import sys

ROOMS = [
    "platform/win16/kernel", "platform/win16/fonts", "platform/win16/gdi", "platform/win16/user",
    "platform/win16/printer", "platform/runtime", "platform/testkit",
    "richtext/store", "richtext/engine",
    "richtext/print/pictures", "richtext/print/printer", "richtext/print/pages", "richtext/print/preview",
    "richtext/print",
    "richtext/files/native", "richtext/files/rtf", "richtext/files", "richtext/control/tools",
    "richtext/control/dialogs", "richtext/control/iconbar", "richtext/control", "richtext/control/sheets",
    "richtext/control/script", "systypes",
]
BASE = "platform/win16"  # the layer's own files: floor 0, free to use its rooms
SKIPPED = {"tests", "test"}
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def room_of(path):
    """The room a project path belongs to and its floor (BASE is 0), or (None, None)."""
    found = (None, None)
    for floor, room in enumerate(ROOMS, start=1):
        if (path == room or path.startswith(room + "/")) and (found[0] is None or len(room) > len(found[0])):
            found = (room, floor)
    if found[0]:
        return found
    if path == BASE or path.startswith(BASE + "/"):
        return BASE, 0
    return None, None


def included_room(target):
    # Code writes includes from the project root or from platform/ ("win16/...").
    for candidate in (target, "platform/" + target):
        room, floor = room_of(candidate)
        if room:
            return room, floor
    return None, None


def upward_includes(root):
    found = []
    for top in ("platform", "richtext", "systypes"):
        for src in sorted((root / top).rglob("*")):
            rel = src.relative_to(root)
            if src.suffix not in SOURCES or not src.is_file() or SKIPPED & set(rel.parts):
                continue
            room, floor = room_of(rel.as_posix())
            if room is None:
                continue
            for number, line in enumerate(src.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target_room, target_floor = included_room(match.group(1))
                if target_room is None or target_room == room:
                    continue
                if room == BASE and target_room.startswith(BASE + "/"):
                    continue
                if target_floor > floor:
                    found.append(f"{rel}:{number}: {room} includes {match.group(1)} ({target_room} is above it)")
    return found


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    found = upward_includes(root)
    for line in found:
        print(line)
    print(f"{len(found)} upward includes" if found else "floors: every room includes only rooms below it")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
