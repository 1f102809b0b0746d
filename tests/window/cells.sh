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
