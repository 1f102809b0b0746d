#!/usr/bin/env python3
"""Measures the text inside a text box of a screenshot: where the box is,
the horizontal extent of its ink, and how many connected pieces the ink forms.

Usage: ink.py IMAGE NTH  (NTH: 0 for the first box from the top, -1 for the
last) prints "box_left box_right ink_left ink_right pieces".

Boxes are found down a column just inside the content column's left edge,
where only box frames and buttons are drawn, never text.
"""
import subprocess
import sys

PROBE_X = 41  # one pixel inside the 560-point column of a 640-wide window
# Ink: at least this share of the text colour's contrast with the fill, so
# texts of different colours are measured alike.
COVERAGE = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5


def load(path):
    ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    # P6 header: magic, width, height, maxval, each followed by whitespace.
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos : pos + 1].isspace():
            pos += 1
        start = pos
        while not ppm[pos : pos + 1].isspace():
            pos += 1
        fields.append(ppm[start:pos])
    pos += 1
    w, h = int(fields[1]), int(fields[2])
    data = ppm[pos:]
    return w, h, lambda x, y: tuple(data[(y * w + x) * 3 : (y * w + x) * 3 + 3])


def boxes(w, h, px):
    """The boxes down the probe column, top to bottom, as (top, bottom, fill):
    stretches that are not background and are filled, at their middle, like
    the first (the input box). Frames have an outline and rounded corners."""
    bg = px(5, 5)
    runs, y = [], 0
    while y < h:
        if px(PROBE_X, y) == bg:
            y += 1
            continue
        top = y
        while y < h and px(PROBE_X, y) != bg:
            y += 1
        runs.append((top, y, px(PROBE_X, (top + y) // 2)))
    fill = runs[0][2]
    return [r for r in runs if r[2] == fill and r[1] - r[0] > 10], bg


def main():
    w, h, px = load(sys.argv[1])
    found, bg = boxes(w, h, px)
    top, bottom, fill = found[int(sys.argv[2])]
    # The outline's outer edges: the first background pixels either side, on
    # a row below the rounded corners and above the text.
    row = top + 2
    left = PROBE_X
    while left > 0 and px(left - 1, row) != bg:
        left -= 1
    right = PROBE_X
    while right + 1 < w and px(right + 1, row) != bg:
        right += 1
    contrast = {}
    for y in range(top + 2, bottom - 2):  # inside the outline
        for x in range(left + 2, right - 1):
            contrast[(x, y)] = sum(abs(a - b) for a, b in zip(px(x, y), fill))
    strongest = max(contrast.values())
    ink = {p for p, c in contrast.items() if strongest > 30 and c > COVERAGE * strongest}
    if not ink:
        print(left, right, -1, -1, 0)
        return
    pieces, seen = 0, set()
    for start in ink:
        if start in seen:
            continue
        pieces += 1
        stack = [start]
        seen.add(start)
        while stack:
            x, y = stack.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    n = (x + dx, y + dy)
                    if n in ink and n not in seen:
                        seen.add(n)
                        stack.append(n)
    xs = [x for x, _ in ink]
    print(left, right, min(xs), max(xs), pieces)


main()
