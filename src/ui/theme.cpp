#include "theme.hpp"

#include <algorithm>

namespace ui {
namespace {

ImVec4 vec(ImU32 c) {
  return ImGui::ColorConvertU32ToFloat4(c);
}

}  // namespace

void setup_style() {
  ImGuiStyle& s = ImGui::GetStyle();
  ImGui::StyleColorsDark(&s);
  // Boxes and hover states in the greys of the palette with the accent green
  // for focus and selection: Dear ImGui's default blue would be the only cold
  // colour on a page of near-black and muted green.
  ImVec4* c = s.Colors;
  c[ImGuiCol_FrameBg] = vec(COLOR_SURFACE);
  c[ImGuiCol_FrameBgHovered] = vec(rgba(24, 24, 24));
  c[ImGuiCol_FrameBgActive] = vec(rgba(28, 28, 28));
  c[ImGuiCol_Border] = vec(rgba(40, 40, 40));
  c[ImGuiCol_Button] = vec(rgba(30, 30, 30));
  c[ImGuiCol_ButtonHovered] = vec(rgba(40, 40, 40));
  c[ImGuiCol_ButtonActive] = vec(rgba(50, 50, 50));
  c[ImGuiCol_TextSelectedBg] = vec(rgba(53, 94, 74, 150));
  c[ImGuiCol_TextDisabled] = vec(rgba(70, 70, 70));  // hints
  c[ImGuiCol_NavHighlight] = vec(rgba(53, 94, 74));
  c[ImGuiCol_Separator] = vec(rgba(30, 30, 30));
  c[ImGuiCol_ScrollbarBg] = vec(COLOR_BG);
  c[ImGuiCol_ScrollbarGrab] = vec(rgba(40, 40, 40));
  c[ImGuiCol_ScrollbarGrabHovered] = vec(rgba(55, 55, 55));
  c[ImGuiCol_ScrollbarGrabActive] = vec(rgba(70, 70, 70));
  c[ImGuiCol_ChildBg] = vec(COLOR_TRANSPARENT);
  s.FrameBorderSize = 1;
  s.FrameRounding = 3;
  s.WindowBorderSize = 0;
  s.PopupBorderSize = 1;
  s.ScaleAllSizes(ui_scale());
}

void apply_theme() {
  ImGuiStyle& s = ImGui::GetStyle();
  s.Colors[ImGuiCol_WindowBg] = vec(COLOR_BG);
  s.Colors[ImGuiCol_PopupBg] = vec(COLOR_BG);
  s.Colors[ImGuiCol_Text] = vec(COLOR_TEXT);
}

ImU32 fade_in(ImU32 end, float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  auto channel = [&](int shift) {
    const float start = 10;
    const float e = static_cast<float>((end >> shift) & 0xFF);
    return static_cast<int>(std::clamp(start + (e - start) * c, 0.0f, 255.0f));
  };
  return rgba(channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT));
}

}  // namespace ui
