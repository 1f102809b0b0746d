// The labels' font: the fixed texts never need a glyph outside its small
// Latin-1 range.
#include <gtest/gtest.h>

#include <set>

#include "cipher.hpp"
#include "fonts.hpp"
#include "harness.hpp"
#include "theme.hpp"

namespace {

using app::Screen;

// The first frame goes out with blank fonts, which cost next to nothing to
// bake; the labels replace them in the same atlas before the second.
TEST(LabelAtlas, ReplacesTheBlankFonts) {
  ImGuiContext* ctx = ImGui::CreateContext();
  FakeTextures textures;
  ui::set_font_services(&textures);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {1280, 1120};
  ui::build_blank_fonts(2.0f);
  EXPECT_EQ(ui::font(26)->FindGlyphNoFallback('B'), nullptr);
  EXPECT_NE(ui::font(26)->FindGlyphNoFallback(' '), nullptr);
  ImGui::NewFrame();  // complete enough for Dear ImGui
  ImGui::Render();
  ASSERT_EQ(textures.live.size(), 1u);
  const int blank_width = textures.live.begin()->second.width;

  ui::build_fonts(2.0f);
  ASSERT_EQ(textures.live.size(), 1u);  // the blank fonts' texture is gone
  const FakeTextures::Texture& uploaded = textures.live.begin()->second;
  EXPECT_EQ(uploaded.format, ui::PixelFormat::Alpha8);
  EXPECT_GT(uploaded.width, blank_width);
  EXPECT_EQ(io.Fonts->TexID, textures.live.begin()->first);
  EXPECT_EQ(io.Fonts->TexPixelsAlpha8, nullptr);  // the CPU copy is freed
  EXPECT_FLOAT_EQ(ui::font(22)->FontSize, 44.0f);
  EXPECT_NE(ui::font(26)->FindGlyphNoFallback('B'), nullptr);
  EXPECT_EQ(io.FontDefault, ui::font(13));
  EXPECT_FLOAT_EQ(ui::pt(10), 20.0f);
  ImGui::NewFrame();
  ImGui::Render();
  ui::release_fonts();
  EXPECT_TRUE(textures.live.empty());
  ImGui::DestroyContext(ctx);
}

// What lets the first frame go out with blank fonts.
TEST(LabelAtlas, FirstFrameDrawsNoText) {
  Harness h;
  h.frame(0);
  EXPECT_TRUE(h.texts().empty());
  h.frame(0.5);
  EXPECT_FALSE(h.texts().empty()) << "the splash's first words";
}

std::set<char32_t> chars_of(const std::string& s) {
  std::set<char32_t> out;
  for (const char* p = s.data(); p < s.data() + s.size();) {
    unsigned c = 0;
    p += ImTextCharFromUtf8(&c, p, s.data() + s.size());
    out.insert(c);
  }
  return out;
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
