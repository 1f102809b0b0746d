#include "layout.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace ui {
namespace {

a11y::Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// The keyboard is on the last item: a box being edited, or a button the
// keyboard has reached (the one Space would press; a click leaves none).
bool item_has_focus() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID id = ImGui::GetItemID();
  return g.ActiveId == id || (g.ActiveId == 0 && g.NavId == id && !g.NavDisableHighlight &&
                              g.NavWindow == g.CurrentWindow);
}

// "CAPTION###stable-id": the caption is what is read, the rest what stays.
std::string_view caption_of(std::string_view id) {
  return id.substr(0, id.find("##"));
}
std::string_view stable_part(std::string_view id) {
  const auto p = id.find("###");
  return p == std::string_view::npos ? id : id.substr(p + 3);
}

// Dear ImGui 1.86 presses the button the keyboard has reached with Space only;
// Enter there would start text input, which a button has none of.
bool enter_on_focused_item() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!ImGui::IsItemFocused() || g.NavDisableHighlight || g.ActiveId != 0) return false;
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

}  // namespace

Column begin_column() {
  const float mid =
      (ImGui::GetWindowContentRegionMin().x + ImGui::GetWindowContentRegionMax().x) / 2;
  const float width = pt(CONTENT_WIDTH);
  return {mid - width / 2, width};
}

void space(float points) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(points));
}

ImVec2 text_size(std::string_view text, int size) {
  ImGui::PushFont(font(size));
  const ImVec2 extent = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  ImGui::PopFont();
  return extent;
}

void label_at(ImVec2 pos, std::string_view text, int size, ImU32 color) {
  ImGui::SetCursorPos(pos);
  ImGui::PushFont(font(size));
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (a11y::Node* n = a11y::report_label(text)) n->set_bounds(item_rect());
}

void label(const Column& col, std::string_view text, int size, ImU32 color, Align align) {
  ImGui::PushFont(font(size));
  const char* begin = text.data();
  const char* end = begin + text.size();
  const ImVec2 extent = ImGui::CalcTextSize(begin, end, false, col.width);
  float x = col.left;
  if (align == Align::Center) x += (col.width - extent.x) / 2;
  if (align == Align::Right) x = col.right() - extent.x;
  ImGui::SetCursorPosX(x);
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::PushTextWrapPos(x + col.width);
  ImGui::TextUnformatted(begin, end);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (a11y::Node* n = a11y::report_label(text)) n->set_bounds(item_rect());
}

ImVec2 button_size(std::string_view caption, const ButtonLook& look) {
  if (auto hidden = caption.find("##"); hidden != std::string_view::npos)
    caption = caption.substr(0, hidden);
  const ImVec2 text = text_size(caption, look.size);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return {look.fixed_size.x > 0 ? pt(look.fixed_size.x) : text.x + 2 * pad.x,
          look.fixed_size.y > 0 ? pt(look.fixed_size.y) : text.y + 2 * pad.y};
}

bool button(const char* id, const ButtonLook& look) {
  const ImVec2 size = button_size(id, look);
  int colors = 0, vars = 0;
  auto color = [&](ImGuiCol c, ImU32 v) { ImGui::PushStyleColor(c, v), ++colors; };
  color(ImGuiCol_Text, look.caption);
  if (!look.frame) {
    for (ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
      color(c, COLOR_TRANSPARENT);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f), ++vars;
  } else {
    if (look.fill)
      for (ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
        color(c, *look.fill);
    if (look.outline_width) {
      color(ImGuiCol_Border, look.outline_color);
      color(ImGuiCol_BorderShadow, COLOR_TRANSPARENT);
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, pt(*look.outline_width)), ++vars;
    }
  }
  ImGui::PushFont(font(look.size));
  bool pressed = ImGui::Button(id, size) || enter_on_focused_item();
  if (a11y::Node* n = a11y::report(stable_part(id), look.role)) {
    n->set_name(caption_of(id));
    n->set_states(a11y::state::FOCUSABLE | (item_has_focus() ? a11y::state::FOCUSED : 0));
    n->set_bounds(item_rect());
    // A reader's press is a press like any other.
    if (a11y::tree()->take_activation(n->id)) pressed = true;
  }
  ImGui::PopFont();
  ImGui::PopStyleVar(vars);
  ImGui::PopStyleColor(colors);
  return pressed;
}

bool centered_button(const Column& col, const char* id, const ButtonLook& look) {
  ImGui::SetCursorPosX(col.left + (col.width - button_size(id, look).x) / 2);
  return button(id, look);
}

// The part of `text` that can show in a box `wrap` wide within the display:
// laying out a megabyte of text every frame would stall the window, and
// whatever falls below the panel is cut off anyway.
std::string_view visible_prefix(std::string_view text, float wrap) {
  const float line = ImGui::GetTextLineHeight();
  const float narrowest = std::max(1.0f, ImGui::CalcTextSize("i").x);
  const auto lines = static_cast<std::size_t>(ImGui::GetIO().DisplaySize.y / line) + 2;
  const auto per_line = static_cast<std::size_t>(wrap / narrowest) + 2;
  std::size_t bytes = lines * per_line * 4;  // UTF-8: at most 4 bytes a character
  if (bytes >= text.size()) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

void read_only_box(const Column& col, std::string_view full_text, int size, ImU32 color,
                   int min_rows, std::string_view name) {
  ImGui::PushFont(font(size));
  const float wrap = col.width - 2 * ImGui::GetStyle().FramePadding.x;
  std::string shown(visible_prefix(full_text, wrap));
  ImGui::PopFont();
  text_box(col,
           {.id = "##output",
            .size = size,
            .color = color,
            .multiline = true,
            .min_rows = min_rows,
            .read_only = true},
           shown);
  if (a11y::Node* n = a11y::report(name, a11y::Role::Text)) {
    n->set_name(name);
    n->set_text(full_text);  // all of it: a reader is not cut off by the panel
    n->set_states(a11y::state::READ_ONLY | a11y::state::MULTI_LINE);
    n->set_bounds(item_rect());
  }
}

}  // namespace ui
