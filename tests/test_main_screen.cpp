// The main screen in a headless context: counter and cut, key row, actions,
// status and progress, output and COPY, error and statistic lines.
#include <gtest/gtest.h>

#include <random>

#include "cipher.hpp"
#include "harness.hpp"
#include "seed.hpp"
#include "text_box.hpp"
#include "theme.hpp"
#include "utf8.hpp"

namespace {

using namespace ui;

// 320 - 280 = 40 and 320 + 280 = 600 are the edges of the 560-wide column centred at 320.
constexpr float COLUMN_LEFT = 40, COLUMN_RIGHT = 600;  // 560 centred in 640 - 2 × 8

struct MainScreen : ::testing::Test {
  Harness h;
  // Draws one frame so that items and texts exist before the first query.
  MainScreen() {
    h.state.screen = app::Screen::Main;
    h.frame();
  }
  const DrawnText* counter_text() const {
    // The counter is the only drawn text ending in " / 250".
    for (const auto& d : h.texts())
      if (d.text.ends_with(" / 250")) return &d;
    return nullptr;
  }
  std::string counter() const { return counter_text() ? counter_text()->text : "(none)"; }
  ImU32 counter_color() const { return counter_text() ? counter_text()->color : 0; }
  // Starts a run of 1.6 s, no glitch, with the clock standing still.
  void start_run(const char* button) {
    h.random.script = {255, 200};
    ASSERT_TRUE(h.click_item(button));
    ASSERT_TRUE(h.state.run_started);
  }
  void elapse(double seconds) {
    // Places the clock at an exact offset from the run's start, then draws with no added time, so
    // each check sees that instant.
    h.clock.t = *h.state.run_started + std::chrono::duration_cast<app::TimePoint::duration>(
                                           std::chrono::duration<double>(seconds));
    h.frame(0);
  }
  void focus_input_at_end() {
    ASSERT_TRUE(h.click_item("##input"));
    // The second argument adds Ctrl, so Ctrl+End puts the caret after the last character.
    h.press_key(ImGuiKey_End, true);
  }
};

// The masked key box: one bullet per grapheme cluster.
std::string bullets(int n) {
  std::string s;
  while (n-- > 0) s += "\u2022";
  return s;
}

std::string words(std::size_t chars, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < chars) s += (rng() % 6 == 0) ? ' ' : static_cast<char>('a' + rng() % 26);
  return s;
}

TEST_F(MainScreen, EmptyScreenTextsSizesAndColours) {
  struct Expect {
    const char* text;
    int size;
    ImU32 color;
  } expected[] = {
      {"BRINDOVA", 22, COLOR_ACCENT},
      {"compress \u00b7 encrypt \u00b7 encode", 11, COLOR_MUTED},
      {"INPUT", 10, COLOR_MUTED},
      {"0 / 250", 10, COLOR_MUTED},
      {"KEY", 10, COLOR_MUTED},
      {"AUTO", 9, COLOR_MUTED},
      {"ENCODE", 12, COLOR_BG},
      {"DECODE", 12, COLOR_TEXT},
      {"Enter text to encode, or paste encoded text to decode...", 13,
       ImGui::GetColorU32(ImGuiCol_TextDisabled)},
      {"Enter key...", 13, ImGui::GetColorU32(ImGuiCol_TextDisabled)},
  };
  for (const auto& e : expected) {
    const DrawnText* t = h.find_text(e.text);
    ASSERT_NE(t, nullptr) << e.text;
    EXPECT_EQ(t->size, e.size) << e.text;
    EXPECT_EQ(t->color, e.color) << e.text;
  }
  // Centred, left-aligned and right-aligned items of the column.
  const DrawnText* heading = h.find_text("BRINDOVA");
  // The heading's centre lands on 320, the column's centre.
  EXPECT_NEAR(heading->pos.x + heading->width / 2, 320, 1);
  EXPECT_NEAR(h.find_text("KEY")->pos.x, COLUMN_LEFT, 1);
  EXPECT_NEAR(h.find_text("0 / 250")->right(), COLUMN_RIGHT, 1);
  // The action buttons are 120 × 32 and sit 8 apart.
  EXPECT_NEAR(h.item_rect("ENCODE").GetWidth(), 120, 0.5);
  EXPECT_NEAR(h.item_rect("ENCODE").GetHeight(), 32, 0.5);
  EXPECT_NEAR(h.item_rect("DECODE").Min.x - h.item_rect("ENCODE").Max.x, 8, 0.5);
  EXPECT_NEAR(h.item_rect("##key").GetWidth(), 560, 0.5);
  for (const char* absent : {"OUTPUT", "COPY###copy"}) EXPECT_FALSE(h.has_item(absent)) << absent;
  EXPECT_FALSE(h.last_request.immediate) << "an idle screen asks for no frames";
}

TEST_F(MainScreen, CounterAndCutByLength) {
  struct Case {
    std::string input;
    std::string counter;
    bool error_colour;
    std::size_t chars_after;
  } cases[] = {
      {words(249, 1), "249 / 250", false, 249},
      {words(250, 2), "250 / 250", true, 250},  // at the limit, unchanged
      {words(260, 3), "260 / 250", true, 250},  // cut after the box
      {std::string(250, 'x') + " y", "252 / 250", true, 250},
      {[] {
         // 250 two-byte "é" make 500 bytes but exactly 250 characters, so nothing is cut even
         // though the counter already shows the error colour.
         std::string s;
         for (int i = 0; i < 250; ++i) s += "é";
         return s;
       }(),
       "250 / 250", true, 250},
  };
  for (const auto& c : cases) {
    h.state.input = c.input;
    h.frame();
    EXPECT_EQ(counter(), c.counter);
    // The counter takes the error colour at 250 itself, not only above it.
    EXPECT_EQ(counter_color(), c.error_colour ? COLOR_ERROR : COLOR_MUTED) << c.counter;
    EXPECT_EQ(utf8::count_chars(h.state.input), c.chars_after) << c.counter;
    // Whatever is cut, the kept text is a prefix ending on a character boundary.
    EXPECT_EQ(h.state.input, c.input.substr(0, utf8::prefix_bytes(c.input, c.chars_after)));
  }
}

TEST_F(MainScreen, TypingAtTheLimit) {
  const std::string base = words(249, 4);
  h.state.input = base;
  focus_input_at_end();
  h.type("Q");
  EXPECT_EQ(h.state.input, base + "Q");
  // The counter is drawn before the box, so it shows the count from before this frame's edit until
  // the next frame.
  EXPECT_EQ(counter(), "249 / 250") << "the count from before this frame's edit";
  h.frame();
  EXPECT_EQ(counter(), "250 / 250");
  EXPECT_EQ(counter_color(), COLOR_ERROR);

  h.type("Z");  // at the end of a full input: gone in the same frame
  EXPECT_EQ(h.state.input, base + "Q");
  h.type("Z");
  h.frame();
  // A second "Z" followed by a full frame still leaves exactly 250 characters.
  EXPECT_EQ(h.state.input, base + "Q") << "the box's own copy was cut too";

  h.press_key(ImGuiKey_Home, true);
  h.type("M");  // in the middle: the last character is pushed out
  // Text inserted anywhere keeps the limit by dropping characters from the end.
  EXPECT_EQ(h.state.input, "M" + base);
  h.frame();
  EXPECT_EQ(h.state.input, "M" + base);
}

TEST_F(MainScreen, PasteOverTheLimitShowsWholeForOneFrame) {
  h.state.input = "0123 56789";
  focus_input_at_end();
  // Frame by frame: the key-down frame pastes, the next two count and cut.
  h.set_clipboard(words(300, 5));
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = true;
  io.KeysDown[ImGuiKey_V] = true;
  h.frame();
  io.KeysDown[ImGuiKey_V] = false;
  io.KeyCtrl = false;
  // The paste lands in the box during this frame, after the counter was already drawn.
  EXPECT_EQ(counter(), "10 / 250");
  EXPECT_EQ(utf8::count_chars(h.state.input), 310u);
  h.frame();
  EXPECT_EQ(counter(), "310 / 250");
  EXPECT_EQ(counter_color(), COLOR_ERROR);
  // The frame after the paste shows the full 310 and cuts the state to 250. The box's own buffer
  // follows one frame later.
  EXPECT_EQ(utf8::count_chars(h.state.input), 250u);
  h.frame();
  EXPECT_EQ(counter(), "250 / 250");
  h.type("!");
  h.frame();
  // A further keystroke finds 250 characters in the box, so it is dropped.
  EXPECT_EQ(utf8::count_chars(h.state.input), 250u) << "the box holds the cut text too";
}

TEST_F(MainScreen, LongMessagePastedStaysWholeAndDecodes) {
  // 250 characters that barely compress come out far longer than 250.
  std::mt19937 rng(test_seed());
  std::string text;
  while (utf8::count_chars(text) < 250) text += static_cast<char>(' ' + rng() % 95);
  const std::string armoured = cipher::encode(text, "k").value();
  // At over 300 characters it is longer than any plain input would be allowed to stay, yet
  // input_cut treats it as a message and keeps it.
  ASSERT_GT(armoured.size(), 300u);
  h.state.key = "k";
  ASSERT_TRUE(h.click_item("##input"));
  h.paste(armoured);
  // The count-and-cut frames after the paste must leave the message untouched.
  h.frames(3);
  EXPECT_EQ(h.state.input, armoured);
  start_run("DECODE");
  // Two seconds is past the 1.6 s run, so the decoded result is in place.
  elapse(2);
  EXPECT_EQ(h.state.output, text);
  EXPECT_FALSE(h.state.error);
}

TEST_F(MainScreen, EncodeRunStatusProgressAndResult) {
  h.state.input = "hello brindova";
  h.state.key = "k";
  h.frame();
  start_run("ENCODE");
  struct Phase {
    double at;
    const char* suffix;
    float progress;  // accent width / 560
  } phases[] = {
      {0.0, "   ", 0},           {0.34, ".  ", 0.34f / 1.6f}, {0.7, ".. ", 0.7f / 1.6f},
      {1.0, "...", 1.0f / 1.6f}, {1.34, "   ", 1.34f / 1.6f},  // the cycle repeats every 4/3 s
  };
  for (const auto& p : phases) {
    elapse(p.at);
    ASSERT_TRUE(h.state.run_started);
    EXPECT_TRUE(h.last_request.immediate) << "a run keeps frames coming";
    const DrawnText* status = h.find_text_starting("compressing");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text,
              std::string("compressing \u00b7 encrypting \u00b7 encoding") +
                  std::string(p.suffix).substr(0, std::string(p.suffix).find_last_not_of(' ') + 1));
    EXPECT_EQ(status->size, 11);
    EXPECT_EQ(status->color, COLOR_MUTED);
    auto surface = h.rects(COLOR_SURFACE);
    ASSERT_FALSE(surface.empty());
    // The track is a 560 × 2 strip in COLOR_SURFACE; the last such rect drawn is the progress
    // track.
    EXPECT_NEAR(surface.back().max.x - surface.back().min.x, 560, 0.01);
    EXPECT_NEAR(surface.back().max.y - surface.back().min.y, 2, 0.01);
    auto accent = h.rects(COLOR_ACCENT);
    if (p.progress == 0) {
      EXPECT_TRUE(accent.empty());
    } else {
      ASSERT_EQ(accent.size(), 1u);
      // The accent fill is 560 × elapsed / 1.6; for example, 560 × 0.7 / 1.6 = 245 at 0.7 s. At 0
      // s no fill rect is drawn at all.
      EXPECT_NEAR(accent[0].max.x - accent[0].min.x, 560 * p.progress, 0.05);
    }
  }
  elapse(1.6);
  // At 1.6 s the run ends, the output replaces the status line, and the screen stops asking for
  // frames.
  EXPECT_FALSE(h.state.run_started);
  EXPECT_FALSE(h.last_request.immediate);
  EXPECT_EQ(h.find_text_starting("compressing"), nullptr);
  const DrawnText* out = h.find_text_starting(h.state.output.substr(0, 10));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->color, COLOR_OUTPUT);
  EXPECT_EQ(out->size, 13);
  EXPECT_NE(h.find_text("OUTPUT"), nullptr);
  EXPECT_NE(h.find_text("COPY"), nullptr);
  const DrawnText* stat =
      h.find_text_starting(std::to_string(-*h.state.char_delta) + " characters added");
  ASSERT_NE(stat, nullptr);
  EXPECT_NEAR(stat->right(), COLUMN_RIGHT, 1);

  ASSERT_TRUE(h.click_item("COPY###copy"));
  ASSERT_EQ(h.clipboard.writes.size(), 1u);
  EXPECT_EQ(h.clipboard.writes[0], h.state.output);
  EXPECT_NE(h.find_text("COPIED"), nullptr);
  EXPECT_TRUE(h.click_item("COPIED###copy"));
  // COPIED is only the caption of the same ###copy item, so the button stays pressable.
  EXPECT_EQ(h.clipboard.writes.size(), 2u) << "each press writes again";
}

TEST_F(MainScreen, DecodeStatusPhrase) {
  h.state.key = "k";
  start_run("DECODE");
  elapse(0.7);
  ASSERT_NE(h.find_text("decoding \u00b7 decrypting \u00b7 decompressing.."), nullptr);
  elapse(2);
  // Decoding an empty input fails structurally. Errors are drawn after "! " at size 12.
  EXPECT_EQ(h.find_text("! Not valid Brindova output.")->color, COLOR_ERROR);
  EXPECT_EQ(h.find_text("! Not valid Brindova output.")->size, 12);
}

TEST_F(MainScreen, StatisticLine) {
  struct Case {
    std::int32_t d;
    const char* text;
    ImU32 color;
  } cases[] = {
      {1, "1 characters saved", COLOR_ACCENT},
      {42, "42 characters saved", COLOR_ACCENT},
      {0, "no characters saved", COLOR_MUTED},
      {-3, "3 characters added (short input compresses less)", COLOR_MUTED},
  };
  for (const auto& c : cases) {
    h.state.char_delta = c.d;
    h.frame();
    const DrawnText* t = h.find_text(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(t->color, c.color);
    EXPECT_EQ(t->size, 10);
    // Every statistic line is right-aligned to the column's edge.
    EXPECT_NEAR(t->right(), COLUMN_RIGHT, 1);
  }
}

TEST_F(MainScreen, EmptyKeyShowsTheRefusal) {
  h.state.input = "text";
  ASSERT_TRUE(h.click_item("ENCODE"));
  const DrawnText* e = h.find_text("! Key cannot be empty.");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->color, COLOR_ERROR);
  // The refusal comes before any run starts.
  EXPECT_FALSE(h.state.run_started);
}

TEST_F(MainScreen, AutoAfterEncodeKeepsOutputAndCaption) {
  h.state.input = "abc";
  h.state.key = "k";
  start_run("ENCODE");
  elapse(2);
  ASSERT_TRUE(h.click_item("COPY###copy"));
  const std::string output = h.state.output;
  ASSERT_TRUE(h.click_item("AUTO"));
  // AUTO writes a 16-character key and clears the statistic, but leaves the output and the COPIED
  // caption.
  EXPECT_EQ(h.state.key.size(), 16u);
  EXPECT_FALSE(h.state.char_delta);
  EXPECT_EQ(h.find_text_starting(std::to_string(-3)), nullptr);
  for (const auto& t : h.texts()) EXPECT_EQ(t.text.find("characters"), std::string::npos) << t.text;
  EXPECT_EQ(h.state.output, output);
  EXPECT_NE(h.find_text("COPIED"), nullptr);
  EXPECT_NE(h.find_text(bullets(16)), nullptr) << "the key box masks every character";
  // The generated key never appears in clear while it is masked.
  EXPECT_EQ(h.find_text(h.state.key), nullptr);
}

TEST_F(MainScreen, NothingIsDisabledDuringARun) {
  h.state.key = "k";
  start_run("ENCODE");
  elapse(0.5);
  const auto first = *h.state.run_started;
  h.random.script = {0, 200};
  // A second press mid-run starts a new run at once.
  ASSERT_TRUE(h.click_item("DECODE"));
  EXPECT_TRUE(h.state.run_is_decode);
  EXPECT_NE(*h.state.run_started, first);
  // The script {0, 200} gives a 0.5 s run, where {255, 200} gave 1.6 s.
  EXPECT_EQ(h.state.run_duration, 0.5f);
  ASSERT_TRUE(h.click_item("AUTO"));
  EXPECT_EQ(h.state.key.size(), 16u);
  ASSERT_TRUE(h.click_item("##input"));
  h.type("typed during a run");
  // The input was empty, so the typed text is all of it.
  EXPECT_EQ(h.state.input, "typed during a run");
}

TEST_F(MainScreen, GlitchMessageBelowTheStrip) {
  h.state.key = "k";
  h.random.script = {255, 0, 4};  // 1.6 s glitch run; the first pick is entry 4
  ASSERT_TRUE(h.click_item("ENCODE"));
  h.clock.t = *h.state.run_started + std::chrono::milliseconds(1000);
  // The script is set again so that this frame's pick is entry 4 too.
  h.random.script = {4};
  h.frame(0);
  const DrawnText* msg = h.find_text("! depth fault at 0x00.");
  ASSERT_NE(msg, nullptr);
  auto strip = h.rects(COLOR_SURFACE);
  ASSERT_FALSE(strip.empty());
  // From top to bottom: status line, strip, then message.
  EXPECT_GT(msg->pos.y, strip.back().max.y);
  EXPECT_GT(strip.back().min.y, h.find_text_starting("compressing")->pos.y);
}

TEST_F(MainScreen, CopyWithoutAClipboardStillSaysCopied) {
  h.clipboard.broken = true;
  h.state.output = "abc";
  h.frame();
  ASSERT_TRUE(h.click_item("COPY###copy"));
  // The caption follows the press, not whether the clipboard write succeeded.
  EXPECT_TRUE(h.state.copied);
  EXPECT_NE(h.find_text("COPIED"), nullptr);
}

TEST_F(MainScreen, OutputBoxGrowsAndIsNotEditable) {
  h.state.output = std::string(600, 'A');
  h.frame();
  const float tall = h.texts().empty() ? 0 : [&] {
    float lo = 1e9f, hi = 0;
    for (const auto& t : h.texts())
      if (t.color == COLOR_OUTPUT) lo = std::min(lo, t.pos.y), hi = std::max(hi, t.pos.y);
    return hi - lo;
  }();
  EXPECT_GT(tall, 13 * 4) << "600 characters wrap onto more than three rows";
  // Moves the mouse away from the output so hovering plays no part.
  ImGui::GetIO().MousePos = ImVec2(320, 10);
  // There is no output item to focus, so typed text cannot reach the output.
  ASSERT_FALSE(h.has_item("##output"));
  h.type("x");
  EXPECT_EQ(h.state.output, std::string(600, 'A'));
}

TEST_F(MainScreen, NarrowWindowKeepsTheColumnCentred) {
  h.set_display({480, 420});
  h.frame();
  const DrawnText* heading = h.find_text("BRINDOVA");
  ASSERT_NE(heading, nullptr);
  EXPECT_NEAR(heading->pos.x + heading->width / 2, 240, 1);
  EXPECT_NEAR(h.item_rect("##key").GetWidth(), 560, 0.5);
  // The column keeps its 560 width and its centre at 240, so its left edge sits at 240 - 280 =
  // -40, outside the window.
  EXPECT_NEAR(h.item_rect("##key").Min.x, 240 - 280, 0.5);
}

}  // namespace

namespace {

TEST_F(MainScreen, SelectAllDeleteThenPaste) {
  ASSERT_TRUE(h.click_item("##input"));
  h.paste("first text");
  EXPECT_EQ(h.state.input, "first text");
  h.press_key(ImGuiKey_A, true);
  // Ctrl+A then Delete empties the box, so the next paste replaces nothing.
  h.press_key(ImGuiKey_Delete);
  EXPECT_EQ(h.state.input, "");
  h.paste("second text");
  EXPECT_EQ(h.state.input, "second text");
}

}  // namespace

namespace {

// The keyboard alone: Tab between the boxes, arrows and Space or Enter for
// the buttons (Dear ImGui's keyboard navigation).
TEST_F(MainScreen, KeyboardOnly) {
  ASSERT_TRUE(h.click_item("##input"));
  h.type("typed");
  h.press_key(ImGuiKey_Tab);
  h.type("key");
  EXPECT_EQ(h.state.input, "typed");
  EXPECT_EQ(h.state.key, "key");
  h.press_key(ImGuiKey_Tab, false, true);
  h.type("!");
  EXPECT_EQ(h.state.key, "key");
  // "typed" plus "!" is 6 bytes. Had the key box kept focus, it would have taken the "!".
  EXPECT_EQ(h.state.input.size(), 6u) << "Shift+Tab went back to the input box";

  h.press_key(ImGuiKey_Escape);  // leave the box for navigation
  h.random.script = {0, 200};
  // Down and Space repeat at most 12 times, until some press starts a run, so the exact navigation
  // order does not matter.
  for (int i = 0; i < 12 && !h.state.run_started; ++i) {
    h.press_key(ImGuiKey_DownArrow);
    h.press_key(ImGuiKey_Space);
  }
  EXPECT_TRUE(h.state.run_started) << "a button was reached and pressed from the keyboard";
}

}  // namespace

namespace {

// The key row: KEY, AUTO, SHOW and, once there is a key, COPY KEY.
TEST_F(MainScreen, KeyRowButtons) {
  EXPECT_FALSE(h.has_item("COPY KEY###copy-key")) << "no key, nothing to copy";
  ASSERT_TRUE(h.click_item("AUTO"));
  const ImRect autob = h.item_rect("AUTO"), show = h.item_rect("SHOW###show"),
               copy = h.item_rect("COPY KEY###copy-key");
  // The row's buttons sit 8 apart and share AUTO's height and centre line.
  EXPECT_NEAR(show.Min.x - autob.Max.x, 8, 0.5);
  EXPECT_NEAR(copy.Min.x - show.Max.x, 8, 0.5);
  for (const ImRect& r : {show, copy}) {
    EXPECT_NEAR(r.GetCenter().y, autob.GetCenter().y, 0.5);
    EXPECT_NEAR(r.GetHeight(), autob.GetHeight(), 0.5);
  }
  for (const char* caption : {"AUTO", "SHOW", "COPY KEY"}) {
    const DrawnText* t = h.find_text(caption);
    ASSERT_NE(t, nullptr) << caption;
    EXPECT_EQ(t->size, 9) << caption;
    EXPECT_EQ(t->color, COLOR_MUTED) << caption;
  }
}

TEST_F(MainScreen, ShowHideAndCopyOutOfTheKeyBox) {
  auto select_all_and_copy = [&] {
    EXPECT_TRUE(h.click_item("##key"));
    h.press_key(ImGuiKey_A, true);
    h.press_key(ImGuiKey_C, true);
  };
  ASSERT_TRUE(h.click_item("AUTO"));
  const std::string key = h.state.key;
  EXPECT_NE(h.find_text(bullets(16)), nullptr);
  EXPECT_EQ(h.find_text(key), nullptr);
  h.set_clipboard("before");
  select_all_and_copy();
  // Ctrl+C in the masked box leaves the clipboard as it was.
  EXPECT_EQ(h.clipboard.content, "before") << "a masked box gives nothing away";

  ASSERT_TRUE(h.click_item("SHOW###show"));
  const DrawnText* shown = h.find_text(key);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->size, 13);
  EXPECT_EQ(shown->color, COLOR_TEXT);
  EXPECT_EQ(h.find_text(bullets(16)), nullptr);
  ASSERT_NE(h.find_text("HIDE"), nullptr);
  EXPECT_EQ(h.find_text("SHOW"), nullptr);
  select_all_and_copy();
  EXPECT_EQ(h.clipboard.content, key) << "a shown key copies like any text";

  // End without Ctrl still reaches the end of the one-line box.
  h.press_key(ImGuiKey_End);
  h.type("!");
  EXPECT_EQ(h.state.key, key + "!");
  EXPECT_NE(h.find_text(key + "!"), nullptr);

  // Losing window focus masks the key again: now 17 bullets for its 17 characters.
  h.state.focus_lost();  // what the shell reports when the window loses focus
  h.frame();
  EXPECT_EQ(h.find_text(key + "!"), nullptr);
  EXPECT_NE(h.find_text(bullets(17)), nullptr);
  EXPECT_NE(h.find_text("SHOW"), nullptr);
  EXPECT_EQ(h.state.key, key + "!") << "masking keeps the key";
}

// Arrow keys reach AUTO, SHOW and COPY KEY in that order; Space and Enter press.
TEST_F(MainScreen, KeyRowFromTheKeyboard) {
  h.state.key = "k9";
  ASSERT_TRUE(h.click_item("##input"));
  h.press_key(ImGuiKey_Escape);
  h.press_key(ImGuiKey_DownArrow);  // AUTO, below the input box
  h.press_key(ImGuiKey_RightArrow);
  h.press_key(ImGuiKey_Space);
  EXPECT_TRUE(h.state.key_shown);
  // Space on SHOW toggled visibility without touching the key.
  EXPECT_EQ(h.state.key, "k9") << "AUTO was passed over";
  h.press_key(ImGuiKey_Enter);
  EXPECT_FALSE(h.state.key_shown);
  h.press_key(ImGuiKey_RightArrow);
  h.press_key(ImGuiKey_Enter);
  EXPECT_EQ(h.clipboard.content, "k9");
  EXPECT_NE(h.find_text("COPIED"), nullptr);
  h.press_key(ImGuiKey_LeftArrow);
  h.press_key(ImGuiKey_LeftArrow);
  h.press_key(ImGuiKey_Space);
  // Two left presses from COPY KEY land on AUTO, which writes a key of KEY_LENGTH characters.
  EXPECT_EQ(h.state.key.size(), app::KEY_LENGTH) << "back at AUTO";
}

TEST_F(MainScreen, CopyKeyPutsExactlyTheKeyOnTheClipboard) {
  const std::string key = "cl\u00e9 \U0001F511 key";
  h.state.key = key;
  h.frame();
  ASSERT_TRUE(h.click_item("COPY KEY###copy-key"));
  // The clipboard gets exactly one write: the key bytes as set, multibyte characters included.
  ASSERT_EQ(h.clipboard.writes, std::vector<std::string>{key});
  const DrawnText* copied = h.find_text("COPIED");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->size, 9);
  EXPECT_FALSE(h.state.key_shown) << "copying does not reveal the key";
  EXPECT_EQ(h.find_text(key), nullptr);

  // The caption lasts until the next request, as COPY's does...
  h.random.script = {0, 200};
  ASSERT_TRUE(h.click_item("ENCODE"));
  // A new request ends the COPIED caption.
  EXPECT_NE(h.find_text("COPY KEY"), nullptr);
  // ...or until the key it names changes.
  ASSERT_TRUE(h.click_item("COPY KEY###copy-key"));
  ASSERT_TRUE(h.click_item("##key"));
  h.type("x");
  h.frame();  // the row is drawn before the box that took the edit
  // Once the edit has reached the state, the row shows COPY KEY again.
  EXPECT_NE(h.find_text("COPY KEY"), nullptr);
  h.press_key(ImGuiKey_A, true);
  h.press_key(ImGuiKey_Delete);
  // Emptying the key removes the button altogether.
  EXPECT_FALSE(h.has_item("COPY KEY###copy-key")) << "an empty key has nothing to copy";
}

// The wiring of the core's clipboard rules (their table is the app tests'):
// COPY writes through the core, the frame's advance takes the decoded text
// back when it falls due, on whatever screen, and the shell is asked to wake
// for that frame.
TEST_F(MainScreen, DecodedTextLeavesTheClipboardAfterTheInterval) {
  h.state.key = "k";
  h.state.input = cipher::encode("the plaintext", "k").value();
  start_run("DECODE");
  elapse(2);
  ASSERT_EQ(h.state.output, "the plaintext");
  EXPECT_FALSE(h.last_request.wake_after);
  ASSERT_TRUE(h.click_item("COPY###copy"));
  EXPECT_EQ(h.clipboard.content, "the plaintext");
  // Decoded text is written marked as secret, unlike the plain copies the boxes make.
  EXPECT_TRUE(h.clipboard.secret);
  ASSERT_TRUE(h.last_request.wake_after);
  // The core asks to be woken 45 s later, when it gives the clipboard up.
  EXPECT_NEAR(*h.last_request.wake_after, 45, 0.05);
  EXPECT_FALSE(h.last_request.immediate) << "waiting costs no frames";

  h.state.screen = app::Screen::PeachRoom;
  // Moving to another screen does not stop the timer; 0.1 s remains after 44.9.
  h.frame(44.9);
  EXPECT_EQ(h.clipboard.content, "the plaintext");
  EXPECT_NEAR(*h.last_request.wake_after, 0.05, 0.05);
  h.frame(0.1);
  // When the time is up the clipboard is cleared rather than given other text, and no further wake
  // is requested.
  EXPECT_EQ(h.clipboard.content, std::nullopt) << "given up, not overwritten";
  EXPECT_FALSE(h.last_request.wake_after);
}

// The toolkit's own copy (ctrl+c in a box) reaches the clipboard the core
// watches, so the core leaves it alone.
TEST_F(MainScreen, WhatTheUserCopiedSinceStays) {
  h.state.key = "k";
  h.frame();
  ASSERT_TRUE(h.click_item("COPY KEY###copy-key"));
  ASSERT_TRUE(h.click_item("##input"));
  h.type("mine");
  h.press_key(ImGuiKey_A, true);
  h.press_key(ImGuiKey_C, true);  // the toolkit's own copy, from this window
  EXPECT_EQ(h.clipboard.content, "mine");
  EXPECT_FALSE(h.clipboard.secret) << "the boxes copy plain text";
  // 45 s later the user's own copy is still there and no wake is pending.
  h.frame(45);
  EXPECT_EQ(h.clipboard.content, "mine");
  EXPECT_FALSE(h.last_request.wake_after);
}

}  // namespace

namespace {

// The caret is a steady bar, drawn only while the window and the box both
// have the keyboard.
TEST_F(MainScreen, CaretOnlyWhileWindowAndBoxHaveFocus) {
  const auto carets = [&] {
    int n = 0;
    for (const DrawnRect& r : h.rects(COLOR_TEXT))
      n += (r.max.x - r.min.x) <= 2 && (r.max.y - r.min.y) >= 10;
    return n;
  };
  h.state.input = "some text";
  h.frame();
  EXPECT_EQ(carets(), 0);
  ASSERT_TRUE(h.click_item("##input"));
  EXPECT_EQ(carets(), 1);
  ui::set_window_focused(false);
  h.frame();
  EXPECT_EQ(carets(), 0) << "another window has the keyboard";
  ui::set_window_focused(true);
  h.frame();
  EXPECT_EQ(carets(), 1);
  h.press_key(ImGuiKey_Escape);
  EXPECT_EQ(carets(), 0) << "the box let the keyboard go";
}

}  // namespace

namespace {

// What assistive technology reads and sets: the text, the caret and the
// selection in bytes; the masked key gives no text away.
TEST_F(MainScreen, BoxesReadAndSetFromOutside) {
  // Text set from outside reaches the state on the next frame.
  ASSERT_TRUE(ui::set_text_box_text("##input", "set from outside"));
  h.frame();
  EXPECT_EQ(h.state.input, "set from outside");
  ASSERT_TRUE(ui::set_text_box_caret("##input", 3));
  h.frame();
  auto view = ui::text_box_view("##input");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->text, "set from outside");
  // The caret position is a byte offset.
  EXPECT_EQ(view->caret, 3u);
  EXPECT_FALSE(view->focused);
  ASSERT_TRUE(h.click_item("##input"));
  h.press_key(ImGuiKey_A, true);
  view = ui::text_box_view("##input");
  EXPECT_TRUE(view->focused);
  // Ctrl+A selects the whole text, so the selection spans its full byte length.
  EXPECT_EQ(view->selection_end - view->selection_start, h.state.input.size());

  h.state.key = "secret key";
  h.frame();
  const auto key = ui::text_box_view("##key");
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->masked);
  // A masked box reports empty text whatever the key is.
  EXPECT_EQ(key->text, "");
  // An unknown box name gives no view.
  EXPECT_FALSE(ui::text_box_view("##nothing"));
}

}  // namespace
