#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder it must not depend on.

platform <- spreadsheet <- frame <- billing <- documents, backup <- the main menu and app;
controls depends on Qt alone. The rooms the main menu opens never include the menu.
"""
import pathlib
import re
import sys

# What each folder may include, besides itself and the system's and Qt's headers.
ALLOWED = {
    "platform": set(),
    "spreadsheet": {"platform"},
    "controls": set(),
    "frame": {"platform", "spreadsheet", "controls"},
    "billing": {"platform", "spreadsheet", "controls", "frame"},
    "documents": {"platform", "spreadsheet", "controls", "frame", "billing"},
    "backup": {"platform", "spreadsheet", "controls", "frame"},
    "resources": set(),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def main(root: pathlib.Path) -> int:
    faults = []
    for folder, allowed in ALLOWED.items():
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".cpp", ".h") or not source.is_file():
                continue
            for number, line in enumerate(source.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) != folder and match.group(1) not in allowed:
                    faults.append(f"{source.relative_to(root)}:{number}: {line.strip()}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
