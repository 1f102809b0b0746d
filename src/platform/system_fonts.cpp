/*
 * Finds a face on the system for each code point the built-in font lacks and draws colour glyphs
 * for the atlas. face_for decides once per code point, calling start() on first use to gather
 * fontconfig's monospace outline fonts and one colour font; describe maps each chosen file once
 * and measures its height against the main font's. render_color opens a FreeType face over those
 * same mapped bytes, picks or sets a size, renders BGRA, shrinks or grows it with area_resize and
 * returns straight-alpha RGBA. The mappings stay until the destructor, so the byte spans handed
 * out stay valid while the object lives.
 */
#include "system_fonts.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

// One face fontconfig found: file, face index within it and its coverage; the charset reference is
// released by the destructor.
struct SystemFonts::Candidate {
  std::string path;
  int index = 0;
  FcCharSet* charset = nullptr;  // one reference held
  bool color = false;
};

struct SystemFonts::Mapping {
  // MAP_FAILED also marks a file that could not be opened or mapped; the entry stays, so the file
  // is not tried again.
  void* base = MAP_FAILED;
  std::size_t size = 0;
  std::span<const unsigned char> bytes() const {
    return {static_cast<const unsigned char*>(base), size};
  }
};

struct SystemFonts::State {
  FcConfig* config = nullptr;
  FT_Library ft = nullptr;
  std::vector<Candidate> outline;  // in fontconfig's order for a monospace text
  std::optional<Candidate> color;
  std::map<std::string, Mapping> mapped;  // by path: each file once
  std::map<std::pair<std::string, int>, float> ratios;
  // FreeType faces over the mapped bytes for colour drawing; a nullptr entry records a face that
  // failed to open.
  std::map<std::pair<std::string, int>, FT_Face> color_faces;
  // Per code point: index into `outline`, -2 for the colour font, -1 for none.
  std::unordered_map<char32_t, int> choice;
};

namespace {

// Sentinels stored in State::choice beside real indices into `outline`.
constexpr int COLOR_CHOICE = -2;
constexpr int NO_CHOICE = -1;
// Below this the Latin-1 characters that emoji fonts also carry (digits, #,
// *, ©, ®) stay in text style.
constexpr char32_t FIRST_COLOR_CP = 0x100;

// Yields an empty string when the object is absent, and copies it because the pattern owns the
// characters.
std::string get_string(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<char*>(s) : "";
}
int get_int(FcPattern* p, const char* object) {
  int v = 0;
  FcPatternGetInteger(p, object, 0, &v);
  return v;
}
bool get_bool(FcPattern* p, const char* object) {
  FcBool v = FcFalse;
  FcPatternGetBool(p, object, 0, &v);
  return v == FcTrue;
}

// Formats Dear ImGui's stb builder reads: TrueType outlines and CFF.
bool builder_can_read(FcPattern* p) {
  // A colour font is excluded here even when it has outlines; colour fonts are found separately in
  // start().
  const std::string format = get_string(p, FC_FONTFORMAT);
  return get_bool(p, FC_OUTLINE) && !get_bool(p, FC_COLOR) &&
         (format == "TrueType" || format == "CFF");
}

}  // namespace

SystemFonts::SystemFonts(std::span<const unsigned char> main_font)
    : s_(std::make_unique<State>()), main_font_(main_font) {}

// FreeType is started on first use too: measuring the main font at program
// start would load it for every run.
float SystemFonts::main_ratio() {
  // height_per_em never returns 0, so the measurement happens at most once.
  if (main_ratio_ == 0) main_ratio_ = height_per_em(main_font_, 0);
  return main_ratio_;
}

SystemFonts::~SystemFonts() {
  // Faces go before the library that made them, and both before the munmap below, since the faces
  // read the mapped bytes.
  for (auto& [key, face] : s_->color_faces) FT_Done_Face(face);
  if (s_->ft) FT_Done_FreeType(s_->ft);
  for (auto& c : s_->outline) FcCharSetDestroy(c.charset);
  if (s_->color) FcCharSetDestroy(s_->color->charset);
  for (auto& [path, m] : s_->mapped)
    if (m.base != MAP_FAILED) munmap(m.base, m.size);
  if (s_->config) FcConfigDestroy(s_->config);
}

// Uses a FreeType library of its own, so it works before render_color has started s_->ft. Example:
// ascender 1900, descender -500, 2048 units per em gives 2400 / 2048 ≈ 1.17; a face that fails to
// open or has zero metrics gives 1.
float SystemFonts::height_per_em(std::span<const unsigned char> data, int index) {
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) return 1;
  float ratio = 1;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(ft, data.data(), static_cast<FT_Long>(data.size()), index, &face) == 0) {
    if (face->units_per_EM > 0 && face->ascender - face->descender > 0)
      ratio = static_cast<float>(face->ascender - face->descender) /
              static_cast<float>(face->units_per_EM);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(ft);
  return ratio;
}

// fontconfig is started on the first lookup, not at program start: a text in
// Latin, Greek or Cyrillic never pays for it.
void SystemFonts::start() {
  if (s_->config) return;
  s_->config = FcInitLoadConfigAndFonts();
  // On failure config stays null, so the next new code point tries again.
  if (!s_->config) return;

  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
  FcConfigSubstitute(s_->config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // With trim set, fonts that add no coverage beyond those before them are left out of the sorted
  // set.
  if (FcFontSet* set = FcFontSort(s_->config, pattern, FcTrue, nullptr, &result)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* f = set->fonts[i];
      FcCharSet* cs = nullptr;
      if (!builder_can_read(f) || FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch)
        continue;
      // FcCharSetCopy takes a reference of our own, since the set that owns cs is destroyed below.
      s_->outline.push_back({get_string(f, FC_FILE), get_int(f, FC_INDEX), FcCharSetCopy(cs)});
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);

  // fontconfig ranks monochrome symbol fonts above the colour emoji font for
  // many pictographs; the colour font is looked for on its own.
  FcPattern* want_color = FcPatternCreate();
  FcPatternAddBool(want_color, FC_COLOR, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_CHARSET, nullptr);
  if (FcFontSet* set = FcFontList(s_->config, want_color, objects)) {
    // Keeps the colour font covering the most characters; on a tie the first listed stays.
    FcChar32 best = 0;
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* f = set->fonts[i];
      FcCharSet* cs = nullptr;
      if (FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch) continue;
      if (const FcChar32 n = FcCharSetCount(cs); n > best) {
        best = n;
        // The previous pick's charset reference is released before it is replaced.
        if (s_->color) FcCharSetDestroy(s_->color->charset);
        s_->color =
            Candidate{get_string(f, FC_FILE), get_int(f, FC_INDEX), FcCharSetCopy(cs), true};
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(want_color);
}

std::optional<ui::FallbackFace> SystemFonts::describe(const Candidate& c) {
  // Each path is opened at most once, whatever the outcome.
  auto [it, fresh] = s_->mapped.try_emplace(c.path);
  if (fresh) {
    const int fd = open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
      it->second.size = static_cast<std::size_t>(st.st_size);
      it->second.base = mmap(nullptr, it->second.size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    // The mapping outlives the descriptor, so it is closed at once.
    if (fd >= 0) close(fd);
  }
  if (it->second.base == MAP_FAILED) return std::nullopt;
  const auto data = it->second.bytes();
  // Measured per path and index, since the faces of one collection file can differ.
  auto [r, new_ratio] = s_->ratios.try_emplace({c.path, c.index}, 1.0f);
  if (new_ratio) r->second = height_per_em(data, c.index);
  // The scale is this face's ratio over the main font's, e.g. 1.5 / 1.2 = 1.25.
  return ui::FallbackFace{c.path, c.index, data, r->second / main_ratio(), c.color};
}

std::optional<ui::FallbackFace> SystemFonts::face_for(char32_t cp) {
  // Every code point is looked up once; a miss is cached as NO_CHOICE too.
  auto [it, fresh] = s_->choice.try_emplace(cp, NO_CHOICE);
  if (fresh) {
    start();
    // The colour font wins for code points from U+0100 up that it covers; otherwise the first
    // outline font in fontconfig's order that covers the code point.
    if (cp >= FIRST_COLOR_CP && s_->color && FcCharSetHasChar(s_->color->charset, cp)) {
      it->second = COLOR_CHOICE;
    } else {
      for (std::size_t i = 0; i < s_->outline.size(); ++i) {
        if (FcCharSetHasChar(s_->outline[i].charset, cp)) {
          it->second = static_cast<int>(i);
          break;
        }
      }
    }
  }
  if (it->second == COLOR_CHOICE) return describe(*s_->color);
  if (it->second == NO_CHOICE) return std::nullopt;
  return describe(s_->outline[static_cast<std::size_t>(it->second)]);
}

std::optional<ui::ColorGlyph> SystemFonts::render_color(const ui::FallbackFace& face, char32_t cp,
                                                        float pixel_size) {
  // One library shared by all colour faces, started on first use and freed in the destructor.
  if (!s_->ft && FT_Init_FreeType(&s_->ft) != 0) return std::nullopt;
  auto [it, fresh] = s_->color_faces.try_emplace({face.path, face.index}, nullptr);
  if (fresh && FT_New_Memory_Face(s_->ft, face.data.data(), static_cast<FT_Long>(face.data.size()),
                                  face.index, &it->second) != 0)
    it->second = nullptr;
  FT_Face f = it->second;
  if (!f) return std::nullopt;

  // The em the main font has at this size.
  const float em = pixel_size / main_ratio();
  float strike_ppem = em;
  if (f->num_fixed_sizes > 0) {
    // The smallest strike at least as large as the em, else the largest:
    // downscaling keeps the detail that upscaling would blur.
    int pick = 0;
    // y_ppem is in 26.6 fixed point, hence the divisions by 64. Example: strikes of 109 and 136 px
    // with an em of 20 pick 109; with an em of 150 neither fits, so 136 is picked.
    for (int i = 0; i < f->num_fixed_sizes; ++i) {
      const auto ppem = f->available_sizes[i].y_ppem;
      const auto best = f->available_sizes[pick].y_ppem;
      const bool fits = static_cast<float>(ppem) / 64 >= em;
      const bool best_fits = static_cast<float>(best) / 64 >= em;
      if ((fits && (!best_fits || ppem < best)) || (!fits && !best_fits && ppem > best)) pick = i;
    }
    if (FT_Select_Size(f, pick) != 0) return std::nullopt;
    strike_ppem = static_cast<float>(f->available_sizes[pick].y_ppem) / 64;
  } else if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(std::lround(em))) != 0) {
    return std::nullopt;
  }
  const FT_UInt glyph = FT_Get_Char_Index(f, cp);
  // Glyph index 0 means the face does not have the code point.
  if (glyph == 0 || FT_Load_Glyph(f, glyph, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0)
    return std::nullopt;
  const FT_GlyphSlot slot = f->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  // Only colour bitmaps are returned; a monochrome glyph from this face yields nothing.
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return std::nullopt;

  const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
  std::vector<std::uint8_t> src(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4);
  // Copied row by row because the pitch can exceed width × 4.
  for (int y = 0; y < sh; ++y)
    std::memcpy(&src[static_cast<std::size_t>(y * sw * 4)], bm.buffer + y * bm.pitch,
                static_cast<std::size_t>(sw) * 4);
  // Example: an em of 20 on the 109 px strike gives s ≈ 0.183, so a 136 px wide bitmap becomes 25
  // px and the bearings and advance shrink by the same factor.
  const float s = em / strike_ppem;
  ui::ColorGlyph out;
  // At least one pixel each way, so area_resize never gets an empty target.
  out.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(sw) * s)));
  out.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(sh) * s)));
  out.left = static_cast<float>(slot->bitmap_left) * s;
  out.top = static_cast<float>(slot->bitmap_top) * s;
  out.advance = static_cast<float>(slot->advance.x) / 64 * s;
  std::vector<std::uint8_t> px = area_resize(src, sw, sh, out.width, out.height);
  // FreeType's BGRA is premultiplied; the renderer blends straight alpha.
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const unsigned a = px[i + 3];
    const auto straight = [a](unsigned c) {
      return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0);
    };
    const std::uint8_t b = straight(px[i]), g = straight(px[i + 1]), r = straight(px[i + 2]);
    px[i] = r, px[i + 1] = g, px[i + 2] = b;
  }
  out.rgba = std::move(px);
  return out;
}

namespace {

// For each destination cell along one axis: the source cells it covers and
// how much of each (weights sum to 1).
struct Tap {
  int first;
  std::vector<float> weights;
};
// Example src = 5, dst = 2: step 2.5; cell 0 covers [0, 2.5) with weights 0.4, 0.4, 0.2 on sources
// 0–2, cell 1 covers [2.5, 5) with 0.2, 0.4, 0.4 on sources 2–4.
std::vector<Tap> taps(int src, int dst) {
  std::vector<Tap> out(static_cast<std::size_t>(dst));
  const double step = static_cast<double>(src) / dst;
  for (int d = 0; d < dst; ++d) {
    const double a = d * step, b = (d + 1) * step;
    Tap& t = out[static_cast<std::size_t>(d)];
    t.first = static_cast<int>(std::floor(a));
    // The s < src bound keeps rounding in b from reaching past the last source cell.
    for (int s = t.first; s < src && s < b; ++s) {
      const double overlap = std::min<double>(b, s + 1) - std::max<double>(a, s);
      t.weights.push_back(static_cast<float>(overlap / step));
    }
  }
  return out;
}

}  // namespace

// src must hold sw × sh × 4 bytes and both target sizes must be positive; it works for enlarging
// too, each target cell then taking one or two source cells.
std::vector<std::uint8_t> area_resize(std::span<const std::uint8_t> src, int sw, int sh, int dw,
                                      int dh) {
  const auto tx = taps(sw, dw), ty = taps(sh, dh);
  // Columns first into floats, then rows: W·H·(kx + ky) rather than W·H·kx·ky.
  std::vector<float> mid(static_cast<std::size_t>(dw) * static_cast<std::size_t>(sh) * 4);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < dw; ++x) {
      const Tap& t = tx[static_cast<std::size_t>(x)];
      float acc[4] = {};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::size_t at = (static_cast<std::size_t>(y) * sw + t.first + k) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * src[at + c];
      }
      std::copy(acc, acc + 4, &mid[(static_cast<std::size_t>(y) * dw + x) * 4]);
    }
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
  for (int y = 0; y < dh; ++y) {
    const Tap& t = ty[static_cast<std::size_t>(y)];
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::size_t at = ((t.first + k) * dw + static_cast<std::size_t>(x)) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * mid[at + c];
      }
      for (int c = 0; c < 4; ++c)
        out[(static_cast<std::size_t>(y) * dw + x) * 4 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
    }
  }
  return out;
}

}  // namespace platform
