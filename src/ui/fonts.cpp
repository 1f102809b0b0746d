// The monospace family: one TrueType font compiled into the program, baked at
// every size the screens use, and at the boxes' size joined by glyphs from the
// system's fonts for whatever characters the boxes show and it lacks.
#include "fonts.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "theme.hpp"

extern "C" const unsigned char brindova_font_ttf[];
extern "C" const unsigned char brindova_font_ttf_end[];

namespace ui {
namespace {

// The boxes' size: Latin with its supplements, Greek, Cyrillic, general
// punctuation (dashes, middle dot, bullet), arrows and geometric shapes.
// Anything no font has shows as "?" (Hack has no U+FFFD).
constexpr ImWchar BOX_RANGES[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F,
    0x20A0, 0x20CF, 0x2190, 0x21FF, 0x2500, 0x25FF, 0,
};
// Every other size shows only the program's own texts: Latin-1 is all they use.
constexpr ImWchar LABEL_RANGES[] = {0x0020, 0x00FF, 0};

// Zero-width space, non-joiner and joiner; word joiner; variation selectors
// (VS15 text, VS16 emoji presentation); byte order mark.
constexpr std::array<std::pair<char32_t, char32_t>, 4> ZERO_WIDTH = {
    {{0x200B, 0x200D}, {0x2060, 0x2060}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}}};

struct Fonts {
  float scale = 1;
  TextureService* textures = nullptr;
  FontFinder* finder = nullptr;
  std::array<ImFont*, std::size(FONT_SIZES)> labels{};
  ImFontAtlas box;
  ImFont* box_font = nullptr;
  ImTextureID label_texture = nullptr, box_texture = nullptr;
  bool box_colored = false;
  int label_w = 0, label_h = 0, box_w = 0, box_h = 0;
  int rebuilds = 0;

  std::vector<char32_t> loaded;  // fallback characters in the boxes' atlas
  std::unordered_set<char32_t> loaded_set;
  std::unordered_set<char32_t> uncoverable;    // no installed font has them
  std::vector<char32_t> needed;                // collected after the last frame
  std::vector<char32_t> shown;                 // fallback characters the texts show
  std::vector<std::string> last_texts;         // what `needed` and `shown` were taken from
  std::vector<std::vector<ImWchar>> ranges;    // the merged faces' ranges, alive until rebuilt
  std::map<char32_t, ColorGlyph> color_cache;  // at the current scale: drawn once, not per rebuild
};

Fonts& fonts() {
  static Fonts f;
  return f;
}

ImFontConfig main_config() {
  ImFontConfig cfg;
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  return cfg;
}

// Dear ImGui 1.86 copies a font's bytes into the atlas unless told the atlas
// owns them: a 19.5 MB CJK collection per rebuild, Hack once per size. It is
// told so for the call, and then that it does not, so it neither copies nor
// frees bytes that live in the program image or in a mapped file.
ImFont* add_font(ImFontAtlas& atlas, std::span<const unsigned char> data, float pixels,
                 ImFontConfig cfg, const ImWchar* ranges) {
  cfg.FontDataOwnedByAtlas = true;
  ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()),
                                         static_cast<int>(data.size()), pixels, &cfg, ranges);
  atlas.ConfigData.back().FontDataOwnedByAtlas = false;
  return f;
}

int main_font_size() {
  return static_cast<int>(brindova_font_ttf_end - brindova_font_ttf);
}

// Hands the atlas's pixels to the texture service and frees the CPU copy.
// The atlas's pixels are ready (RGBA when `rgba`).
void upload(ImFontAtlas& atlas, ImTextureID& texture, bool rgba, int& w, int& h) {
  Fonts& f = fonts();
  unsigned char* px = nullptr;
  PixelFormat format = PixelFormat::Rgba32;
  if (!rgba && f.textures->has_alpha8()) {
    atlas.GetTexDataAsAlpha8(&px, &w, &h);
    format = PixelFormat::Alpha8;
  } else {
    atlas.GetTexDataAsRGBA32(&px, &w, &h);
  }
  const ImTextureID fresh = f.textures->create(format, w, h, px);
  if (texture) f.textures->destroy(texture);
  texture = fresh;
  atlas.SetTexID(fresh);
  atlas.ClearTexData();
}

void build_labels() {
  Fonts& f = fonts();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  for (std::size_t i = 0; i < std::size(FONT_SIZES); ++i) {
    if (FONT_SIZES[i] == BOX_SIZE) continue;
    f.labels[i] = add_font(atlas, main_font_data(), static_cast<float>(FONT_SIZES[i]) * f.scale,
                           main_config(), LABEL_RANGES);
  }
  atlas.Build();
  upload(atlas, f.label_texture, false, f.label_w, f.label_h);
}

// One merged face and the characters taken from it.
struct FaceGroup {
  FallbackFace face;
  std::vector<char32_t> chars;
};

// Ranges of single characters, sorted and joined where they touch, zero-ended.
std::vector<ImWchar> ranges_of(std::vector<char32_t> chars) {
  std::sort(chars.begin(), chars.end());
  std::vector<ImWchar> r;
  for (char32_t c : chars) {
    if (!r.empty() && r.back() + 1 == static_cast<ImWchar>(c)) {
      r.back() = static_cast<ImWchar>(c);
    } else {
      r.push_back(static_cast<ImWchar>(c));
      r.push_back(static_cast<ImWchar>(c));
    }
  }
  r.push_back(0);
  return r;
}

// Only those the texts have used: one at U+FEFF would stretch the font's
// lookup tables from 10 to 65 thousand entries.
void add_zero_width_glyphs(ImFont* font, const std::vector<char32_t>& chars) {
  const ImVec2 uv = font->ContainerAtlas->TexUvWhitePixel;
  bool added = false;
  for (char32_t c : chars) {
    if (is_zero_width(c) && !font->FindGlyphNoFallback(static_cast<ImWchar>(c))) {
      font->AddGlyph(nullptr, static_cast<ImWchar>(c), 0, 0, 0, 0, uv.x, uv.y, uv.x, uv.y, 0);
      added = true;
    }
  }
  if (added) font->BuildLookupTable();
}

// The loaded characters by the face that draws them.
std::vector<FaceGroup> group_by_face(const std::vector<char32_t>& chars, FontFinder* finder) {
  std::vector<FaceGroup> groups;
  for (char32_t c : chars) {
    if (is_zero_width(c)) continue;
    auto face = finder ? finder->face_for(c) : std::nullopt;
    if (!face) continue;
    auto g = std::find_if(groups.begin(), groups.end(), [&](auto& x) { return x.face == *face; });
    if (g == groups.end()) g = groups.insert(groups.end(), {*face, {}});
    g->chars.push_back(c);
  }
  return groups;
}

// A colour glyph waiting for its pixels: they go in after the atlas is built.
struct Colored {
  char32_t cp;
  int rect;
  const ColorGlyph* glyph;
};

void add_color_glyphs(const FaceGroup& g, float px, std::vector<Colored>& out) {
  Fonts& f = fonts();
  for (char32_t c : g.chars) {
    auto cached = f.color_cache.find(c);
    if (cached == f.color_cache.end()) {
      auto glyph = f.finder->render_color(g.face, c, px);
      if (!glyph) continue;
      cached = f.color_cache.emplace(c, std::move(*glyph)).first;
    }
    const ColorGlyph& glyph = cached->second;
    const int rect =
        f.box.AddCustomRectFontGlyph(f.box_font, static_cast<ImWchar>(c), glyph.width, glyph.height,
                                     glyph.advance, ImVec2(glyph.left, -glyph.top));
    out.push_back({c, rect, &glyph});
  }
}

void merge_face(const FaceGroup& g, float px) {
  Fonts& f = fonts();
  f.ranges.push_back(ranges_of(g.chars));
  ImFontConfig merged;
  merged.MergeMode = true;
  merged.FontNo = g.face.index;
  merged.OversampleH = 1;  // quick to rebuild; these scripts' strokes are mostly upright
  merged.OversampleV = 1;
  // Dear ImGui sizes by ascent + descent: scaled, the face's em matches the main font's.
  add_font(f.box, g.face.data, px * g.face.size_scale, merged, f.ranges.back().data());
}

// After the build: custom glyphs sit at an offset from the line's top, and
// the bitmap's top is given from the baseline, which is only known now.
void place_color_glyphs(const std::vector<Colored>& colored) {
  Fonts& f = fonts();
  for (const Colored& c : colored) {
    auto* glyph = const_cast<ImFontGlyph*>(f.box_font->FindGlyphNoFallback(c.cp));
    if (!glyph) continue;
    glyph->Y0 += f.box_font->Ascent;
    glyph->Y1 += f.box_font->Ascent;
    glyph->Colored = 1;  // drawn in its own colours, not tinted by the text's
  }
  if (colored.empty()) return;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  f.box.GetTexDataAsRGBA32(&pixels, &w, &h);
  for (const Colored& c : colored) {
    const ImFontAtlasCustomRect* r = f.box.GetCustomRectByIndex(c.rect);
    for (int y = 0; y < c.glyph->height; ++y)
      std::copy_n(&c.glyph->rgba[static_cast<std::size_t>(y * c.glyph->width * 4)],
                  c.glyph->width * 4, pixels + (static_cast<std::size_t>(r->Y + y) * w + r->X) * 4);
  }
}

void build_box() {
  Fonts& f = fonts();
  f.box.Clear();
  f.box.Flags |= ImFontAtlasFlags_NoMouseCursors;
  f.ranges.clear();
  const float px = BOX_SIZE * f.scale;
  f.box_font = add_font(f.box, main_font_data(), px, main_config(), BOX_RANGES);
  std::vector<Colored> colored;
  for (const FaceGroup& g : group_by_face(f.loaded, f.finder)) {
    if (g.face.color)
      add_color_glyphs(g, px, colored);
    else
      merge_face(g, px);
  }
  f.box.Build();
  place_color_glyphs(colored);
  add_zero_width_glyphs(f.box_font, f.loaded);
  f.box_colored = !colored.empty();
  upload(f.box, f.box_texture, f.box_colored, f.box_w, f.box_h);
  ImGui::GetIO().FontDefault = f.box_font;

  // A character the face turned out not to have, or an emoji that would not
  // render, is not asked for again.
  std::erase_if(f.loaded, [&](char32_t c) {
    if (f.box_font->FindGlyphNoFallback(static_cast<ImWchar>(c))) return false;
    f.uncoverable.insert(c);
    return true;
  });
  f.loaded_set = {f.loaded.begin(), f.loaded.end()};
  std::erase_if(f.color_cache, [&](const auto& e) { return !f.loaded_set.count(e.first); });
}

}  // namespace

float pt(float points) {
  return points * fonts().scale;
}
float ui_scale() {
  return fonts().scale;
}

std::span<const unsigned char> main_font_data() {
  return {brindova_font_ttf, static_cast<std::size_t>(main_font_size())};
}

void set_font_services(TextureService* textures, FontFinder* finder) {
  release_fonts();
  Fonts& f = fonts();
  f.textures = textures;
  f.finder = finder;
  f.loaded.clear();
  f.loaded_set.clear();
  f.uncoverable.clear();
  f.needed.clear();
  f.shown.clear();
  f.last_texts.clear();
  f.color_cache.clear();
}

void build_fonts(float scale) {
  Fonts& f = fonts();
  IM_ASSERT(f.textures && "set_font_services first");
  if (scale != f.scale) f.color_cache.clear();
  f.scale = scale;
  build_labels();
  build_box();
  f.rebuilds = 0;
}

void release_fonts() {
  Fonts& f = fonts();
  for (ImTextureID* t : {&f.label_texture, &f.box_texture}) {
    if (*t && f.textures) f.textures->destroy(*t);
    *t = nullptr;
  }
  f.box.Clear();
  f.box_font = nullptr;
}

ImFont* font(int size) {
  Fonts& f = fonts();
  if (size == BOX_SIZE) return f.box_font;
  for (std::size_t i = 0; i < std::size(FONT_SIZES); ++i)
    if (FONT_SIZES[i] == size) return f.labels[i];
  return f.box_font;
}

bool is_zero_width(char32_t cp) {
  return std::any_of(ZERO_WIDTH.begin(), ZERO_WIDTH.end(),
                     [cp](auto r) { return cp >= r.first && cp <= r.second; });
}

bool collect_missing_glyphs(std::initializer_list<std::string_view> texts) {
  Fonts& f = fonts();
  if (!f.box_font) return false;
  // The same texts as last time: the last scan's answer stands (a 1 MiB
  // output is compared, not decoded, every frame).
  const bool same = texts.size() == f.last_texts.size() &&
                    std::equal(texts.begin(), texts.end(), f.last_texts.begin());
  if (same) return !f.needed.empty();
  f.last_texts.assign(texts.begin(), texts.end());
  f.needed.clear();
  f.shown.clear();
  std::unordered_set<char32_t> seen;
  for (std::string_view t : texts) {
    const char* p = t.data();
    const char* end = p + t.size();
    while (p < end) {
      unsigned int c = 0;
      // Decoded as the text boxes decode it: broken bytes become U+FFFD.
      p += ImTextCharFromUtf8(&c, p, end);
      if (c == 0) break;
      if (c < 0x80 || !seen.insert(c).second) continue;
      // Past the atlas's bound the rest of the texts show "?" rather than
      // rebuild at every edit.
      if (f.shown.size() >= MAX_FALLBACK_GLYPHS) break;
      if (f.loaded_set.count(c)) {
        f.shown.push_back(c);
      } else if (!f.box_font->FindGlyphNoFallback(static_cast<ImWchar>(c)) &&
                 !f.uncoverable.count(c)) {
        f.needed.push_back(c);
        f.shown.push_back(c);
      }
    }
  }
  return !f.needed.empty();
}

bool update_fonts() {
  Fonts& f = fonts();
  IM_ASSERT(!ImGui::GetCurrentContext()->WithinFrameScope && "never inside a frame");
  if (f.needed.empty()) return false;
  std::vector<char32_t> fresh;
  for (char32_t c : f.needed) {
    if (is_zero_width(c) || (f.finder && f.finder->face_for(c)))
      fresh.push_back(c);
    else
      f.uncoverable.insert(c);
  }
  f.needed.clear();
  if (fresh.empty()) return false;
  if (f.loaded.size() + fresh.size() > MAX_FALLBACK_GLYPHS) {
    // Start over with what the boxes show now, in text order.
    const std::unordered_set<char32_t> fresh_set(fresh.begin(), fresh.end());
    f.loaded.clear();
    for (char32_t c : f.shown)
      if ((f.loaded_set.count(c) || fresh_set.count(c)) && f.loaded.size() < MAX_FALLBACK_GLYPHS)
        f.loaded.push_back(c);
  } else {
    f.loaded.insert(f.loaded.end(), fresh.begin(), fresh.end());
  }
  build_box();
  ++f.rebuilds;
  return true;
}

FontStats font_stats() {
  const Fonts& f = fonts();
  return {f.label_w, f.label_h, f.box_w, f.box_h, f.loaded.size(), f.rebuilds, f.box_colored};
}

ImFontAtlas* box_atlas() {
  return &fonts().box;
}

}  // namespace ui
