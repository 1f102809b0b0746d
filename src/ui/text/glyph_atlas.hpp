// Glyphs rasterised with FreeType into one RGBA image of their own: coverage
// as white with alpha (tinted when drawn), colour emoji as they are. Bounded:
// the image grows from 512 to 2048 pixels square; when even that is full it
// is cleared and refilled with what the current text needs.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "font_set.hpp"

namespace text {

struct AtlasGlyph {
  float x0, y0, x1, y1;  // pixels, relative to the pen on the baseline (y down)
  float u0, v0, u1, v1;  // texture coordinates
  bool color;            // drawn untinted
  bool empty;            // nothing to draw (a space)
};

class GlyphAtlas {
 public:
  static constexpr int START_SIDE = 512;
  static constexpr int MAX_SIDE = 2048;

  // Rasterises on first use; nullptr when the atlas is full (call clear()
  // and lay the current text's glyphs out again).
  const AtlasGlyph* get(const FontSet& fonts, FaceId face, std::uint32_t glyph, float em_px);
  void clear();

  int side() const { return side_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }  // RGBA, row by row
  // Bumped on every change of the pixels, so an uploader knows when to upload.
  std::uint64_t generation() const { return generation_; }
  std::size_t glyph_count() const { return glyphs_.size(); }

 private:
  struct Bitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;  // from the pen to the top-left pixel, y up
    std::vector<std::uint8_t> rgba;
    bool color = false;
  };
  bool rasterise(const FontSet& fonts, FaceId face, std::uint32_t glyph, float em_px,
                 Bitmap& out) const;
  bool place(int w, int h, int& x, int& y);
  void grow();

  std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
  std::vector<std::uint8_t> pixels_;
  int side_ = 0;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace text
