// The opening screen: texts fade in one after another, then a pulsing prompt.
// Nothing is kept; every value follows from the time since the splash began.
#include <cmath>

#include "layout.hpp"
#include "render.hpp"

namespace ui {
namespace {

constexpr float SPLASH_SECONDS = 6.0f;
constexpr float SPLASH_SKIP_SECONDS = 3.4f;

bool skip_pressed() {
  // Key-down events, repeats included, any modifiers.
  for (ImGuiKey k : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter, ImGuiKey_Space})
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), true)) return true;
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
    if (ImGui::IsMouseReleased(b)) return true;
  return false;
}

}  // namespace

void splash_frame(app::AppState& state, FrameRequest& request) {
  request.immediate = true;
  const float t = state.seconds_since(state.splash_started);
  // Input before the skip time is neither acted on nor remembered.
  if (t >= SPLASH_SECONDS || (t >= SPLASH_SKIP_SECONDS && skip_pressed())) {
    state.screen = app::Screen::Main;
    return;
  }
  render_splash(t);
}

void render_splash(float t) {
  const Column col = begin_column();
  space(120);
  if (t >= 0.4f) label(col, "BRINDOVA", 26, fade_in(COLOR_ACCENT, 3 * (t - 0.4f)));
  space(12);
  if (t >= 1.2f)
    label(col, "compress \u00b7 encrypt \u00b7 encode", 11, fade_in(COLOR_MUTED, 3 * (t - 1.2f)));
  space(40);
  if (t >= 2.0f)
    label(col, "not all layers are visible.", 11, fade_in(COLOR_MUTED, 3 * (t - 2.0f)));
  space(6);
  if (t >= 2.6f) {
    label(col, "the tool is real before it becomes strange.", 11,
          fade_in(COLOR_MUTED, 3 * (t - 2.6f)));
    space(24);
    label(col, "ostmere research", 10, fade_in(COLOR_FOOTER_LINK, 2 * (t - 2.6f)));
  } else {
    space(24);
  }
  space(24);
  if (t >= SPLASH_SKIP_SECONDS) {
    // Pulses between grey 25 and 85 with a period of pi seconds, from grey 55.
    const float p = 0.6f + 0.4f * std::sin(2 * (t - SPLASH_SKIP_SECONDS));
    label(col, "press any key", 10, fade_in(COLOR_MUTED, p));
  }
}

}  // namespace ui
