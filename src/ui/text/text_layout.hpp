// Text layout for read-only display: paragraphs in bidirectional order, runs
// by face and script shaped with HarfBuzz, lines wrapped at a width without
// ever splitting a grapheme cluster. Pixel units, no drawing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "font_set.hpp"

namespace text {

struct Glyph {
  FaceId face;
  std::uint32_t id;       // glyph index in its face
  float x, y;             // pen position: x from the layout's left edge, y below the baseline
  std::uint32_t cluster;  // byte offset of the cluster it draws
};

// A user-perceived character (or a ligature of several) as placed on a line.
struct Cluster {
  std::uint32_t begin, end;  // bytes of the text
  float x, width;            // from the layout's left edge
};

struct Line {
  std::uint32_t glyph_begin, glyph_end;      // into Layout::glyphs, left to right
  std::uint32_t cluster_begin, cluster_end;  // into Layout::clusters, left to right
  std::uint32_t text_begin, text_end;        // the bytes the line shows, in logical order
  float x, width;                            // ink-free extent of the line's glyph advances
  bool rtl;                                  // its paragraph runs right to left
};

struct Layout {
  std::vector<Glyph> glyphs;
  std::vector<Cluster> clusters;
  std::vector<Line> lines;
  float size_px = 0;      // the toolkit's font size the layout was made for
  float em_px = 0;        // the em every face is drawn at
  float line_height = 0;  // line to line
  float baseline = 0;     // from a line's top
  float wrap_px = 0;
  float height() const { return line_height * static_cast<float>(lines.size()); }
};

// Lays `text` out in lines no wider than `wrap_px` (a single cluster wider
// than that gets a line of its own). Right-to-left paragraphs align to the
// right edge of `wrap_px`, the others to the left.
Layout layout_text(std::string_view text, FontSet& fonts, float size_px, float wrap_px);

}  // namespace text
