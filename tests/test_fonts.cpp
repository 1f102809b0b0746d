// The fonts in a headless context: which characters are collected for the
// boxes' atlas, that it is rebuilt once per new character and only between
// frames, zero-width joiners and selectors, colour emoji, and that the fixed
// labels never need a glyph outside their sizes' small range.
#include <gtest/gtest.h>

#include <cfloat>
#include <set>

#include "cipher.hpp"
#include "fonts.hpp"
#include "harness.hpp"
#include "system_fonts.hpp"
#include "theme.hpp"

namespace {

using app::Screen;

std::set<char32_t> chars_of(const std::string& s) {
  std::set<char32_t> out;
  for (const char* p = s.data(); p < s.data() + s.size();) {
    unsigned c = 0;
    p += ImTextCharFromUtf8(&c, p, s.data() + s.size());
    out.insert(c);
  }
  return out;
}

// Width of a one-line text in the boxes' font, in pixels.
float box_text_width(const char* text) {
  const ImFont* f = ui::font(13);
  return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, text).x;
}

struct Fonts : ::testing::Test {
  platform::SystemFonts system{ui::main_font_data()};
  Harness h{{640, 560}, &system};
  void SetUp() override {
    h.state.screen = Screen::Main;
    h.frame();
  }
  int rebuilds() const { return ui::font_stats().rebuilds; }
  // The text drawn in the input box's colour and size, all runs joined.
  std::string drawn_input() const {
    std::string out;
    for (const auto& t : h.texts())
      if (t.size == 13 && t.color == ui::COLOR_TEXT) out += t.text;
    return out;
  }
};

TEST_F(Fonts, CollectsOnlyWhatTheBoxesShowAndLack) {
  struct Case {
    const char* input;
    const char* key;
    const char* output;
    bool collected;
    const char* why;
  } cases[] = {
      {"plain ASCII", "", "", false, "in the built-in font"},
      {"Crème brûlée, Ωμέγα, Съешь", "", "", false, "Latin, Greek, Cyrillic: built in"},
      {"a\u200Db\uFE0F\u200B", "", "", true, "joiners and selectors get zero-width glyphs"},
      {"", "你好", "", false, "the key box is masked"},
      {"你", "", "", true, "an ideograph in the input"},
      {"", "", "안녕", true, "Hangul in the output"},
      {"\xF0\x9F\x8E\x89", "", "", true, "an emoji"},
      {"\xFF\xFE broken", "", "", true, "broken UTF-8 shows U+FFFD, which Hack lacks"},
  };
  for (const auto& c : cases) {
    // A fresh atlas for every row.
    ui::set_font_services(&h.textures, &system);
    ui::build_fonts(1);
    h.state.input = c.input;
    h.state.key = c.key;
    h.state.output = c.output;
    h.frame();
    EXPECT_EQ(h.last_request.immediate, c.collected) << c.why;
    h.frame();
    EXPECT_EQ(rebuilds(), c.collected ? 1 : 0) << c.why;
  }
}

TEST_F(Fonts, RebuildsOncePerNewCharacterAndOnlyBetweenFrames) {
  h.state.input = "你好 \xF0\x9F\x8E\x89";
  h.frame();
  EXPECT_EQ(rebuilds(), 0) << "nothing is rebuilt inside the frame that met the text";
  EXPECT_TRUE(h.last_request.immediate) << "the next frame must come at once";
  h.frame();
  EXPECT_EQ(rebuilds(), 1);
  EXPECT_EQ(drawn_input(), "你好 \xF0\x9F\x8E\x89");
  EXPECT_FALSE(h.last_request.immediate);
  h.frames(5);
  EXPECT_EQ(rebuilds(), 1) << "covered text rebuilds nothing";

  h.state.input.clear();
  h.frames(2);
  h.state.input = "\xF0\x9F\x8E\x89 好你";
  h.frames(3);
  EXPECT_EQ(rebuilds(), 1) << "the same characters again rebuild nothing";

  h.state.output = "你好吗";
  h.frames(3);
  EXPECT_EQ(rebuilds(), 2) << "one new character, one rebuild";
  EXPECT_EQ(ui::font_stats().fallback_glyphs, 4u);
}

TEST_F(Fonts, CharactersNoFontHasNeverRebuild) {
  h.state.input = "\xF4\x8F\xBF\xBF \xCD\xB8";  // U+10FFFF, U+0378 (unassigned)
  h.frames(4);
  EXPECT_EQ(rebuilds(), 0);
  EXPECT_FALSE(h.last_request.immediate);
  EXPECT_EQ(drawn_input(), "? ?");
}

TEST_F(Fonts, WithoutFallbackFontsTheProgramShowsTheReplacementCharacter) {
  ui::set_font_services(&h.textures, nullptr);
  ui::build_fonts(1);
  h.state.input = "a你b";
  h.frames(3);
  EXPECT_EQ(rebuilds(), 0);
  EXPECT_EQ(drawn_input(), "a?b");
}

TEST_F(Fonts, JoinersAndSelectorsTakeNoRoom) {
  const struct {
    const char* with;
    const char* without;
  } cases[] = {
      {"\xE2\x9D\xA4\xEF\xB8\x8F!", "\xE2\x9D\xA4!"},  // ❤ VS16
      {"\xE2\x98\xBA\xEF\xB8\x8E!", "\xE2\x98\xBA!"},  // ☺ VS15
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!",
       "\xF0\x9F\x91\xA9\xF0\x9F\x91\xA7!"},  // 👩 ZWJ 👧
  };
  for (const auto& c : cases) {
    h.state.input = c.with;
    h.frames(3);
    const std::string with = drawn_input();
    const float with_width = box_text_width(c.with);
    h.state.input = c.without;
    h.frames(3);
    EXPECT_EQ(with, drawn_input()) << "no replacement character in " << c.with;
    EXPECT_EQ(with_width, box_text_width(c.without)) << c.with;
  }
}

TEST_F(Fonts, EmojiKeepTheirColoursOnTheTextsBaseline) {
  h.state.input = "x\xF0\x9F\x98\x80";  // x😀
  h.frames(3);
  const ImFont* f = ui::font(13);
  const ImFontGlyph* g = f->FindGlyphNoFallback(0x1F600);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->Colored) << "not tinted by the text colour";
  EXPECT_TRUE(ui::font_stats().box_colored);
  // The face sits on the baseline: its bottom near the bottom of an x.
  const ImFontGlyph* x = f->FindGlyphNoFallback('x');
  EXPECT_NEAR(g->Y1, x->Y1, 3.0f);
  EXPECT_GT(g->AdvanceX, x->AdvanceX);

  // Its pixels in the boxes' texture are the face's yellow.
  const auto& tex = h.textures.live.at(ui::box_atlas()->TexID);
  ASSERT_EQ(tex.format, ui::PixelFormat::Rgba32);
  const int px = static_cast<int>((g->U0 + g->U1) / 2 * static_cast<float>(tex.width));
  const int py = static_cast<int>((g->V0 * 0.7f + g->V1 * 0.3f) * static_cast<float>(tex.height));
  const unsigned char* p = &tex.pixels[(static_cast<std::size_t>(py) * tex.width + px) * 4];
  EXPECT_GT(p[0], 180);
  EXPECT_GT(p[1], 120);
  EXPECT_LT(p[2], 100);
}

TEST_F(Fonts, TexturesAreOneChannelUntilColourAndFreedOnTheCpu) {
  EXPECT_EQ(h.textures.live.size(), 2u);
  for (const auto& [id, tex] : h.textures.live) EXPECT_EQ(tex.format, ui::PixelFormat::Alpha8);
  EXPECT_EQ(ImGui::GetIO().Fonts->TexPixelsAlpha8, nullptr);
  EXPECT_EQ(ImGui::GetIO().Fonts->TexPixelsRGBA32, nullptr);
  EXPECT_EQ(ui::box_atlas()->TexPixelsAlpha8, nullptr);

  h.state.input = "\xF0\x9F\x8E\x89";
  h.frames(2);
  EXPECT_EQ(h.textures.live.size(), 2u) << "the old texture is returned";
  EXPECT_EQ(h.textures.live.at(ui::box_atlas()->TexID).format, ui::PixelFormat::Rgba32);
  EXPECT_EQ(ui::box_atlas()->TexPixelsRGBA32, nullptr);

  // A GL without swizzles gets RGBA.
  h.textures.alpha8 = false;
  ui::build_fonts(1);
  EXPECT_EQ(h.textures.live.at(ImGui::GetIO().Fonts->TexID).format, ui::PixelFormat::Rgba32);
}

// Each font file is in memory once: the atlases point into the program image
// and into the finder's mapping rather than holding copies.
TEST_F(Fonts, FontBytesAreSharedNotCopied) {
  h.state.input = "\xE4\xBD\xA0";  // 你
  h.frames(2);
  const auto cjk = system.face_for(0x4F60);
  ASSERT_TRUE(cjk.has_value());
  std::set<const void*> sources;
  for (ImFontAtlas* atlas : {ImGui::GetIO().Fonts, ui::box_atlas()})
    for (const ImFontConfig& c : atlas->ConfigData) sources.insert(c.FontData);
  EXPECT_EQ(sources, (std::set<const void*>{ui::main_font_data().data(), cjk->data.data()}));
}

TEST_F(Fonts, TheAtlasIsBounded) {
  // More distinct ideographs than the bound, in the output.
  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + ui::MAX_FALLBACK_GLYPHS + 300; ++c) {
    char buf[5] = {};
    ImTextCharToUtf8(buf, c);
    many += buf;
  }
  h.state.output = many;
  h.frames(4);
  EXPECT_EQ(rebuilds(), 1) << "the first ones get glyphs, the rest do not ask again";
  EXPECT_EQ(ui::font_stats().fallback_glyphs, ui::MAX_FALLBACK_GLYPHS);

  // Past the bound the atlas starts over with what is shown now.
  h.state.output = "안녕하세요";
  h.frames(3);
  EXPECT_EQ(rebuilds(), 2);
  EXPECT_LE(ui::font_stats().fallback_glyphs, 5u);
}

// Every text the program draws at a label size (everything but the boxes'
// 13) is Latin-1: the glyphs baked for those sizes. A missing glyph would
// show as "?", the fonts' fallback, which no fixed text contains.
TEST(LabelGlyphs, FixedTextsStayInLatin1) {
  Harness h;
  std::set<char32_t> seen;
  const auto look = [&](const char* where) {
    for (const auto& t : h.texts()) {
      if (t.size == 13) continue;
      for (char32_t c : chars_of(t.text)) {
        EXPECT_TRUE(c >= 0x20 && c <= 0xFF && c != '?')
            << where << ": U+" << std::hex << static_cast<unsigned>(c) << " in '" << t.text << "'";
        seen.insert(c);
      }
    }
  };
  ASSERT_EQ(ui::font(10)->FallbackChar, '?');
  for (double t = 0; t < 6; t += 0.1) {
    h.clock.t = h.state.splash_started + std::chrono::duration_cast<app::TimePoint::duration>(
                                             std::chrono::duration<double>(t));
    h.frame(0);
    look("splash");
  }
  h.state.screen = Screen::Main;
  h.frame();
  look("main");
  // A run in each direction, with an interference message.
  for (bool decode : {false, true}) {
    h.state.key = "k";
    h.state.input = "x";
    h.random.script = {0, 0, 0};
    decode ? h.state.decode() : h.state.encode();
    for (int i = 0; i < 30; ++i) {
      h.frame(0.05);
      look("run");
    }
  }
  std::vector<std::string> lines = {std::string(app::EMPTY_KEY_MESSAGE)};
  for (auto m : app::INTERFERENCE_MESSAGES) lines.emplace_back(m);
  for (int k = 0; k <= 5; ++k)
    lines.push_back(
        cipher::CipherError(static_cast<cipher::ErrorKind>(k), "Unknown frame descriptor")
            .display());
  for (const auto& line : lines) {
    h.state.error = line;
    h.state.output = "some output";
    h.state.copied = !h.state.copied;
    h.frame();
    look("error line");
  }
  for (int d : {-3, 0, 12}) {
    h.state.char_delta = d;
    h.frame();
    look("statistic");
  }
  for (Screen room : {Screen::MathematicalRoom, Screen::PeachRoom, Screen::ColorRoom}) {
    h.state.screen = room;
    h.frame();
    look("room");
  }
  EXPECT_TRUE(seen.count(0xB7)) << "the middle dot was drawn";
}

}  // namespace
