// Splash, footer, rooms and the frame's dispatch, in a headless context.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "theme.hpp"

namespace {

using namespace ui;
using app::Screen;

// Each test gets a fresh Harness. `at` and `press_at` set its fake clock relative to
// `splash_started`, so every time in these tests means seconds into the splash.
struct Screens : ::testing::Test {
  Harness h;
  // Runs one frame at splash time `t` seconds.
  void at(double t) {
    // duration_cast to the clock's own duration truncates, so a time such as 5.99 s cannot round
    // up onto the 6 s boundary.
    h.clock.t = h.state.splash_started + std::chrono::duration_cast<app::TimePoint::duration>(
                                             std::chrono::duration<double>(t));
    h.frame(0);
  }
  void press_at(double t, ImGuiKey key) {
    // The key is down for this one frame only and is released afterwards, which is how
    // SkipKeysOnlyFromTheSkipTime shows that an early press is not remembered.
    ImGui::GetIO().KeysDown[key] = true;
    at(t);
    ImGui::GetIO().KeysDown[key] = false;
  }
};

// Each row catches a line partway through its fade from COLOR_BG towards its final colour. The
// title is laid out at 0.4 s but still drawn in the background colour. At 0.5 s it shows rgba(22,
// 35, 29), the colour fade_in gives at 0.3, and by 0.74 s it is full COLOR_ACCENT. Every splash
// frame asks for an immediate next frame.
TEST_F(Screens, SplashFadesIn) {
  struct Case {
    double t;
    const char* text;
    ImU32 color;
  } cases[] = {
      {0.4, "BRINDOVA", COLOR_BG},  // laid out, still invisible
      {0.5, "BRINDOVA", rgba(22, 35, 29)},
      {0.74, "BRINDOVA", COLOR_ACCENT},
      {1.3, "compress \u00b7 encrypt \u00b7 encode", grey(32)},
      {2.6, "not all layers are visible.", COLOR_MUTED},
      {2.6, "the tool is real before it becomes strange.", COLOR_BG},
      {2.6, "ostmere research", COLOR_BG},
      {2.85, "ostmere research", grey(27)},
      {3.4, "press any key", grey(55)},
      {5.0, "ostmere research", COLOR_FOOTER_LINK},
  };
  for (const auto& c : cases) {
    at(c.t);
    ASSERT_EQ(h.state.screen, Screen::Splash);
    const DrawnText* d = h.find_text(c.text);
    ASSERT_NE(d, nullptr) << c.text << " at " << c.t;
    EXPECT_EQ(d->color, c.color) << c.text << " at " << c.t;
    EXPECT_TRUE(h.last_request.immediate);
  }
  at(0.39);
  EXPECT_TRUE(h.texts().empty()) << "an empty page before 0.4 s";
  at(2.59);
  EXPECT_EQ(h.find_text("ostmere research"), nullptr);
  EXPECT_EQ(h.find_text("press any key"), nullptr);
  // The tagline's y is read before the later lines appear and compared after they do, so their
  // arrival must not shift the layout.
  const float tagline_y = h.find_text("not all layers are visible.")->pos.y;
  at(2.6);
  EXPECT_EQ(h.find_text("not all layers are visible.")->pos.y, tagline_y) << "nothing moves";
  EXPECT_EQ(h.find_text("BRINDOVA")->size, 26);
}

// The rows fit 55 + 30·sin(2·(t − 3.4)). At 3.4 s the grey is 55. Adding π/4 s puts the sine at
// its peak, giving 85. Adding 3π/4 s puts it at its trough, giving 25.
TEST_F(Screens, PromptPulsesBetween25And85) {
  struct Case {
    double t;
    int grey;
  } cases[] = {
      {3.4, 55},                       // starts in the middle
      {3.4 + 3.14159265 / 4, 85},      // brightest first
      {3.4 + 3 * 3.14159265 / 4, 25},  // then darkest
  };
  for (const auto& c : cases) {
    at(c.t);
    const DrawnText* prompt = h.find_text("press any key");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->color, grey(c.grey)) << c.t;
    EXPECT_EQ(prompt->size, 10);
  }
}

// At 5.99 s the splash is still up and at 6.0 s the screen is Main. That switching frame draws
// nothing but asks for an immediate frame, so the main screen appears on the very next one.
TEST_F(Screens, SplashEndsAtSixSeconds) {
  at(5.99);
  EXPECT_EQ(h.state.screen, Screen::Splash);
  at(6.0);
  EXPECT_EQ(h.state.screen, Screen::Main);
  EXPECT_TRUE(h.texts().empty()) << "the ending frame draws nothing";
  EXPECT_FALSE(h.has_item("gh")) << "and has no footer";
  EXPECT_TRUE(h.last_request.immediate) << "the main screen follows at once";
  h.frame();
  EXPECT_NE(h.find_text("BRINDOVA"), nullptr);
  EXPECT_TRUE(h.has_item("gh"));
}

// Enter at 3.0 s is too early and is dropped, and a letter at 3.5 s never counts. The second
// Harness shows that Space held with Shift at 3.4 s ends the splash, so modifiers do not block a
// skip key.
TEST_F(Screens, SkipKeysOnlyFromTheSkipTime) {
  press_at(3.0, ImGuiKey_Enter);
  EXPECT_EQ(h.state.screen, Screen::Splash) << "too early, and not remembered";
  at(3.45);
  EXPECT_EQ(h.state.screen, Screen::Splash);
  press_at(3.5, ImGuiKey_A);
  EXPECT_EQ(h.state.screen, Screen::Splash) << "a letter never ends it";
  press_at(3.5, ImGuiKey_Enter);
  EXPECT_EQ(h.state.screen, Screen::Main);

  Harness other;
  other.clock.t = other.state.splash_started + std::chrono::milliseconds(3400);
  ImGui::GetIO().KeysDown[ImGuiKey_Space] = true;
  ImGui::GetIO().KeyShift = true;  // any modifiers
  other.frame(0);
  EXPECT_EQ(other.state.screen, Screen::Main);
}

// Pointer button 1 is used here, and any click from 3.5 s on ends the splash just as a skip key
// does.
TEST_F(Screens, ClickEndsTheSplash) {
  at(3.5);
  h.click(ImVec2(300, 300), 1);  // any pointer button
  EXPECT_EQ(h.state.screen, Screen::Main);
}

// The footer is laid out from the right. The right edge of "gh" sits 12 points inside the 640-wide
// display, "wb" ends 6 points before "gh", and the brand ends about 8 points before "wb". All of
// them sit in the bottom 20-point strip above y = 560.
TEST_F(Screens, FooterLayoutTooltipsAndLinks) {
  h.state.screen = Screen::Main;
  h.frame();
  const ImRect gh = h.item_rect("gh");
  const ImRect wb = h.item_rect("wb");
  EXPECT_NEAR(gh.Max.x, 640 - 12, 0.5);
  EXPECT_NEAR(gh.Min.x - wb.Max.x, 6, 0.5);
  const DrawnText* brand = h.find_text("ostmere research");
  ASSERT_NE(brand, nullptr);
  EXPECT_EQ(brand->size, 9);
  EXPECT_EQ(brand->color, COLOR_FOOTER_BRAND);
  EXPECT_NEAR(wb.Min.x - brand->right(), 8, 1);
  EXPECT_EQ(h.find_text("gh")->color, COLOR_FOOTER_LINK);
  EXPECT_GE(gh.Min.y, 560 - 20 - 0.5);  // inside the 20-point strip
  EXPECT_LE(gh.Max.y, 560 + 0.5);

  // Hovering "gh" shows its URL as a tooltip on the background colour. Moving the mouse away
  // removes it, and two frames are run after each move before checking.
  h.move_mouse(gh.GetCenter());
  h.frames(2);
  const DrawnText* tip = h.find_text("github.com/ostmere-research");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->color, COLOR_TEXT);
  EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_PopupBg), COLOR_BG);
  h.move_mouse(ImVec2(10, 10));
  h.frames(2);
  EXPECT_EQ(h.find_text("github.com/ostmere-research"), nullptr);

  // Clicks open their URLs in order. After a click the link keeps its normal colour.
  ASSERT_TRUE(h.click_item("gh"));
  ASSERT_TRUE(h.click_item("wb"));
  EXPECT_EQ(h.opener.opened, (std::vector<std::string>{"https://github.com/ostmere-research",
                                                       "https://ostmere.org"}));
  EXPECT_EQ(h.find_text("gh")->color, COLOR_FOOTER_LINK) << "no pressed look";

  // Widening the display to 900 keeps the links 12 points from the new right edge.
  h.set_display({900, 600});
  h.frame();
  EXPECT_NEAR(h.item_rect("gh").Max.x, 900 - 12, 0.5) << "the links stay at the right edge";
}

// When the opener fails, state.error keeps its earlier value and is not overwritten.
TEST_F(Screens, LinkFailureChangesNothing) {
  h.state.screen = Screen::Main;
  h.state.error = "earlier";
  h.opener.broken = true;
  h.frame();
  ASSERT_TRUE(h.click_item("wb"));
  EXPECT_EQ(h.state.error, "earlier");
}

TEST_F(Screens, RoomsAndTheWayBack) {
  struct Case {
    Screen room;
    const char* text;
  } cases[] = {
      {Screen::MathematicalRoom, "the mathematical room. not ready yet."},
      {Screen::PeachRoom, "the peach room. not ready yet."},
      {Screen::ColorRoom, "the color room. not ready yet."},
  };
  // The fields are filled before each room is drawn, so that clicking "go back" can be shown to
  // clear input, key, output and char_delta. Back on the main screen, the key field shows its
  // "Enter key..." placeholder. Rooms draw no footer and never ask for an immediate frame.
  for (const auto& c : cases) {
    h.state.screen = c.room;
    h.state.input = "in";
    h.state.key = "key";
    h.state.output = "out";
    h.state.char_delta = 2;
    h.frame();
    const DrawnText* greet = h.find_text("you found it.");
    ASSERT_NE(greet, nullptr);
    EXPECT_EQ(greet->color, COLOR_ACCENT);
    EXPECT_EQ(greet->size, 18);
    const DrawnText* line = h.find_text(c.text);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->color, COLOR_MUTED);
    EXPECT_EQ(line->size, 13);
    EXPECT_EQ(h.find_text("go back")->color, COLOR_MUTED);
    EXPECT_FALSE(h.has_item("gh")) << "no footer in a room";
    EXPECT_FALSE(h.last_request.immediate);
    ASSERT_TRUE(h.click_item("go back"));
    EXPECT_EQ(h.state.screen, Screen::Main);
    EXPECT_TRUE(h.state.input.empty() && h.state.key.empty() && h.state.output.empty());
    EXPECT_FALSE(h.state.char_delta);
    EXPECT_NE(h.find_text("Enter key..."), nullptr);
  }
}

TEST_F(Screens, EncodingARoomCombinationOpensIt) {
  h.state.screen = Screen::Main;
  h.state.input = "one ripe peach";
  h.state.key = "ostmere";
  h.frame();
  // Encoding "one ripe peach" with the key "ostmere" switches the screen to PeachRoom instead of
  // producing output.
  ASSERT_TRUE(h.click_item("ENCODE"));
  EXPECT_EQ(h.state.screen, Screen::PeachRoom);
  EXPECT_NE(h.find_text("the peach room. not ready yet."), nullptr);
}

TEST_F(Screens, ThemeOverridesEveryFrame) {
  // The style is spoiled before the frame, so only a theme applied during that frame can restore
  // the three colours checked below.
  ImGui::GetStyle().Colors[ImGuiCol_Text] = ImVec4(1, 0, 0, 1);
  h.state.screen = Screen::Main;
  h.frame();
  EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_Text), COLOR_TEXT);
  EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_WindowBg), COLOR_BG);
  EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_PopupBg), COLOR_BG);
}

// A fade of 0 gives COLOR_BG and a fade of 1 gives the target colour. Amounts outside that range
// clamp, so 7 gives the target and −2 gives the background. A fade of 0.3 from the background to
// COLOR_ACCENT gives rgba(22, 35, 29).
TEST(FadeIn, ChannelsClampAndTruncate) {
  EXPECT_EQ(fade_in(COLOR_ACCENT, 0), COLOR_BG);
  EXPECT_EQ(fade_in(COLOR_ACCENT, 0.3f), rgba(22, 35, 29));
  EXPECT_EQ(fade_in(COLOR_ACCENT, 1), COLOR_ACCENT);
  EXPECT_EQ(fade_in(COLOR_ACCENT, 7), COLOR_ACCENT);
  EXPECT_EQ(fade_in(COLOR_MUTED, -2), COLOR_BG);
}

}  // namespace
