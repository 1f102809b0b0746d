// The boxes' pictures in a headless frame: every script shows, in its
// colours and on its side of the box; a picture is made once per text; and
// texts that broke the old engine (1-bit CJK strikes, more glyphs than an
// atlas holds, piles of combining marks, a mark on a trailing space) draw
// inside their box; a text of cold glyphs is painted off the frame and shows
// when ready. Run under AddressSanitizer by `make sanitize`.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "harness.hpp"
#include "text_box.hpp"
#include "text_layout.hpp"
#include "theme.hpp"

namespace {

// Where a box's picture has ink, in window pixels.
struct Ink {
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  int pixels = 0;
  long coverage = 0;  // alpha summed over every pixel
  int coloured = 0;   // pixels far from the text's colour: a colour glyph's
};

class OutputBox : public ::testing::Test {
 protected:
  void SetUp() override {
    h.state.screen = app::Screen::Main;
    h.frame();
  }
  const ui::DrawnBox* box(const char* id) const {
    for (const auto& b : ui::drawn_text_boxes())
      if (b.id == id) return &b;
    return nullptr;
  }
  Ink ink(const char* id, ImU32 text = ui::COLOR_OUTPUT) const {
    Ink k;
    const ui::DrawnBox* b = box(id);
    if (!b || !b->texture) return k;
    const auto& t = h.textures.live.at(b->texture);
    EXPECT_EQ(t.format, ui::PixelFormat::Rgba32);
    EXPECT_LE(static_cast<float>(t.width), b->max.x - b->min.x + 1) << "the picture is the box's";
    EXPECT_LE(static_cast<float>(t.height), b->max.y - b->min.y + 1);
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) {
        const unsigned char* p = &t.pixels[(static_cast<std::size_t>(y) * t.width + x) * 4];
        k.coverage += p[3];
        if (p[3] < 64) continue;
        ++k.pixels;
        const ImVec4 c = ImGui::ColorConvertU32ToFloat4(text);
        const float off = std::max(
            {std::abs(p[0] - c.x * 255), std::abs(p[1] - c.y * 255), std::abs(p[2] - c.z * 255)});
        if (off > 40) ++k.coloured;
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        k.left = std::min(k.left, b->min.x + fx);
        k.right = std::max(k.right, b->min.x + fx + 1);
        k.top = std::min(k.top, b->min.y + fy);
        k.bottom = std::max(k.bottom, b->min.y + fy + 1);
      }
    return k;
  }
  std::string shown(const char* id) const {
    std::string s;
    if (const ui::DrawnBox* b = box(id))
      for (const auto& l : b->lines) s += l.text;
    return s;
  }

  Harness h;
};

struct BoxCase {
  const char* name;
  std::string text;
  bool rtl;
  bool colour;
};

const BoxCase CASES[] = {
    {"arabic", "سلام عليكم", true, false},
    {"hebrew with digits", "שלום 123 abc", true, false},
    {"hindi", "नमस्ते क्षमा", false, false},
    {"thai", "สวัสดีครับ", false, false},
    {"cjk", "你好，世界", false, false},
    {"emoji", "🇺🇦 👨‍👩‍👧 👍🏽", false, true},
    {"latin", "Meet at the old mill at seven.", false, false},
    {"armoured", "b]!0PL$5ipZR{37-)dj@Nihel-J%:;K/\"qQ0WVr!@y1cAfwU$%{c\"", false, false},
};

// The 560-point column centred in the 640-wide window, its text inside the
// box's 4-pixel padding.
constexpr float BOX_LEFT = 40 + 4, BOX_RIGHT = 600 - 4;

TEST_F(OutputBox, EveryScriptShowsOnItsSide) {
  for (const BoxCase& c : CASES) {
    SCOPED_TRACE(c.name);
    h.state.output = c.text;
    h.frame();
    EXPECT_EQ(shown("##output"), c.text) << "shown in the frame it arrives";
    const DrawnText* t = h.find_text(c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->color, ui::COLOR_OUTPUT);
    const Ink k = ink("##output");
    EXPECT_GT(k.pixels, 20);
    if (c.rtl) {
      EXPECT_NEAR(k.right, BOX_RIGHT, 3);
      EXPECT_GT(k.left, BOX_LEFT + 100);
    } else {
      EXPECT_NEAR(k.left, BOX_LEFT, 3);
      EXPECT_LT(k.right, BOX_RIGHT - 100);
    }
    if (c.colour) {
      EXPECT_GT(k.coloured, 50) << "emoji keep their colours";
    } else {
      EXPECT_EQ(k.coloured, 0) << "text takes the output colour";
    }
  }
}

TEST_F(OutputBox, OnePicturePerText) {
  h.state.output = "שלום עולם";
  h.frame();
  const int made = h.textures.created;
  const std::size_t live = h.textures.live.size();
  h.frames(10);
  EXPECT_EQ(h.textures.created, made) << "idle frames make no picture";
  EXPECT_FALSE(h.last_request.immediate);
  h.state.output = "שלום עולם!";
  h.frame();
  EXPECT_EQ(h.textures.created, made + 1);
  EXPECT_EQ(h.textures.live.size(), live) << "the old picture is returned";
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

// Ideographs at every size near the boxes' (fontconfig may pick a face with
// 1-bit bitmap strikes for them): drawn, in the text's colour.
TEST_F(OutputBox, CjkAtSmallSizes) {
  const std::string text = "你好，世界。明天见。永和九年，岁在癸丑";
  for (int size : {11, 12, 13, 14, 15, 16}) {
    SCOPED_TRACE(size);
    text::TextLayout l;
    l.configure(static_cast<float>(size), 300, false);
    l.set_text(text);
    const text::Picture p = text::paint(l, 300, 60, 0, 0, {53, 160, 100, 255});
    int ink = 0;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) {
      if (p.rgba[i] > 0) ++ink;
      // Premultiplied, half-covered pixels would read near 80.
      if (p.rgba[i] >= 128) {
        EXPECT_NEAR(p.rgba[i - 2], 160, 2) << "straight colour";
      }
    }
    EXPECT_GT(ink, 200);
  }
}

// More distinct glyphs than any glyph atlas would hold, in a tall window at
// 2×: the picture is one box-sized image, whatever the text holds.
TEST(BoxLimits, MoreDistinctGlyphsThanATextureHolds) {
  Harness h({1280, 2400});
  h.state.screen = app::Screen::Main;
  std::string text;
  char buf[5] = {};
  for (unsigned c = 0x4E00; c < 0x4E00 + 7550; ++c) {
    ImTextCharToUtf8(buf, c);
    text += buf;
  }
  h.state.output = text;
  h.frame();
  const ui::DrawnBox* b = nullptr;
  for (const auto& d : ui::drawn_text_boxes())
    if (d.id == "##output") b = &d;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->texture, nullptr);
  const auto& t = h.textures.live.at(b->texture);
  EXPECT_LE(t.height, 2400);
  EXPECT_LE(t.width, 1280);
}

// Two thousand marks on one letter draw far above it; the picture is the
// box, so nothing reaches beyond its frame.
TEST_F(OutputBox, StackedMarksStayInTheBox) {
  std::string text = "a";
  for (int i = 0; i < 2000; ++i) text += "\u0301";
  h.state.output = text;
  h.frame();
  const ui::DrawnBox* b = box("##output");
  ASSERT_NE(b, nullptr);
  const Ink k = ink("##output");
  EXPECT_GT(k.pixels, 0);
  EXPECT_GE(k.top, b->min.y);
  EXPECT_LE(k.bottom, b->max.y);
}

// A mark on a trailing space is drawn: more ink than the space alone.
TEST_F(OutputBox, MarkOnATrailingSpaceIsDrawn) {
  h.state.output = "a ";
  h.frame();
  const long plain = ink("##output").coverage;
  h.state.output = "a \u0301";
  h.frame();
  // An acute at this size covers about two pixels.
  EXPECT_GT(ink("##output").coverage, plain + 255);
}

// 250 distinct colour emoji: faces and bitmaps the process has not used, or
// barely, whose first rendering takes longer than a frame.
std::string cold_emoji() {
  std::string s;
  char buf[5] = {};
  const auto add = [&](unsigned first, unsigned last) {
    for (unsigned c = first; c <= last; ++c) {
      ImTextCharToUtf8(buf, c);
      s += buf;
    }
  };
  add(0x1F600, 0x1F64F);  // emoticons: 80
  add(0x1F910, 0x1F9B9);  // supplemental symbols and pictographs: 170
  return s;
}

// The input box with the worker on: what each frame drew and the box's view.
class ColdPicture : public OutputBox {
 protected:
  void SetUp() override {
    OutputBox::SetUp();
    ui::set_text_box_worker([this] { wakes.fetch_add(1); });
    ASSERT_TRUE(h.click_item("##input"));
    h.frames(2);
  }
  ImTextureID texture() const {
    const ui::DrawnBox* b = box("##input");
    return b ? b->texture : nullptr;
  }
  // Pixels of a hue: colour glyphs have them, grey text and hints have none.
  int colourful() const {
    int n = 0;
    if (const ImTextureID t = texture())
      for (std::size_t i = 0; i + 3 < h.textures.live.at(t).pixels.size(); i += 4) {
        const unsigned char* p = &h.textures.live.at(t).pixels[i];
        if (p[3] >= 64 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) ++n;
      }
    return n;
  }
  // One frame once the worker has been heard from `after` times, so what it
  // painted is taken; false if it never is within a generous bound.
  bool frames_until_painted(int after) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wakes.load() < after) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::yield();
    }
    h.frame();
    return true;
  }
  void view_is(const std::string& text, std::size_t caret) const {
    const auto v = ui::text_box_view("##input");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->text, text);
    EXPECT_EQ(v->caret, caret);
  }
  void ctrl_down(ImGuiKey key) {
    ImGui::GetIO().KeyCtrl = true;
    ImGui::GetIO().KeysDown[key] = true;
  }
  void keys_up() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = false;
    for (ImGuiKey k : {ImGuiKey_A, ImGuiKey_V, ImGuiKey_Z}) io.KeysDown[k] = false;
  }

  std::atomic<int> wakes{0};
};

TEST_F(ColdPicture, ShowsTheLastPictureUntilTheWorkerIsDone) {
  const std::string text = cold_emoji();
  const ImTextureID before = texture();
  ASSERT_NE(before, nullptr) << "the hint";
  EXPECT_EQ(colourful(), 0);
  const std::size_t live = h.textures.live.size();

  h.set_clipboard(text);
  ctrl_down(ImGuiKey_V);
  h.frame();
  EXPECT_EQ(texture(), before) << "the frame that takes the paste is not held up by it";
  view_is("", 0);  // taken once the worker has measured its glyphs
  keys_up();

  // The frames a loop would draw meanwhile; then one each time the worker wakes it.
  h.frames(2);
  for (int heard = 1; texture() == before && heard <= 3; ++heard)
    ASSERT_TRUE(frames_until_painted(heard));
  ASSERT_NE(texture(), before);
  EXPECT_EQ(h.textures.live.size(), live) << "the hint's picture is returned";
  EXPECT_GT(colourful(), 2000) << "the emoji, in colour";
  view_is(text, text.size());
  const int made = h.textures.created;
  h.frames(3);
  EXPECT_EQ(h.textures.created, made) << "painted once, nothing queued again";

  // A keystroke on the painted text is warm: drawn in its own frame.
  h.press_key(ImGuiKey_Backspace);
  view_is(text.substr(0, text.size() - 4), text.size() - 4);
  EXPECT_EQ(h.textures.created, made + 1) << "in the frame of the keystroke";
  EXPECT_EQ(h.textures.live.size(), live);
}

// A paste of a character or two, in a script the box has not drawn yet,
// shows in its own frame: few glyphs are quick to measure and paint, cold.
TEST_F(ColdPicture, AShortPasteShowsInItsOwnFrame) {
  for (const std::string text :
       {"\u0633\u0644\u0627\u0645", "\u4f60\u597d", "\U0001F44D\U0001F3FD"}) {
    const ImTextureID before = texture();
    h.set_clipboard(text);
    ctrl_down(ImGuiKey_A);
    h.frame();
    keys_up();
    ctrl_down(ImGuiKey_V);
    h.frame();
    keys_up();
    view_is(text, text.size());
    EXPECT_NE(texture(), before) << text;
    EXPECT_EQ(wakes.load(), 0) << "nothing went to the worker";
  }
}

// Typing while a paste waits for the worker: the paste comes first, then the
// keys, whether or not the worker is done by then.
TEST_F(ColdPicture, KeysPressedMeanwhileComeAfterThePaste) {
  h.type("ab");
  const std::string text = cold_emoji().substr(0, 240 * 4);  // room for "ab" and "x"
  h.set_clipboard(text);
  ctrl_down(ImGuiKey_V);
  h.frame();
  keys_up();
  h.type("x");
  view_is("ab" + text + "x", text.size() + 3);
  h.press_key(ImGuiKey_Backspace);
  view_is("ab" + text, text.size() + 2);
}

// Taken back before the worker is done: its picture is stale and never shows.
TEST_F(ColdPicture, AStalePictureIsDropped) {
  h.type("ab");
  const ImTextureID typed = texture();
  const std::size_t live = h.textures.live.size();

  h.set_clipboard(cold_emoji());
  ctrl_down(ImGuiKey_V);
  h.frame();
  keys_up();
  ASSERT_TRUE(frames_until_painted(1));  // measured: the text is taken, its picture asked for
  EXPECT_EQ(texture(), typed);
  ctrl_down(ImGuiKey_Z);
  h.frame();
  keys_up();
  view_is("ab", 2);

  ASSERT_TRUE(frames_until_painted(2));
  h.frames(2);
  view_is("ab", 2);
  EXPECT_EQ(colourful(), 0) << "the pasted picture came too late to show";
  EXPECT_EQ(h.textures.live.size(), live);
}

// A decoded message of cold glyphs: the output box keeps what it showed until
// the worker has measured the new text, then shows it whole.
TEST_F(ColdPicture, TheOutputBoxTakesAColdTextOnceMeasured) {
  h.state.output = "before";
  h.frame();
  ASSERT_EQ(shown("##output"), "before");
  const std::string text = cold_emoji();
  h.state.output = text;
  h.frame();
  EXPECT_EQ(shown("##output"), "before") << "the frame is not held up by the new glyphs";
  for (int heard = 1; shown("##output") != text && heard <= 3; ++heard)
    ASSERT_TRUE(frames_until_painted(heard));
  EXPECT_EQ(shown("##output"), text);
}

}  // namespace
