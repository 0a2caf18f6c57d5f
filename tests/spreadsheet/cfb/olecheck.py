#!/usr/bin/python3
"""Independent view of compound files for the compound-file tests, through
python3-olefile.

  olecheck.py dump FILE      one line per entry: path, kind, size, CRC-32 of the bytes
  olecheck.py expected JSON  the entries a corpus JSON's "ole" section lists: path, kind, size

Paths join storage names with "/"; control characters are written \\xNN, as
xlsdump prints them. Lines are sorted.
"""
import gzip
import json
import sys

import zlib

import olefile


def printable(name):
    return "".join("\\x%02x" % ord(c) if ord(c) < 0x20 or ord(c) == 0x7F else c for c in name)




def dump(path):
    ole = olefile.OleFileIO(path)
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(printable(p) for p in entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append("%s\tstorage" % name)
        else:
            data = ole.openstream(entry).read()
            lines.append("%s\tstream\t%d\t%08x" % (name, len(data), zlib.crc32(data)))
    return lines


def expected(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        ole = json.load(f)["ole"]
    lines = []
    for e in ole["entries"]:
        name = "/".join(printable(p) for p in e["name"].split("/"))
        if e["type"] == "storage":
            lines.append("%s\tstorage" % name)
        else:
            lines.append("%s\tstream\t%d" % (name, e["size"]))
    return lines


if __name__ == "__main__":
    mode, target = sys.argv[1], sys.argv[2]
    for line in sorted(dump(target) if mode == "dump" else expected(target)):
        print(line)
