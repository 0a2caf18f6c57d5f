#!/usr/bin/python3
"""Prints the text of an RTF file as unrtf reads it: its HTML output without tags,
entities decoded (unrtf's text mode leaves \\'xx undecoded under \\ansicpg1250)."""
import html
import re
import subprocess
import sys


def main():
    if len(sys.argv) != 2:
        print("usage: rtf_text.py FILE", file=sys.stderr)
        return 2
    run = subprocess.run(["unrtf", "--html", sys.argv[1]], capture_output=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr.decode("utf-8", "replace"))
        return 1
    page = run.stdout.decode("utf-8", "replace")
    body = re.search(r"<body[^>]*>(.*)</body>", page, re.S | re.I)
    page = body.group(1) if body else page
    page = re.sub(r"<br\s*/?>|</p>|<hr[^>]*>", "\n", page, flags=re.I)
    page = re.sub(r"<!--.*?-->", "", page, flags=re.S)
    page = re.sub(r"<[^>]+>", "", page)
    text = html.unescape(page)
    lines = [line.strip() for line in text.splitlines()]
    sys.stdout.write("\n".join(line for line in lines if line) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
