// The fallback fonts found on the system: which face covers which character,
// how it is sized against the built-in font, and colour emoji pixels.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "system_fonts.hpp"

extern "C" const unsigned char brindova_font_ttf[];
extern "C" const unsigned char brindova_font_ttf_end[];

namespace {

std::span<const unsigned char> hack() {
  return {brindova_font_ttf, static_cast<std::size_t>(brindova_font_ttf_end - brindova_font_ttf)};
}

// Whether the face really has a glyph for `cp`, asked of FreeType rather than
// of fontconfig, which chose it.
bool face_has(const ui::FallbackFace& f, char32_t cp) {
  FT_Library ft;
  if (FT_Init_FreeType(&ft) != 0) return false;
  FT_Face face;
  bool has = false;
  if (FT_New_Memory_Face(ft, f.data.data(), static_cast<FT_Long>(f.data.size()), f.index, &face) ==
      0) {
    has = FT_Get_Char_Index(face, cp) != 0;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(ft);
  return has;
}

struct Choice {
  char32_t cp;
  bool color;
  const char* why;
};

TEST(SystemFonts, ChoosesAFaceThatHasTheCharacter) {
  platform::SystemFonts fonts(hack());
  const Choice table[] = {
      {U'\U0001F389', true, "party popper: only the colour font has it"},
      {U'\U0001F600', true, "grinning face: symbol fonts rank higher, colour preferred"},
      {U'\u2764', true, "heavy black heart: also in monochrome symbol fonts"},
      {U'\u263A', true, "white smiling face: also in monochrome symbol fonts"},
      {U'\u00A9', false, "copyright sign: Latin-1 stays in text style"},
      {U'\u4F60', false, "CJK ideograph"},
      {U'\uC548', false, "Hangul syllable"},
      {U'\u05E9', false, "Hebrew letter shin"},
      {U'\u0928', false, "Devanagari letter na"},
      {U'\u0E2A', false, "Thai character so suea"},
      {U'\u0627', false, "Arabic letter alef"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.why);
    const auto face = fonts.face_for(row.cp);
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->color, row.color) << face->path;
    EXPECT_TRUE(face_has(*face, row.cp)) << face->path << " #" << face->index;
  }
}

TEST(SystemFonts, NothingForCharactersNoFontHas) {
  platform::SystemFonts fonts(hack());
  for (char32_t cp : {char32_t{0x10FFFF}, char32_t{0x0378}, char32_t{0xE0FFF}})
    EXPECT_FALSE(fonts.face_for(cp).has_value()) << std::hex << static_cast<unsigned>(cp);
}

TEST(SystemFonts, MapsEachFileOnce) {
  platform::SystemFonts fonts(hack());
  const auto a = fonts.face_for(U'\u4F60');
  const auto b = fonts.face_for(U'\u597D');
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->path, b->path);
  EXPECT_EQ(a->data.data(), b->data.data());
}

// Dear ImGui sizes a font by ascent + descent: Hack's is 1.164 em, Noto Sans
// CJK's 1.448 em and Noto Sans Arabic's 2.112 em, so at equal ems the merged
// faces are asked for 1.244 and 1.814 times the size.
TEST(SystemFonts, ScalesFacesToTheMainFontsHeight) {
  platform::SystemFonts fonts(hack());
  EXPECT_NEAR(platform::SystemFonts::height_per_em(hack(), 0), 1.164f, 0.001f);
  const struct {
    char32_t cp;
    const char* file;
    float scale;
  } table[] = {
      {U'\u4F60', "NotoSansCJK", 1.448f / 1.164f},
      {U'\u08A0', "NotoSansArabic", 2.112f / 1.164f},  // DejaVu Sans Mono has the common letters
  };
  for (const auto& row : table) {
    const auto face = fonts.face_for(row.cp);
    ASSERT_TRUE(face.has_value());
    if (face->path.find(row.file) == std::string::npos) {
      ADD_FAILURE() << "expected " << row.file << ", fontconfig chose " << face->path;
      continue;
    }
    EXPECT_NEAR(face->size_scale, row.scale, 0.005f) << face->path;
  }
}

TEST(SystemFonts, RendersColourEmojiAtTheTextsSize) {
  platform::SystemFonts fonts(hack());
  const auto face = fonts.face_for(U'\U0001F600');
  ASSERT_TRUE(face && face->color);
  for (float px : {13.0f, 26.0f}) {
    const auto g = fonts.render_color(*face, U'\U0001F600', px);
    ASSERT_TRUE(g.has_value());
    // About one em of Hack square, sitting on the baseline.
    EXPECT_NEAR(static_cast<float>(g->height), px, px * 0.15f);
    EXPECT_NEAR(static_cast<float>(g->width), px, px * 0.2f);
    EXPECT_GT(g->advance, px * 0.8f);
    EXPECT_GT(g->top, px * 0.6f);
    EXPECT_LT(g->top, px * 1.1f);
    ASSERT_EQ(g->rgba.size(), static_cast<std::size_t>(g->width * g->height * 4));
    // The grinning face is yellow: strong red and green over little blue,
    // opaque in the middle and clear in the corner.
    const std::size_t mid = (static_cast<std::size_t>(g->height / 2) * g->width + g->width / 4) * 4;
    EXPECT_GT(g->rgba[mid + 0], 180);
    EXPECT_GT(g->rgba[mid + 1], 120);
    EXPECT_LT(g->rgba[mid + 2], 100);
    EXPECT_EQ(g->rgba[mid + 3], 255);
    EXPECT_LT(g->rgba[3], 16);
  }
}

TEST(AreaResize, AveragesByCoveredArea) {
  using V = std::vector<std::uint8_t>;
  const struct {
    V src;
    int sw, sh, dw, dh;
    V expect;
    const char* why;
  } table[] = {
      {V(4 * 4, 100), 2, 2, 1, 1, V(4, 100), "uniform stays uniform"},
      {{0, 0, 0, 0, 200, 200, 200, 200, 100, 100, 100, 100, 60, 60, 60, 60},
       2,
       2,
       1,
       1,
       {90, 90, 90, 90},
       "four pixels into one: their mean"},
      {{0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180},
       3,
       1,
       2,
       1,
       {30, 30, 30, 30, 150, 150, 150, 150},
       "three into two: the middle one split"},
      {{10, 20, 30, 40}, 1, 1, 1, 1, {10, 20, 30, 40}, "same size: unchanged"},
  };
  for (const auto& row : table)
    EXPECT_EQ(platform::area_resize(row.src, row.sw, row.sh, row.dw, row.dh), row.expect)
        << row.why;
}

}  // namespace
