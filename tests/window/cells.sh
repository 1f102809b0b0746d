# Character cells read from a screenshot of one line of text: the runs of
# columns that hold ink, split where at least CELL_GAP columns are empty.
# Sourced by the window tests.

CELL_GAP=${CELL_GAP:-5}

# cells IMAGE X Y W H: one line per cell, left to right:
#   x0 width colourful mask
# where colourful counts pixels whose channels spread by more than 80 (grey
# and the palette's text colours stay below that), and mask is the cell's ink
# as 0s and 1s, row by row, which tells glyphs apart.
cells() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 txt:- | awk -F'[,:() ]+' -v gap="$CELL_GAP" '
    /^#/ { next }
    {
      x = $1; y = $2; r = $3; g = $4; b = $5
      hi = r; if (g > hi) hi = g; if (b > hi) hi = b
      lo = r; if (g < lo) lo = g; if (b < lo) lo = b
      if (x > w) w = x
      if (y > h) h = y
      if (hi > 70) { ink[x, y] = 1; used[x] = 1 }
      if (hi - lo > 80) spread[x]++
    }
    function emit(a, z,   x, y, m, c) {
      m = ""; c = 0
      for (x = a; x <= z; x++) c += spread[x]
      for (y = 0; y <= h; y++) for (x = a; x <= z; x++) m = m ((x, y) in ink ? 1 : 0)
      print a, z - a + 1, c, m
    }
    END {
      start = -1; empty = 0
      for (x = 0; x <= w + gap; x++) {
        if (x in used) {
          if (start < 0) start = x
          last = x; empty = 0
        } else if (start >= 0 && ++empty >= gap) {
          emit(start, last); start = -1
        }
      }
    }'
}

# same_glyph "CELL" "CELL": whether two cells (lines printed by `cells`) show
# the same glyph. The same glyph drawn at another subpixel position differs in
# a few edge pixels, so: widths within one pixel, and at the best of three
# horizontal alignments at most a fifth of the ink pixels disagree.
same_glyph() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    split(a, A, " "); split(b, B, " ")
    wa = A[2]; wb = B[2]; ma = A[4]; mb = B[4]
    if (wa - wb > 1 || wb - wa > 1) exit 1
    ha = length(ma) / wa; hb = length(mb) / wb
    if (ha != hb) exit 1
    best = -1
    for (s = -1; s <= 1; s++) {
      bad = 0; ink = 0
      for (y = 0; y < ha; y++)
        for (x = -1; x <= (wa > wb ? wa : wb); x++) {
          pa = (x >= 0 && x < wa) ? substr(ma, y * wa + x + 1, 1) : 0
          xb = x + s
          pb = (xb >= 0 && xb < wb) ? substr(mb, y * wb + xb + 1, 1) : 0
          if (pa == 1 || pb == 1) ink++
          if (pa != pb) bad++
        }
      if (best < 0 || bad < best) { best = bad; bestink = ink }
    }
    exit !(best * 5 <= bestink)
  }'
}
