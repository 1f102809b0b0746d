#include "layout.hpp"

#include <imgui_internal.h>

#include <algorithm>

#include "shaped_text.hpp"
#include "utf8.hpp"

namespace ui {
namespace {

// A reader's edit waiting for a box that is being edited: it must go through
// the box's own edit buffer, which would otherwise write its copy back.
struct BoxData {
  std::string* text;
  std::optional<a11y::Request> edit;
};

int byte_at(const ImGuiInputTextCallbackData* data, int chars) {
  return static_cast<int>(
      utf8::prefix_bytes(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)),
                         static_cast<std::size_t>(std::max(0, chars))));
}

void edit_buffer(const a11y::Request& r, ImGuiInputTextCallbackData* data) {
  const char* begin = r.text.data();
  const char* end = begin + r.text.size();
  switch (r.kind) {
    case a11y::Request::SetText:
      data->DeleteChars(0, data->BufTextLen);
      data->InsertChars(0, begin, end);
      data->SelectionStart = data->SelectionEnd = data->CursorPos;
      break;
    case a11y::Request::InsertText:
      data->InsertChars(byte_at(data, r.start), begin, end);
      break;
    case a11y::Request::DeleteText: {
      const int a = byte_at(data, r.start);
      const int b = r.end < 0 ? data->BufTextLen : byte_at(data, r.end);
      if (b > a) data->DeleteChars(a, b - a);
      break;
    }
    case a11y::Request::SetCaret:
      data->CursorPos = data->SelectionStart = data->SelectionEnd = byte_at(data, r.start);
      break;
    case a11y::Request::SetSelection:
      data->SelectionStart = byte_at(data, r.start);
      data->CursorPos = data->SelectionEnd = byte_at(data, r.end);
      break;
    default:
      break;
  }
}

int box_callback(ImGuiInputTextCallbackData* data) {
  auto* box = static_cast<BoxData*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    box->text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = box->text->data();
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && box->edit) {
    edit_buffer(*box->edit, data);
    box->edit.reset();
  }
  return 0;
}

// A reader's edit of a box nobody is typing in goes straight to its text, as
// a paste would. A caret has no place there until the box is focused.
bool edit_text(const a11y::Request& r, std::string& text) {
  auto at = [&](int c) {
    return utf8::prefix_bytes(text, static_cast<std::size_t>(std::max(0, c)));
  };
  switch (r.kind) {
    case a11y::Request::SetText:
      text = r.text;
      return true;
    case a11y::Request::InsertText:
      text.insert(at(r.start), r.text);
      return true;
    case a11y::Request::DeleteText: {
      const std::size_t a = at(r.start), b = r.end < 0 ? text.size() : at(r.end);
      if (b <= a) return false;
      text.erase(a, b - a);
      return true;
    }
    default:
      return false;
  }
}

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

// What a reader gets of a box: its text (a masked one as bullets), caret and
// selection. The caret lives in Dear ImGui's edit state while the box has
// one; this is the one place that knows.
void report_box(const TextBox& box, ImGuiID id, const std::string& text) {
  a11y::Node* n = a11y::report(box.id, box.password ? a11y::Role::PasswordText : a11y::Role::Text);
  if (!n) return;
  n->set_name(box.name ? box.name : "");
  const int count = static_cast<int>(utf8::count_chars(text));
  if (box.password) {
    static constexpr std::string_view BULLET = "\u2022";
    auto is_masked = [&](std::string_view t) {
      if (t.size() != static_cast<std::size_t>(count) * BULLET.size()) return false;
      for (std::size_t i = 0; i < t.size(); i += BULLET.size())
        if (t.substr(i, BULLET.size()) != BULLET) return false;
      return true;
    };
    if (!is_masked(n->text)) {  // built only when it differs: the node keeps its copy
      std::string masked;
      for (int i = 0; i < count; ++i) masked.append(BULLET);
      n->set_text(masked);
    }
  } else {
    n->set_text(text);
  }
  int caret = count, sel_a = 0, sel_b = 0;
  if (const ImGuiInputTextState* st = ImGui::GetInputTextState(id)) {
    caret = std::min(st->Stb.cursor, count);
    if (st->HasSelection()) {
      sel_a = std::min(st->Stb.select_start, count);
      sel_b = std::min(st->Stb.select_end, count);
    }
  }
  n->set_caret(caret);
  n->set_selection(sel_a, sel_b);
  std::uint16_t states = a11y::state::FOCUSABLE | a11y::state::EDITABLE;
  if (box.multiline) states |= a11y::state::MULTI_LINE;
  if (item_has_focus()) states |= a11y::state::FOCUSED;
  n->set_states(states);
  n->set_bounds(item_rect());
}

bool text_box(const Column& col, const TextBox& box, std::string& text) {
  ImGui::PushFont(font(box.size));
  ImGui::PushStyleColor(ImGuiCol_Text, box.color);
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
  const ImGuiID id = ImGui::GetID(box.id);
  BoxData data{&text, std::nullopt};
  bool edited = false;
  if (a11y::Tree* tree = a11y::tree()) {
    const bool active = ImGui::GetCurrentContext()->ActiveId == id;
    while (auto r = tree->take_edit(box.id)) {
      if (r->kind == a11y::Request::Focus) {
        if (!active) ImGui::SetKeyboardFocusHere();
      } else if (active) {
        data.edit = std::move(r);  // one per frame; the box applies it
        flags |= ImGuiInputTextFlags_CallbackAlways;
        break;
      } else {
        edited |= edit_text(*r, text);
      }
    }
  }
  ImVec2 size(col.width, 0);
  if (box.multiline) {
    flags |= ImGuiInputTextFlags_Multiline;
    // At least min_rows tall, growing a row per line so it never scrolls
    // vertically.
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    size.y = static_cast<float>(std::max(box.min_rows, lines)) * ImGui::GetTextLineHeight() +
             2 * ImGui::GetStyle().FramePadding.y;
  }
  if (box.password) flags |= ImGuiInputTextFlags_Password;
  ImGui::SetCursorPosX(col.left);
  const bool changed =
      ImGui::InputTextEx(box.id, box.hint, text.data(), static_cast<int>(text.capacity() + 1), size,
                         flags, box_callback, &data);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  report_box(box, id, text);
  return changed || edited;
}

void truncate_text_box(const char* id, std::string& text, std::size_t chars) {
  text.resize(utf8::prefix_bytes(text, chars));
  // While the box is active it edits its own copy; cut that too, or the next
  // keystroke would write the old text back.
  if (ImGuiInputTextState* st = ImGui::GetInputTextState(ImGui::GetID(id))) {
    if (static_cast<std::size_t>(st->CurLenW) > chars) {
      const int n = static_cast<int>(chars);
      st->TextW[n] = 0;
      st->CurLenW = n;
      st->CurLenA = static_cast<int>(text.size());
      if (st->TextA.Size > st->CurLenA) {
        std::copy(text.begin(), text.end(), st->TextA.Data);
        st->TextA[st->CurLenA] = 0;
      }
      st->CursorClamp();
    }
  }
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
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const float wrap = col.width - 2 * pad.x;
  const std::string_view text = visible_prefix(full_text, wrap);
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Text that the toolkit draws as it should read keeps the toolkit's
  // drawing; the rest is shaped (its first frame shows the box empty).
  const bool shaped = needs_shaping(text, *ImGui::GetFont());
  const std::optional<float> shaped_height = shaped ? shaped_text_height(text, wrap) : std::nullopt;
  const float text_height =
      shaped ? shaped_height.value_or(0) : ImGui::CalcTextSize(begin, end, false, wrap).y;
  const float height =
      std::max(text_height, static_cast<float>(min_rows) * ImGui::GetTextLineHeight());
  ImGui::SetCursorPosX(col.left);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 q(p.x + col.width, p.y + height + 2 * pad.y);
  ImGui::RenderFrame(p, q, ImGui::GetColorU32(ImGuiCol_FrameBg), true,
                     ImGui::GetStyle().FrameRounding);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (!shaped)
    dl->AddText(nullptr, 0, ImVec2(p.x + pad.x, p.y + pad.y), color, begin, end, wrap);
  else if (shaped_height)
    draw_shaped_text(dl, ImVec2(p.x + pad.x, p.y + pad.y), color);
  ImGui::Dummy(ImVec2(col.width, q.y - p.y));
  ImGui::PopFont();
  if (a11y::Node* n = a11y::report(name, a11y::Role::Text)) {
    n->set_name(name);
    n->set_text(full_text);  // all of it: a reader is not cut off by the panel
    n->set_states(a11y::state::READ_ONLY | a11y::state::MULTI_LINE);
    n->set_bounds({p.x, p.y, q.x - p.x, q.y - p.y});
  }
}

}  // namespace ui
