// The boxes' frame work: activation and focus as Dear ImGui's own text
// fields do it, keys and characters from its io, the picture re-made only
// when what it shows changes (on the worker when its glyphs may be cold),
// then selection, picture and caret on the draw list.
#include "text_box.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "a11y.hpp"
#include "layout.hpp"
#include "painter.hpp"
#include "text_edit.hpp"
#include "text_layout.hpp"
#include "theme.hpp"
#include "utf8.hpp"

namespace ui {
namespace {

// A picture's key: it is made again only when one of these changes.
struct Shown {
  std::string text;
  bool masked = false, hint = false;
  float px = 0, wrap = 0, dx = 0, dy = 0;
  int width = 0, height = 0;
  ImU32 color = 0;
  bool operator==(const Shown&) const = default;
};

struct Box {
  text::TextEdit edit;
  std::unique_ptr<text::TextLayout> hint;  // made when a hint first shows
  ImTextureID texture = nullptr;
  Shown shown;            // what the texture shows
  std::uint64_t job = 0;  // the picture on its way from the worker; 0 for none
  Shown queued;           // what that one will show
  float scroll_x = 0;     // one-line boxes: pixels of text scrolled out to the left
  bool dragging = false;
  std::optional<std::string> pending_text;
  std::optional<std::size_t> pending_caret;
  std::optional<std::pair<std::size_t, std::size_t>> pending_selection;  // anchor, caret
  // A text whose glyphs may be cold waits until the worker has laid it out
  // once: a paste into an editable box, a new text in a read-only one.
  std::optional<std::string> held_paste;
  std::string warming;         // the text the worker lays out, or last laid out
  std::uint64_t warm_job = 0;  // that request; 0 once it is done
  ImGuiID imgui_id = 0;
};

struct Boxes {
  TextureService* textures = nullptr;
  std::unique_ptr<text::Painter> painter;  // null: every picture is painted in the frame
  std::uint64_t jobs = 0;
  std::map<std::string, std::unique_ptr<Box>, std::less<>> boxes;
  std::vector<DrawnBox> drawn;
  bool window_focused = true;
};

Boxes& boxes() {
  static Boxes b;
  return b;
}

Box& box_for(std::string_view id) {
  auto& map = boxes().boxes;
  auto it = map.find(id);
  if (it == map.end()) it = map.emplace(std::string(id), std::make_unique<Box>()).first;
  return *it->second;
}

bool pressed(ImGuiKey key) {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true);
}

void append_utf8(std::string& out, unsigned c) {
  char buf[5] = {};
  ImTextCharToUtf8(buf, c);
  out += buf;
}

// Pasted text keeps what a box can hold: no control characters but line
// breaks in a multi-line box.
std::string filter_paste(std::string_view s, bool multiline) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && !(c == '\n' && multiline)) continue;
    out += c;
  }
  return out;
}

// How many bytes `to` has that `from` does not, around their common head
// and tail: what one edit inserted.
std::size_t inserted_bytes(std::string_view from, std::string_view to) {
  const std::size_t n = std::min(from.size(), to.size());
  std::size_t head = 0;
  while (head < n && from[head] == to[head]) ++head;
  std::size_t tail = 0;
  while (tail < n - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail]) ++tail;
  return to.size() - head - tail;
}

// Whether `to` in place of `from` may bring glyphs never drawn, whose first
// measuring and rendering take longer than a frame: more than a keystroke's
// worth inserted (a typed or composed character, an emoji sequence), and not
// all ASCII, which is the program's own outline face, quick even cold (an
// armoured message shows in the frame its run ends).
bool may_be_cold(std::string_view from, std::string_view to) {
  constexpr std::size_t KEYSTROKE_BYTES = 32;
  return inserted_bytes(from, to) > KEYSTROKE_BYTES &&
         !std::all_of(to.begin(), to.end(), [](char c) { return (c & 0x80) == 0; });
}

// Whether the box may take `to` in place of `from` in this frame: its glyphs
// are warm, or the worker has laid `to` out once, so they are measured.
// Otherwise asks the worker to (once) and says no.
bool warm_enough(std::string_view id, Box& b, std::string_view from, const std::string& to,
                 float px) {
  Boxes& all = boxes();
  if (!all.painter || !may_be_cold(from, to)) return true;
  if (b.warming == to) return b.warm_job == 0;
  b.warming = to;
  b.warm_job = ++all.jobs;
  text::PaintJob job{.kind = text::PaintJob::Kind::Warm,
                     .key = std::string(id),
                     .number = b.warm_job,
                     .text = to,
                     .px = px};
  all.painter->submit(std::move(job));
  return false;
}

bool any_key_pressed() {
  const ImGuiIO& io = ImGui::GetIO();
  for (int k = 0; k < IM_ARRAYSIZE(io.KeysDown); ++k)
    if (ImGui::IsKeyPressed(k, true)) return true;
  return !io.InputQueueCharacters.empty();
}

// Keys, characters and the clipboard while the box has the keyboard.
// Returns whether the text changed.
bool handle_keys(Box& b, const TextBox& look, float px, bool& deactivate) {
  ImGuiIO& io = ImGui::GetIO();
  text::TextEdit& e = b.edit;
  const std::string before = e.text();
  // Keys pressed while a paste waits for the worker come after it, in order.
  if (b.held_paste && any_key_pressed()) e.paste(*std::exchange(b.held_paste, std::nullopt));
  const bool ctrl = io.KeyCtrl, shift = io.KeyShift;
  const bool editable = !look.read_only;
  using text::Move;
  if (pressed(ImGuiKey_LeftArrow)) e.move(ctrl ? Move::WordLeft : Move::Left, shift);
  if (pressed(ImGuiKey_RightArrow)) e.move(ctrl ? Move::WordRight : Move::Right, shift);
  if (look.multiline && pressed(ImGuiKey_UpArrow)) e.move(Move::Up, shift);
  if (look.multiline && pressed(ImGuiKey_DownArrow)) e.move(Move::Down, shift);
  if (pressed(ImGuiKey_Home)) e.move(ctrl ? Move::TextStart : Move::LineStart, shift);
  if (pressed(ImGuiKey_End)) e.move(ctrl ? Move::TextEnd : Move::LineEnd, shift);
  if (pressed(ImGuiKey_Escape)) deactivate = true;
  if (editable && pressed(ImGuiKey_Backspace)) e.backspace(ctrl);
  if (editable && pressed(ImGuiKey_Delete)) e.del(ctrl);
  if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) {
    if (look.multiline && editable)
      e.insert("\n");
    else
      deactivate = true;
  }
  if (ctrl && !io.KeyAlt) {
    // A masked box gives nothing away: no copy, no cut.
    const bool may_copy = !look.password && e.has_selection() && look.clipboard;
    if (pressed(ImGuiKey_A)) e.select_all();
    if (pressed(ImGuiKey_C) && may_copy) look.clipboard->set_text(e.selected());
    if (pressed(ImGuiKey_X) && may_copy && editable) {
      look.clipboard->set_text(e.selected());
      e.erase_selection();
    }
    if (pressed(ImGuiKey_V) && editable && look.clipboard)
      if (const auto pasted = look.clipboard->text()) {
        std::string text = filter_paste(*pasted, look.multiline);
        if (look.password || warm_enough(look.id, b, {}, text, px))
          e.paste(text);
        else
          b.held_paste = std::move(text);
      }
    if (pressed(ImGuiKey_Z) && editable) shift ? e.redo() : e.undo();
    if (pressed(ImGuiKey_Y) && editable) e.redo();
  } else if (editable && !io.InputQueueCharacters.empty()) {
    std::string typed;
    for (ImWchar c : io.InputQueueCharacters)
      if (c >= 0x20 && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF)) append_utf8(typed, c);
    e.insert(typed);
  }
  io.InputQueueCharacters.resize(0);
  return e.text() != before;
}

// The caret's position in the picture's coordinates kept inside a one-line
// box's inner width.
void keep_caret_in_view(Box& b, float inner_w) {
  const float x = b.edit.layout().caret(b.edit.caret()).x;
  const float margin = 2;
  if (x - b.scroll_x > inner_w - margin) b.scroll_x = x - inner_w + margin;
  if (x - b.scroll_x < 0) b.scroll_x = x;
  const float over = b.edit.layout().width() - inner_w + margin;
  b.scroll_x = std::clamp(b.scroll_x, 0.0f, std::max(0.0f, over));
}

text::Rgba to_rgba(ImU32 c) {
  return {static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT),
          static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT),
          static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT),
          static_cast<std::uint8_t>(c >> IM_COL32_A_SHIFT)};
}

// Whether the glyphs of `want` are warm after the last picture's, at the
// same size.
bool glyphs_warm(const Shown& last, const Shown& want) {
  if (want.hint || want.masked) return true;             // the hint's Latin and the bullets
  if (last.px != 0 && last.px != want.px) return false;  // 0: nothing shown yet
  return !may_be_cold(last.text, want.text);
}

void show(Box& b, const text::Picture& pic, Shown shown) {
  TextureService& textures = *boxes().textures;
  ImTextureID fresh = nullptr;
  if (!pic.rgba.empty())
    fresh = textures.create(PixelFormat::Rgba32, pic.width, pic.height, pic.rgba.data());
  if (b.texture) textures.destroy(b.texture);
  b.texture = fresh;
  b.shown = std::move(shown);
}

// Re-makes the picture if what it shows changed: in the frame when its
// glyphs are warm, otherwise on the worker while the last picture stays.
void update_picture(std::string_view id, Box& b, const text::TextLayout& layout, Shown want) {
  Boxes& all = boxes();
  if (!all.textures) return;
  if (b.job && want == b.queued) return;  // on its way
  if (b.texture && want == b.shown) {
    b.job = 0;  // back to what shows: whatever the worker brings is stale
    return;
  }
  if (all.painter && !glyphs_warm(b.shown, want)) {
    b.job = ++all.jobs;
    b.queued = want;
    all.painter->submit({text::PaintJob::Kind::Paint, std::string(id), b.job, want.text, want.px,
                         want.wrap, want.masked, want.width, want.height, want.dx, want.dy,
                         to_rgba(want.color)});
    return;
  }
  b.job = 0;
  show(b, text::paint(layout, want.width, want.height, want.dx, want.dy, to_rgba(want.color)),
       std::move(want));
}

// Pictures the worker finished, shown if their box still waits for them.
void take_painted() {
  Boxes& all = boxes();
  if (!all.painter) return;
  for (text::Painted& p : all.painter->take()) {
    auto it = all.boxes.find(p.key);
    if (it == all.boxes.end()) continue;
    Box& b = *it->second;
    if (p.kind == text::PaintJob::Kind::Warm) {
      if (b.warm_job == p.number) b.warm_job = 0;
      continue;
    }
    if (b.job != p.number) continue;
    b.job = 0;
    show(b, p.picture, std::move(b.queued));
  }
}

DrawnBox describe(std::string_view id, const Box& b, const text::TextLayout& layout, ImVec2 min,
                  ImVec2 max, ImVec2 origin, int size, bool editable) {
  DrawnBox d{std::string(id), b.texture, min, max, b.shown.color, size, b.shown.hint, editable, {}};
  for (const auto& l : layout.lines())
    d.lines.push_back({l.shown, ImVec2(origin.x + l.rect.x, origin.y + l.rect.y), l.rect.w});
  return d;
}

// Focus as Dear ImGui's own text fields take it: a click, Tab, or keyboard
// navigation's activation; a click elsewhere or Escape gives it up.
bool update_focus(ImGuiID id, bool hovered, bool multiline) {
  ImGuiContext& g = *GImGui;
  const bool by_tab = (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0;
  const bool by_nav = g.ActiveId != id &&
                      (g.NavActivateInputId == id ||
                       (g.NavActivateId == id && g.NavInputSource == ImGuiInputSource_Keyboard));
  const bool clicked = hovered && g.IO.MouseClicked[0];
  const bool activate = clicked || by_tab || by_nav;
  if (g.ActiveId != id && activate) {
    ImGui::SetActiveID(id, g.CurrentWindow);
    ImGui::SetFocusID(id, g.CurrentWindow);
    ImGui::FocusWindow(g.CurrentWindow);
  }
  if (g.ActiveId == id) {
    // The arrows, Home, End and Escape are the box's while it has the keyboard.
    g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
    if (multiline) g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
    g.ActiveIdUsingNavInputMask |= (1 << ImGuiNavInput_Cancel);
    g.ActiveIdUsingKeyInputMask |= (ImU64(1) << ImGuiKey_Home) | (ImU64(1) << ImGuiKey_End);
    // A click on a button drawn before the box reaches it in the same frame.
    g.ActiveIdAllowOverlap = true;
    if (g.IO.MouseClicked[0] && !hovered) ImGui::ClearActiveID();
  }
  return g.ActiveId == id;
}

// A screen reader's requests for this box, taken before the box meets its
// bound string: an edit goes to the text as a paste would, a caret or a
// selection to the box, focus through Dear ImGui's own tabbing. Positions
// come in characters.
bool take_reader_requests(Box& b, const TextBox& look, std::string& bound) {
  a11y::Tree* tree = a11y::tree();
  if (!tree) return false;
  bool edited = false;
  while (auto r = tree->take_edit(look.id)) {
    const auto at = [&](int chars) {
      return utf8::prefix_bytes(bound, static_cast<std::size_t>(std::max(0, chars)));
    };
    switch (r->kind) {
      case a11y::Request::Focus:
        ImGui::SetKeyboardFocusHere();
        break;
      case a11y::Request::SetText:
        bound = r->text;
        edited = true;
        break;
      case a11y::Request::InsertText:
        bound.insert(at(r->start), r->text);
        edited = true;
        break;
      case a11y::Request::DeleteText: {
        const std::size_t a = at(r->start), z = r->end < 0 ? bound.size() : at(r->end);
        if (z > a) {
          bound.erase(a, z - a);
          edited = true;
        }
        break;
      }
      case a11y::Request::SetCaret:
        b.pending_caret = at(r->start);
        break;
      case a11y::Request::SetSelection:
        b.pending_selection = {at(r->start), at(r->end)};
        break;
      default:
        break;
    }
  }
  return edited;
}

// What a reader gets of an editable box: its text (a masked one as bullets,
// one a character), caret and selection in characters, focus and place.
void report_box(const Box& b, const TextBox& look, const std::string& bound, const ImRect& bb,
                bool active) {
  a11y::Node* n =
      a11y::report(look.id, look.password ? a11y::Role::PasswordText : a11y::Role::Text);
  if (!n) return;
  n->set_name(look.name ? look.name : "");
  const auto chars = [&](std::size_t byte) {
    return static_cast<int>(utf8::count_chars(std::string_view(bound).substr(0, byte)));
  };
  if (look.password) {
    // A password node only ever holds bullets, so its length tells whether
    // it still matches; built only when it differs, as the node keeps a copy.
    const std::size_t count = utf8::count_chars(bound);
    if (n->text.size() != count * text::MASK_BULLET.size()) {
      std::string masked;
      for (std::size_t i = 0; i < count; ++i) masked.append(text::MASK_BULLET);
      n->set_text(masked);
    }
  } else {
    n->set_text(bound);
  }
  n->set_caret(chars(b.edit.caret()));
  if (b.edit.has_selection())
    n->set_selection(chars(b.edit.sel_start()), chars(b.edit.sel_end()));
  else
    n->set_selection(0, 0);
  std::uint16_t states = a11y::state::FOCUSABLE | a11y::state::EDITABLE;
  if (look.multiline) states |= a11y::state::MULTI_LINE;
  if (active) states |= a11y::state::FOCUSED;
  n->set_states(states);
  n->set_bounds({bb.Min.x, bb.Min.y, bb.GetWidth(), bb.GetHeight()});
}

void handle_mouse(Box& b, bool hovered, bool active, ImVec2 text_origin, bool extend) {
  ImGuiIO& io = ImGui::GetIO();
  text::TextLayout& layout = b.edit.layout();
  const auto at = [&] {
    return layout.hit(io.MousePos.x - text_origin.x + b.scroll_x, io.MousePos.y - text_origin.y);
  };
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  if (!active) {
    b.dragging = false;
    return;
  }
  if (hovered && io.MouseClicked[0]) {
    if (io.MouseDoubleClicked[0]) {
      b.edit.select_word_at(at());
      b.dragging = false;
    } else {
      b.edit.set_caret(at(), extend);
      b.dragging = true;
    }
  } else if (b.dragging && io.MouseDown[0]) {
    b.edit.set_caret(at(), true);
  }
  if (!io.MouseDown[0]) b.dragging = false;
}

}  // namespace

void set_text_box_services(TextureService* textures) {
  release_text_boxes();
  boxes().textures = textures;
}

void set_text_box_worker(std::function<void()> wake) {
  boxes().painter = std::make_unique<text::Painter>(std::move(wake));
}

void release_text_boxes() {
  Boxes& all = boxes();
  all.painter.reset();  // first: nothing it finishes may reach a texture after this
  for (auto& [id, b] : all.boxes)
    if (b->texture && all.textures) all.textures->destroy(b->texture);
  all.boxes.clear();
  all.drawn.clear();
}

void begin_text_box_frame() {
  boxes().drawn.clear();
  take_painted();
}

void set_window_focused(bool focused) {
  boxes().window_focused = focused;
}

const std::vector<DrawnBox>& drawn_text_boxes() {
  return boxes().drawn;
}

bool text_box(const Column& col, const TextBox& look, std::string& bound) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  Box& b = box_for(look.id);
  const ImGuiID id = window->GetID(look.id);
  bool changed = !look.read_only && take_reader_requests(b, look, bound);
  if (b.pending_text) {
    bound = std::move(*b.pending_text);
    b.pending_text.reset();
    changed = true;
  }
  const float px = pt(static_cast<float>(look.size));
  // A read-only box keeps its last text until the new one's glyphs are warm.
  const bool held = look.read_only && b.edit.text() != bound &&
                    !warm_enough(look.id, b, b.edit.text(), bound, px);
  if (!held) {
    b.edit.set_text(bound);        // an edit from outside; nothing when it is the box's own
    if (b.edit.text() != bound) {  // broken UTF-8, mended
      bound = b.edit.text();
      changed = true;
    }
  }
  if (b.pending_caret) b.edit.set_caret(*std::exchange(b.pending_caret, std::nullopt));
  if (b.pending_selection) {
    const auto [anchor, caret] = *std::exchange(b.pending_selection, std::nullopt);
    b.edit.select(anchor, caret);
  }

  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 pad = style.FramePadding;
  const float inner_w = col.width - 2 * pad.x;
  text::TextLayout& layout = b.edit.layout();
  layout.configure(px, look.multiline ? inner_w : 0, look.password);
  if (b.held_paste && b.warm_job == 0 && b.warming == *b.held_paste) {
    b.edit.paste(*std::exchange(b.held_paste, std::nullopt));
    bound = b.edit.text();
    changed = true;
  }

  // At least min_rows lines of the labels' height, growing with the text so
  // the box never scrolls vertically.
  const float rows = static_cast<float>(look.multiline ? std::max(1, look.min_rows) : 1) * px;
  const float inner_h = look.multiline ? std::max(rows, layout.height()) : rows;
  ImGui::SetCursorPosX(col.left);
  const ImVec2 p = window->DC.CursorPos;
  const ImRect bb(p, ImVec2(p.x + col.width, p.y + inner_h + 2 * pad.y));
  ImGui::ItemSize(bb, pad.y);
  if (!ImGui::ItemAdd(bb, id, &bb, look.read_only ? ImGuiItemFlags_None : ImGuiItemFlags_Inputable))
    return changed;
  const bool hovered = ImGui::ItemHoverable(bb, id);
  const bool active = !look.read_only && update_focus(id, hovered, look.multiline);
  b.imgui_id = id;

  // One line stands centred in a box of the labels' height.
  const ImVec2 origin(
      std::round(bb.Min.x + pad.x),
      std::round(bb.Min.y + pad.y + (look.multiline ? 0 : (inner_h - layout.line_height()) / 2)));
  handle_mouse(b, hovered, active, origin, g.IO.KeyShift);
  if (active) {
    bool deactivate = false;
    if (handle_keys(b, look, px, deactivate)) {
      bound = b.edit.text();
      changed = true;
    }
    if (deactivate) ImGui::ClearActiveID();
  }
  if (!look.multiline) keep_caret_in_view(b, inner_w);

  // The picture: the text, or the hint while it is empty.
  // What the box holds: `bound` itself, or the last text while a new one
  // waits for its glyphs, which the picture keeps showing meanwhile.
  const std::string& held_text = b.edit.text();
  const bool hint = held_text.empty() && look.hint;
  if (hint && !b.hint) b.hint = std::make_unique<text::TextLayout>();
  if (hint) {
    b.hint->configure(px, look.multiline ? inner_w : 0, false);
    b.hint->set_text(look.hint);
  }
  const text::TextLayout& shown_layout = hint ? *b.hint : layout;
  const float visible_h = std::max(0.0f, ImGui::GetIO().DisplaySize.y - bb.Min.y);
  const int width = static_cast<int>(std::ceil(bb.GetWidth()));
  const int height = static_cast<int>(std::ceil(std::min(bb.GetHeight(), visible_h)));
  Shown want{hint ? std::string(look.hint) : held_text,
             look.password,
             hint,
             px,
             look.multiline ? inner_w : 0,
             origin.x - bb.Min.x - (hint ? 0 : b.scroll_x),
             origin.y - bb.Min.y,
             width,
             height,
             hint ? ImGui::GetColorU32(ImGuiCol_TextDisabled) : look.color};
  update_picture(look.id, b, shown_layout, std::move(want));

  ImDrawList* dl = window->DrawList;
  ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true,
                     style.FrameRounding);
  dl->PushClipRect(bb.Min, bb.Max, true);
  const ImVec2 text_at(origin.x - b.scroll_x, origin.y);
  if (active) {  // as Dear ImGui's fields: a selection shows while the box has the keyboard
    const ImU32 sel = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    for (const text::Rect& r : layout.selection(b.edit.sel_start(), b.edit.sel_end()))
      dl->AddRectFilled(ImVec2(text_at.x + r.x, text_at.y + r.y),
                        ImVec2(text_at.x + r.x + r.w, text_at.y + r.y + r.h), sel);
  }
  if (b.texture)
    dl->AddImage(
        b.texture, bb.Min,
        ImVec2(bb.Min.x + static_cast<float>(width), bb.Min.y + static_cast<float>(height)));
  if (active && boxes().window_focused) {  // steady: an idle window draws no frames
    const text::Rect c = layout.caret(b.edit.caret());
    const float x = std::round(text_at.x + c.x);
    dl->AddRectFilled(ImVec2(x, text_at.y + c.y),
                      ImVec2(x + std::max(1.0f, pt(1)), text_at.y + c.y + c.h), look.color);
  }
  dl->PopClipRect();
  boxes().drawn.push_back(describe(look.id, b, shown_layout, bb.Min, bb.Max,
                                   hint ? origin : text_at, look.size, !look.read_only));
  if (!look.read_only) report_box(b, look, bound, bb, active);
  return changed;
}

std::optional<TextBoxView> text_box_view(std::string_view id) {
  auto& map = boxes().boxes;
  auto it = map.find(id);
  if (it == map.end()) return std::nullopt;
  const text::TextEdit& e = it->second->edit;
  const bool masked = it->second->shown.masked;
  TextBoxView v;
  v.masked = masked;
  if (!masked) v.text = e.text();
  v.caret = e.caret();
  v.selection_start = e.sel_start();
  v.selection_end = e.sel_end();
  v.focused = GImGui && it->second->imgui_id != 0 && GImGui->ActiveId == it->second->imgui_id;
  return v;
}

bool set_text_box_text(std::string_view id, std::string_view text) {
  auto& map = boxes().boxes;
  auto it = map.find(id);
  if (it == map.end()) return false;
  it->second->pending_text = std::string(text);
  return true;
}

bool set_text_box_caret(std::string_view id, std::size_t byte) {
  auto& map = boxes().boxes;
  auto it = map.find(id);
  if (it == map.end()) return false;
  it->second->pending_caret = byte;
  return true;
}

}  // namespace ui
