// The shaped path of the output box: one cached layout (the output changes
// only when a run ends), its glyphs resolved in the atlas, drawn as textured
// quads in one draw command.
#include "shaped_text.hpp"

#include <fribidi.h>
#include <hb.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fonts.hpp"
#include "glyph_atlas.hpp"
#include "text_layout.hpp"

namespace ui {
namespace {

struct Shaped {
  TextureService* textures = nullptr;
  FontFinder* finder = nullptr;
  std::unique_ptr<text::FontSet> fonts;
  text::GlyphAtlas atlas;
  ImTextureID texture = nullptr;
  std::uint64_t uploaded = UINT64_MAX;

  // The one layout kept: the output box shows one text.
  std::string text;
  float size = 0, wrap = 0;
  bool have_layout = false;
  text::Layout layout;
  std::vector<const text::AtlasGlyph*> quads;  // per glyph; null where nothing is drawn
  int layouts = 0;

  std::string pending;  // a new text that gets its layout in a later frame
  ShapedFrame frame;

  // needs_shaping's last answer, so a text is classified once.
  std::string classified;
  bool classified_as = false;
};

Shaped& shaped() {
  static Shaped s;
  return s;
}

text::FontSet& fonts() {
  Shaped& s = shaped();
  if (!s.fonts) {
    const std::span<const unsigned char> hack = main_font_data();
    text::FaceFinder find;
    if (s.finder)
      // The finder picks the colour face for pictographs by itself.
      find = [finder = s.finder](char32_t c, bool) -> std::optional<text::FaceFile> {
        const std::optional<FallbackFace> f = finder->face_for(c);
        if (!f) return std::nullopt;
        return text::FaceFile{
            f->path,
            static_cast<unsigned>(f->index),
            {reinterpret_cast<const std::uint8_t*>(f->data.data()), f->data.size()}};
      };
    s.fonts = std::make_unique<text::FontSet>(hack, std::move(find));
  }
  return *s.fonts;
}

bool primary_covers(char32_t c) {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(fonts().face(0).hb, c, &g) && g != 0;
}

// A character the toolkit would draw wrongly: right to left, a bidi
// control, a mark or format character that must combine, or one that the
// program's font (as baked for the toolkit) lacks.
bool needs_shaper(char32_t c, const ImFont& font) {
  if (c < 0x80) return false;
  const FriBidiCharType t = fribidi_get_bidi_type(c);
  if (FRIBIDI_IS_RTL(t) || t == FRIBIDI_TYPE_AN || FRIBIDI_IS_EXPLICIT(t) || FRIBIDI_IS_ISOLATE(t))
    return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
      return true;
    default:
      break;
  }
  return c > IM_UNICODE_CODEPOINT_MAX || !font.FindGlyphNoFallback(static_cast<ImWchar>(c)) ||
         !primary_covers(c);
}

void resolve_glyphs(Shaped& s) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    s.quads.clear();
    bool full = false;
    for (const text::Glyph& g : s.layout.glyphs) {
      const text::AtlasGlyph* q = s.atlas.get(*s.fonts, g.face, g.id, s.layout.em_px);
      if (!q) {
        full = true;
        break;
      }
      s.quads.push_back(q->empty ? nullptr : q);
    }
    if (!full) return;
    s.atlas.clear();  // full of earlier texts' glyphs: start again with this one's
  }
  s.quads.resize(s.layout.glyphs.size(), nullptr);
}

}  // namespace

void set_shaped_text_services(TextureService* textures, FontFinder* finder) {
  reset_shaped_text();
  shaped().textures = textures;
  shaped().finder = finder;
  // The program's own face now, at start-up, rather than in the frame that
  // first meets a text to classify.
  if (textures) fonts();
}

void reset_shaped_text() {
  Shaped& s = shaped();
  if (s.texture && s.textures) s.textures->destroy(s.texture);
  s.texture = nullptr;
  s.text.clear();
  s.have_layout = false;
  s.pending.clear();
  s.frame = {};
  s.quads.clear();
  s.atlas = text::GlyphAtlas();
  s.uploaded = UINT64_MAX;
  s.classified.clear();
  s.fonts.reset();
  s.layouts = 0;
}

bool needs_shaping(std::string_view str, const ImFont& font) {
  Shaped& s = shaped();
  if (!s.textures) return false;
  if (str == s.classified) return s.classified_as;
  bool result = false;
  for (const text::CodePoint& cp : text::decode_utf8(str))
    if (needs_shaper(cp.value, font)) {
      result = true;
      break;
    }
  s.classified.assign(str);
  s.classified_as = result;
  return result;
}

std::optional<float> shaped_text_height(std::string_view str, float wrap) {
  Shaped& s = shaped();
  const float size = ImGui::GetFontSize();
  s.frame.drew_output = true;
  if (s.have_layout && s.text == str && s.size == size && s.wrap == wrap) return s.layout.height();
  if (s.text != str && s.pending != str) {
    s.pending.assign(str);
    s.frame.layout_owed = true;
    return std::nullopt;
  }
  s.pending.clear();
  s.text.assign(str);
  s.size = size;
  s.wrap = wrap;
  s.layout = text::layout_text(str, fonts(), size, wrap);
  ++s.layouts;
  s.have_layout = true;
  resolve_glyphs(s);
  if (s.atlas.generation() != s.uploaded && s.atlas.side() > 0) {
    const ImTextureID fresh = s.textures->create(PixelFormat::Rgba32, s.atlas.side(),
                                                 s.atlas.side(), s.atlas.pixels().data());
    if (s.texture) s.textures->destroy(s.texture);
    s.texture = fresh;
    s.uploaded = s.atlas.generation();
  }
  return s.layout.height();
}

void draw_shaped_text(ImDrawList* dl, ImVec2 origin, ImU32 color) {
  Shaped& s = shaped();
  if (!s.have_layout || !s.texture) return;
  const text::Layout& l = s.layout;
  // White keeps a colour glyph's own colours; the text's alpha still applies.
  const ImU32 untinted = (color & IM_COL32_A_MASK) | IM_COL32(255, 255, 255, 0);
  dl->PushTextureID(s.texture);
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const text::Line& line = l.lines[i];
    const float baseline = origin.y + l.line_height * static_cast<float>(i) + l.baseline;
    for (auto g = line.glyph_begin; g < line.glyph_end; ++g) {
      const text::AtlasGlyph* q = s.quads[g];
      if (!q) continue;
      // Whole pixels, as the glyphs were rasterised at a whole-pixel origin.
      const float x = std::round(origin.x + l.glyphs[g].x) + q->x0;
      const float y = std::round(baseline + l.glyphs[g].y) + q->y0;
      dl->PrimReserve(6, 4);
      dl->PrimRectUV(ImVec2(x, y), ImVec2(x + q->x1 - q->x0, y + q->y1 - q->y0),
                     ImVec2(q->u0, q->v0), ImVec2(q->u1, q->v1), q->color ? untinted : color);
    }
  }
  dl->PopTextureID();
}

ShapedFrame take_shaped_frame() {
  return std::exchange(shaped().frame, ShapedFrame{});
}

ShapedStats shaped_text_stats() {
  const Shaped& s = shaped();
  return {s.texture, s.atlas.side(), s.atlas.glyph_count(), s.layouts};
}

}  // namespace ui
