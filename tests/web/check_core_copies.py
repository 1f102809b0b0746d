#!/usr/bin/env python3
"""Fails when a page source holds a copy of one of the core's texts or limits:
the page must read them from the module or the generated core.json.

Usage: check_core_copies.py CORE.json SOURCE...
"""
import json
import re
import sys


def unescape(source: str) -> str:
    """A source as the browser reads its literals: \\uXXXX, \\xXX and HTML's
    numeric and named middle-dot references decoded."""
    source = re.sub(r"\\u\{([0-9a-fA-F]+)\}", lambda m: chr(int(m.group(1), 16)), source)
    source = re.sub(r"\\u([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), source)
    source = re.sub(r"\\x([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), source)
    source = re.sub(r"&#x([0-9a-fA-F]+);", lambda m: chr(int(m.group(1), 16)), source)
    source = re.sub(r"&#([0-9]+);", lambda m: chr(int(m.group(1))), source)
    return source.replace("&middot;", "\u00b7")


def texts_of(core: dict):
    """Every text of the core, and for a text with a "{}" the pieces around it."""
    for name, value in core.items():
        if not isinstance(value, str):
            continue
        for piece in dict.fromkeys(p.strip() for p in [value] + value.split("{}")):
            if len(piece) >= 6:
                yield name, piece


def numbers_of(core: dict):
    """The limits worth looking for as bare numbers: none of these has a reason
    to be written in the page's sources."""
    for name in ("maxInputChars", "kdfIterations", "keyLength", "maxNonceDraws"):
        yield name, core[name]


def main() -> int:
    core = json.load(open(sys.argv[1], encoding="utf-8"))
    found = []
    for path in sys.argv[2:]:
        source = unescape(open(path, encoding="utf-8").read())
        for name, text in texts_of(core):
            if text in source:
                found.append(f"{path}: {name} {text!r}")
        for name, number in numbers_of(core):
            for m in re.finditer(rf"(?<![\w.#-]){number}(?![\w.])", source):
                line = source.count("\n", 0, m.start()) + 1
                found.append(f"{path}:{line}: {name} {number}")
    for f in found:
        print(f)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
