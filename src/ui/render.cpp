#include "render.hpp"

#include "text_box.hpp"
#include "theme.hpp"

namespace ui {
namespace {

constexpr ImGuiWindowFlags PANEL_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus;

// A window that stands in for a docked panel: fixed place, no decoration.
bool begin_panel(const char* name, ImVec2 pos, ImVec2 size, float padding) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));  // the footer is 20 points tall
  const bool open = ImGui::Begin(name, nullptr, PANEL_FLAGS);
  ImGui::PopStyleVar(4);
  return open;
}

}  // namespace

void render(app::AppState& state, Clipboard& clipboard, UrlOpener& opener, FrameRequest& request) {
  apply_theme();
  begin_text_box_frame();
  // The status line and the strip move while a run is in progress.
  if (state.run_started) request.immediate = true;

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  float central_height = display.y;
  // The footer decision comes before the central panel draws, so on the frame
  // the splash ends neither footer nor main screen is drawn.
  if (state.screen == app::Screen::Main) {
    const float h = footer_height();
    central_height -= h;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, COLOR_BG);
    if (begin_panel("##footer", ImVec2(0, central_height), ImVec2(display.x, h), 0)) {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->AddLine(ImVec2(0, central_height), ImVec2(display.x, central_height),
                  ImGui::GetColorU32(ImGuiCol_Separator), pt(1));
      render_footer(opener);
    }
    ImGui::End();
    ImGui::PopStyleColor();
  }

  if (begin_panel("##central", ImVec2(0, 0), ImVec2(display.x, central_height), pt(8))) {
    switch (state.screen) {
      case app::Screen::MathematicalRoom:
      case app::Screen::PeachRoom:
      case app::Screen::ColorRoom:
        render_room(state);
        break;
      case app::Screen::Splash:
        splash_frame(state, request);
        break;
      case app::Screen::Main:
        render_normal(state, clipboard);
        break;
    }
  }
  ImGui::End();
  // After drawing, so a copy made in this frame is counted.
  if (auto due = state.secret_copy_due_in()) request.wake_after = *due;
}

}  // namespace ui
