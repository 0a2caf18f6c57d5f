#!/usr/bin/python3
"""Forges the golden .ixo archives with Python's own zlib, the independent side
of the archive tests. Run from this folder; the tests rebuild the member bytes
with the same pattern (see archive_fixture.cpp)."""
import struct
import zlib

ALPHABET = b"ABCDEFGHIJ abcdefghij 0123456789;.\r\n"


def pattern(n, seed):
    out = bytearray(n)
    x = seed
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = ALPHABET[(x >> 16) % len(ALPHABET)]
    return bytes(out)


def member(name, data, level=9, wbits=15):
    raw = name.encode("cp1250")
    c = zlib.compressobj(level, zlib.DEFLATED, wbits)
    stream = c.compress(data) + c.flush()
    return struct.pack("<i", len(raw)) + raw + struct.pack("<i", len(data)) + stream


def archive(members):
    return struct.pack("<i", len(members)) + b"".join(members)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


write("sample.ixo", bytes.fromhex("01000000 05000000 412E646266 03000000 78DA4B4C4A0600024D0127".replace(" ", "")))
for level in (1, 6, 9):
    write("level%d.ixo" % level, archive([member("Oameni.dbf", pattern(20000, 1), level)]))
write("one-byte.ixo", archive([member("X.dbf", b"Z")]))
write("large.ixo", archive([member("Facturi.dbf", pattern(200 * 1024, 2))]))
two = archive([member("A.dbf", pattern(5000, 3)), member("B.dbf", pattern(7000, 4))])
write("two.ixo", two)
write("trailing.ixo", two + b"JUNK\x00\x01")
write("small-window.ixo", archive([member("Plati.dbf", pattern(9000, 5), 9, 9)]))
write("cp1250-name.ixo", archive([member("\u015ecoal\u0103.dbf", pattern(300, 6))]))
