// A laid-out text painted by PangoCairo into an image the box uploads as one
// texture: colour glyphs keep their colours, everything else takes the
// text's. Ink outside the image is cut off, so no text draws outside its box.
#pragma once

#include <cstdint>
#include <vector>

#include "text_layout.hpp"

namespace text {

struct Picture {
  int width = 0, height = 0;       // pixels
  std::vector<std::uint8_t> rgba;  // straight (not premultiplied) RGBA, rows top down
};

struct Rgba {
  std::uint8_t r, g, b, a;
};

// The layout's top left at (dx, dy) in a width × height image; an empty
// picture when either side is 0.
Picture paint(const TextLayout& layout, int width, int height, float dx, float dy, Rgba color);

}  // namespace text
