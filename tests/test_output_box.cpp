// The output box in a headless frame: which texts take the shaped path, what
// it draws and from which texture, that a new text is laid out once (in the
// frame after it first shows), and that COPY always writes the original bytes.
#include <gtest/gtest.h>

#include "fixed_finder.hpp"
#include "harness.hpp"
#include "shaped_text.hpp"
#include "text_fonts.hpp"
#include "theme.hpp"

namespace {

class OutputBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::set_shaped_text_services(&h.textures, &finder);
    h.state.screen = app::Screen::Main;
    h.frame();
  }
  void TearDown() override { ui::set_shaped_text_services(nullptr, nullptr); }

  // Quads drawn from the shaped text's atlas in the last frame.
  int shaped_quads() const {
    const ImTextureID tex = ui::shaped_text_stats().texture;
    int quads = 0;
    ImDrawData* dd = ImGui::GetDrawData();
    for (int l = 0; l < dd->CmdListsCount; ++l)
      for (const ImDrawCmd& cmd : dd->CmdLists[l]->CmdBuffer)
        if (tex && cmd.TextureId == tex) quads += static_cast<int>(cmd.ElemCount / 6);
    return quads;
  }

  FixedFinder finder;
  Harness h;
};

struct BoxCase {
  const char* name;
  std::string text;
  bool shaped;
  int min_quads;  // glyphs drawn at least (emoji sequences draw one each)
};

const BoxCase CASES[] = {
    {"arabic", "سلام عليكم", true, 6},
    {"hebrew with digits", "שלום 123 abc", true, 9},
    {"hindi", "नमस्ते क्षमा", true, 5},
    {"thai", "สวัสดีครับ", true, 6},
    {"cjk", "你好，世界", true, 5},
    {"emoji", "🇺🇦 👨‍👩‍👧", true, 2},
    {"combining accent", "cafe\u0301", true, 4},  // e and the accent compose into é
    {"latin", "Meet at the old mill at seven.", false, 0},
    {"cyrillic", "Съешь же ещё этих мягких булок.", false, 0},
    {"armoured", "b]!0PL$5ipZR{37-)dj@Nihel-J%:;K/\"qQ0WVr!@y1cAfwU$%{c\"", false, 0},
};

TEST_F(OutputBox, ShapedWhereTheToolkitWouldMisdrawOnlyThere) {
  for (const BoxCase& c : CASES) {
    SCOPED_TRACE(c.name);
    h.state.output = c.text;
    h.frame();
    if (!c.shaped) {
      // The toolkit's own drawing, exactly as before: one run in the output colour.
      const DrawnText* t = h.find_text(c.text);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->color, ui::COLOR_OUTPUT);
      EXPECT_EQ(shaped_quads(), 0);
      continue;
    }
    // A new text shows its box in the frame it appears and its glyphs from
    // the next, which the frame asks for at once.
    EXPECT_EQ(shaped_quads(), 0);
    EXPECT_TRUE(h.last_request.immediate);
    h.frame();
    EXPECT_GE(shaped_quads(), c.min_quads);
    for (const DrawnText& t : h.texts()) EXPECT_NE(t.color, ui::COLOR_OUTPUT) << t.text;
  }
}

TEST_F(OutputBox, LaidOutOncePerText) {
  h.state.output = "שלום עולם";
  h.frames(2);
  const int layouts = ui::shaped_text_stats().layouts;
  const std::size_t glyphs = ui::shaped_text_stats().atlas_glyphs;
  h.frames(10);
  EXPECT_EQ(ui::shaped_text_stats().layouts, layouts);
  EXPECT_EQ(ui::shaped_text_stats().atlas_glyphs, glyphs);
  EXPECT_FALSE(h.last_request.immediate);
  // The atlas went to the texture service as RGBA (emoji keep their colours).
  const auto it = h.textures.live.find(ui::shaped_text_stats().texture);
  ASSERT_NE(it, h.textures.live.end());
  EXPECT_EQ(it->second.format, ui::PixelFormat::Rgba32);
  EXPECT_EQ(it->second.width, ui::shaped_text_stats().atlas_side);
}

TEST_F(OutputBox, RightToLeftTextSitsAtTheBoxsRightEdge) {
  const struct {
    std::string text;
    bool right;
  } cases[] = {{"سلام عليكم", true}, {"שלום", true}, {"नमस्ते", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    h.state.output = c.text;
    h.frames(2);
    const ImTextureID tex = ui::shaped_text_stats().texture;
    float lo = 1e9f, hi = -1e9f;
    ImDrawData* dd = ImGui::GetDrawData();
    for (int l = 0; l < dd->CmdListsCount; ++l) {
      const ImDrawList* dl = dd->CmdLists[l];
      for (const ImDrawCmd& cmd : dl->CmdBuffer)
        if (cmd.TextureId == tex)
          for (unsigned e = 0; e < cmd.ElemCount; ++e) {
            const float x = dl->VtxBuffer[dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + e)] +
                                          static_cast<int>(cmd.VtxOffset)]
                                .pos.x;
            lo = std::min(lo, x), hi = std::max(hi, x);
          }
    }
    // The 560-point column is centred in the 640-wide window; the text sits
    // inside the box's 4-pixel padding.
    const float box_left = 40 + 4, box_right = 600 - 4;
    if (c.right) {
      EXPECT_NEAR(hi, box_right, 3);
      EXPECT_GT(lo, box_left + 100);
    } else {
      EXPECT_NEAR(lo, box_left, 3);
      EXPECT_LT(hi, box_right - 100);
    }
  }
}

TEST_F(OutputBox, CopyWritesTheOriginalBytes) {
  for (const BoxCase& c : CASES) {
    SCOPED_TRACE(c.name);
    h.state.output = c.text;
    h.state.copied = false;
    h.frames(2);
    ASSERT_TRUE(h.click_item("COPY###copy"));
    ASSERT_FALSE(h.clipboard.writes.empty());
    EXPECT_EQ(h.clipboard.writes.back(), c.text);
  }
}

}  // namespace
