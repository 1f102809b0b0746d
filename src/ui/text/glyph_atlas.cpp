// Rasterising with FreeType (outlines unhinted, like the toolkit's own
// rasteriser; colour bitmaps scaled down from their one strike) and packing
// into shelves.
#include "glyph_atlas.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace text {
namespace {

// Each glyph's slot is its bitmap plus PAD on every side. get() writes the bitmap inside that
// border and leaves the border zero, so a sample at a quad's edge reads transparent pixels and not
// a neighbouring glyph.
constexpr int PAD = 1;  // empty pixels around each glyph, so filtering never bleeds

// Packs the face into the top 16 bits, the size in quarter pixels into the next 16 and the glyph
// index into the low 32, giving one entry per face, glyph and size. Sizes are rounded to quarter
// pixels: em_px 13.0 gives 52, and 13.1 also gives 52, so the two share one bitmap.
std::uint64_t key_of(FaceId face, std::uint32_t glyph, float em_px) {
  const auto quarter_px = static_cast<std::uint64_t>(std::lround(em_px * 4)) & 0xFFFF;
  return (static_cast<std::uint64_t>(face) << 48) | (quarter_px << 32) | glyph;
}

// One input sample that feeds an output sample, and its share of that output.
struct Tap {
  int index;
  float weight;
};

// Box filter: each output sample averages the input samples it covers,
// weighted by the overlap, `1 / scale` input samples per output sample.
std::vector<std::vector<Tap>> box_taps(int in_len, int out_len, float scale) {
  // Example: scale 0.5 gives step 2, so output 0 covers inputs [0, 2) with weights 0.5 and 0.5.
  // Overlaps are divided by step, so the weights of a fully covered output sum to one. A last
  // output that runs past in_len is cut at in_len, and its weights sum to less.
  const float step = 1.0f / scale;
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(out_len));
  for (int o = 0; o < out_len; ++o) {
    const float a = static_cast<float>(o) * step;
    const float b = std::min(a + step, static_cast<float>(in_len));
    for (int i = static_cast<int>(a); i < in_len && static_cast<float>(i) < b; ++i) {
      const float w = std::min(b, static_cast<float>(i + 1)) - std::max(a, static_cast<float>(i));
      taps[static_cast<std::size_t>(o)].push_back({i, w / step});
    }
  }
  return taps;
}

// Scales premultiplied RGBA (w × h, row-major) to ow × oh.
std::vector<float> downscale(const std::vector<float>& src, int w, int h, int ow, int oh,
                             float scale) {
  // Separable: a horizontal pass writes rows (ow × h), then a vertical pass over those rows writes
  // out (ow × oh). Each output index applies its own list of taps.
  const auto across = box_taps(w, ow, scale);
  const auto down = box_taps(h, oh, scale);
  std::vector<float> rows(static_cast<std::size_t>(ow) * h * 4, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < ow; ++x)
      for (const Tap& t : across[static_cast<std::size_t>(x)])
        for (int c = 0; c < 4; ++c)
          rows[(static_cast<std::size_t>(y) * ow + x) * 4 + c] +=
              src[(static_cast<std::size_t>(y) * w + t.index) * 4 + c] * t.weight;
  std::vector<float> out(static_cast<std::size_t>(ow) * oh * 4, 0.0f);
  for (int y = 0; y < oh; ++y)
    for (const Tap& t : down[static_cast<std::size_t>(y)])
      for (int x = 0; x < ow; ++x)
        for (int c = 0; c < 4; ++c)
          out[(static_cast<std::size_t>(y) * ow + x) * 4 + c] +=
              rows[(static_cast<std::size_t>(t.index) * ow + x) * 4 + c] * t.weight;
  return out;
}

}  // namespace

bool GlyphAtlas::rasterise(const FontSet& fonts, FaceId face_id, std::uint32_t glyph, float em_px,
                           Bitmap& out) const {
  FT_Face ft = fonts.rasteriser(face_id);
  if (!ft) return false;
  const Face& face = fonts.face(face_id);
  if (!face.color) {
    // The size is given in 26.6 fixed point at 72 dpi, so points equal pixels and em_px is the em
    // in pixels. A width of 0 means the same as the height. Example: em_px 13.5 becomes 864.
    FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(em_px * 64)), 72, 72);
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return false;
    const FT_Bitmap& bm = ft->glyph->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = ft->glyph->bitmap_left;
    out.top = ft->glyph->bitmap_top;
    // All colour channels are 255 and the coverage goes to alpha, so the tint applied when drawing
    // gives the glyph its colour.
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + 3] =
            bm.buffer[y * bm.pitch + x];
    return true;
  }
  // No bitmap for a colour face without a chosen strike (strike_ppem stays 0 in
  // FontSet::rasteriser) or for a glyph that fails to load.
  if (face.strike_ppem <= 0 || FT_Load_Glyph(ft, glyph, FT_LOAD_COLOR) != 0) return false;
  const FT_Bitmap& bm = ft->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA) return false;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  // The strike is only ever scaled down. Example: a 136 ppem strike drawn at em_px 17 gives scale
  // 0.125, so a 136 × 128 bitmap becomes 17 × 16, and its bearings shrink by the same factor.
  const float scale = std::min(1.0f, em_px / face.strike_ppem);
  // FreeType hands colour bitmaps over premultiplied, which is what an
  // average must work on; BGRA becomes RGBA here.
  std::vector<float> src(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = bm.buffer + y * bm.pitch + x * 4;
      float* d = &src[(static_cast<std::size_t>(y) * w + x) * 4];
      d[0] = p[2], d[1] = p[1], d[2] = p[0], d[3] = p[3];
    }
  // Rounded up so that partly covered output pixels are kept, and at least 1 so that a tiny scale
  // still yields a pixel.
  const int ow = std::max(1, static_cast<int>(std::ceil(static_cast<float>(w) * scale)));
  const int oh = std::max(1, static_cast<int>(std::ceil(static_cast<float>(h) * scale)));
  const std::vector<float> both = downscale(src, w, h, ow, oh, scale);
  out.width = ow;
  out.height = oh;
  out.left = static_cast<int>(std::lround(static_cast<float>(ft->glyph->bitmap_left) * scale));
  out.top = static_cast<int>(std::lround(static_cast<float>(ft->glyph->bitmap_top) * scale));
  out.color = true;
  out.rgba.resize(static_cast<std::size_t>(ow) * oh * 4);
  // The averaged values are premultiplied. Dividing colour by alpha turns them back into straight
  // colour, and fully transparent pixels come out black. Clamping keeps rounding within 0 to 255.
  for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
    const float a = both[i + 3];
    for (int c = 0; c < 3; ++c) {
      const float straight = a > 0 ? both[i + c] * 255.0f / a : 0.0f;
      out.rgba[i + c] = static_cast<std::uint8_t>(std::clamp(std::lround(straight), 0L, 255L));
    }
    out.rgba[i + 3] = static_cast<std::uint8_t>(std::clamp(std::lround(a), 0L, 255L));
  }
  return true;
}

void GlyphAtlas::grow() {
  const int old = side_;
  // Starts at START_SIDE and doubles each time: 512, 1024, 2048. place() stops growing at
  // MAX_SIDE.
  side_ = old == 0 ? START_SIDE : old * 2;
  std::vector<std::uint8_t> bigger(static_cast<std::size_t>(side_) * side_ * 4, 0);
  // Old rows go to the top-left corner of the bigger image, so placed pixels and shelf positions
  // keep their pixel coordinates.
  for (int y = 0; y < old; ++y)
    std::memcpy(&bigger[static_cast<std::size_t>(y) * side_ * 4],
                &pixels_[static_cast<std::size_t>(y) * old * 4], static_cast<std::size_t>(old) * 4);
  pixels_ = std::move(bigger);
  if (old > 0) {
    // Only the texture coordinates depend on the side: growing from 512 to 1024 halves every u and
    // v.
    const float k = static_cast<float>(old) / static_cast<float>(side_);
    for (auto& [key, g] : glyphs_) g.u0 *= k, g.u1 *= k, g.v0 *= k, g.v1 *= k;
  }
  ++generation_;
}

// Shelf packing: slots go left to right along the current shelf, whose height is the tallest slot
// on it. When the shelf runs out of room below, the image grows and the same slot is tried again;
// returns false once the side is MAX_SIDE.
bool GlyphAtlas::place(int w, int h, int& x, int& y) {
  if (side_ == 0) grow();
  while (true) {
    // Example: with side 512, shelf_x_ 500 and w 20, this shelf ends and the next one starts at
    // shelf_y_ + shelf_h_.
    if (shelf_x_ + w > side_) {  // next shelf
      shelf_y_ += shelf_h_;
      shelf_x_ = 0;
      shelf_h_ = 0;
    }
    if (shelf_y_ + h <= side_ && w <= side_) {
      x = shelf_x_;
      y = shelf_y_;
      shelf_x_ += w;
      shelf_h_ = std::max(shelf_h_, h);
      return true;
    }
    if (side_ >= MAX_SIDE) return false;
    grow();
  }
}

const AtlasGlyph* GlyphAtlas::get(const FontSet& fonts, FaceId face, std::uint32_t glyph,
                                  float em_px) {
  // Returned pointers stay valid as entries are added, since unordered_map keeps its elements in
  // place when it rehashes; clear() ends them.
  const std::uint64_t key = key_of(face, glyph, em_px);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  Bitmap bm;
  AtlasGlyph g{};
  // Glyphs that fail to rasterise or have no pixels are cached as empty, so they are not
  // rasterised again every frame.
  if (!rasterise(fonts, face, glyph, em_px, bm) || bm.width == 0 || bm.height == 0) {
    g.empty = true;
    return &glyphs_.emplace(key, g).first->second;
  }
  int x = 0, y = 0;
  // On nullptr nothing is cached, so after clear() the same glyph is rasterised afresh.
  if (!place(bm.width + 2 * PAD, bm.height + 2 * PAD, x, y)) return nullptr;
  x += PAD;
  y += PAD;
  for (int row = 0; row < bm.height; ++row)
    std::memcpy(&pixels_[(static_cast<std::size_t>(y + row) * side_ + x) * 4],
                &bm.rgba[static_cast<std::size_t>(row) * bm.width * 4],
                static_cast<std::size_t>(bm.width) * 4);
  const auto s = static_cast<float>(side_);
  g.x0 = static_cast<float>(bm.left);
  // FreeType measures top upward from the baseline; here y grows down, so the quad's top edge is
  // at -top.
  g.y0 = static_cast<float>(-bm.top);
  g.x1 = g.x0 + static_cast<float>(bm.width);
  g.y1 = g.y0 + static_cast<float>(bm.height);
  g.u0 = static_cast<float>(x) / s;
  g.v0 = static_cast<float>(y) / s;
  g.u1 = static_cast<float>(x + bm.width) / s;
  g.v1 = static_cast<float>(y + bm.height) / s;
  g.color = bm.color;
  ++generation_;
  return &glyphs_.emplace(key, g).first->second;
}

// Keeps the current side and its memory. Empty glyphs are dropped too, and packing starts again
// from the top-left corner.
void GlyphAtlas::clear() {
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  shelf_x_ = shelf_y_ = shelf_h_ = 0;
  ++generation_;
}

}  // namespace text
