// The working screen: input with its counter, key with AUTO, SHOW and COPY
// KEY, the two actions, the run's status and progress, the output with COPY,
// the error line and the character statistic. Everything follows from the
// state; nothing is kept.
#include <algorithm>
#include <cmath>
#include <string>

#include "format.hpp"
#include "layout.hpp"
#include "render.hpp"
#include "utf8.hpp"

namespace ui {
namespace {

constexpr const char* INPUT_ID = "##input";

void draw_heading(const Column& col) {
  space(12);
  a11y::next_label("BRINDOVA", a11y::Role::Heading);
  label(col, "BRINDOVA", 22, COLOR_ACCENT);
  space(4);
  label(col, "compress \u00b7 encrypt \u00b7 encode", 11, COLOR_MUTED);
  space(24);
}

void draw_input(const Column& col, app::AppState& state, Clipboard& clipboard) {
  label(col, "INPUT", 10, COLOR_MUTED);
  space(4);
  // The count from before this frame's edit: a paste shows its full length on
  // the next frame, and is cut after that frame's box.
  const std::size_t n = utf8::count_chars(state.input);
  text_box(col,
           {.id = INPUT_ID,
            .hint = "Enter text to encode, or paste encoded text to decode...",
            .multiline = true,
            .min_rows = 4,
            .clipboard = &clipboard,
            .name = "INPUT"},
           state.input);
  const bool full = n >= cipher::MAX_INPUT_CHARS;
  // The box takes the cut text as its own in the next frame.
  state.limit_input(n);
  space(2);
  const std::string counter = std::to_string(n) + " / " + std::to_string(cipher::MAX_INPUT_CHARS);
  a11y::describe_last(counter);  // a reader hears the count with the box
  a11y::next_label("counter", a11y::Role::Label, true);
  label(col, counter, 10, full ? COLOR_ERROR : COLOR_MUTED, Align::Right);
  space(16);
}

// Row: "KEY", 8 points, then AUTO, SHOW or HIDE and, for a key, COPY KEY,
// 8 points apart, all centred vertically on the tallest item.
void draw_key(const Column& col, app::AppState& state, Clipboard& clipboard) {
  const ButtonLook look = outlined(9);
  const float row_top = ImGui::GetCursorPosY();
  const float button_h = button_size("AUTO", look).y;
  const ImVec2 key_size = text_size("KEY", 10);
  const float row_h = std::max(button_h, key_size.y);
  label_at(ImVec2(col.left, row_top + (row_h - key_size.y) / 2), "KEY", 10, COLOR_MUTED);
  float x = col.left + key_size.x + pt(8);
  auto next_button = [&](const char* id) {
    ImGui::SetCursorPos(ImVec2(x, row_top + (row_h - button_h) / 2));
    x += button_size(id, look).x + pt(8);
    return button(id, look);
  };
  const bool has_key = !state.key.empty();
  if (next_button("AUTO")) state.auto_key();
  if (next_button(state.key_shown ? "HIDE###show" : "SHOW###show")) state.toggle_key_shown();
  if (has_key && next_button(state.key_copied ? "COPIED###copy-key" : "COPY KEY###copy-key"))
    state.copy_key(clipboard);
  ImGui::SetCursorPosY(row_top + row_h + ImGui::GetStyle().ItemSpacing.y);

  space(4);
  // Shown, the box is a plain one whose text can be selected and copied; the
  // same id keeps an edit in progress going across the switch.
  if (text_box(col,
               {.id = "##key",
                .hint = "Enter key...",
                .password = !state.key_shown,
                .clipboard = &clipboard,
                .name = "KEY"},
               state.key))
    state.key_copied = false;  // the key on the clipboard, if any, is another one now
  space(16);
}

void draw_actions(const Column& col, app::AppState& state) {
  const float row_top = ImGui::GetCursorPosY();
  ImGui::SetCursorPosX(col.left);
  if (button("ENCODE",
             {.size = 12, .caption = COLOR_BG, .fill = COLOR_ACCENT, .fixed_size = {120, 32}}))
    state.encode();
  ImGui::SetCursorPos(ImVec2(col.left + pt(120 + 8), row_top));
  if (button("DECODE", {.size = 12,
                        .caption = COLOR_TEXT,
                        .fill = COLOR_SURFACE,
                        .outline_width = 1.0f,
                        .outline_color = COLOR_ACCENT,
                        .fixed_size = {120, 32}}))
    state.decode();
  space(20);
}

// Dots that move on three times a second through four phases; always three
// characters, so the line keeps its width.
const char* status_suffix(float elapsed) {
  const float k = elapsed * 3.0f;
  const int phase = (std::isnan(k) || k < 0) ? 0 : static_cast<int>(std::fmod(std::floor(k), 4.0f));
  static constexpr const char* SUFFIXES[] = {"   ", ".  ", ".. ", "..."};
  return SUFFIXES[phase];
}

void draw_status(const Column& col, const app::AppState& state) {
  const float elapsed = state.seconds_since(*state.run_started);
  const std::string_view phrase = state.run_is_decode ? app::DECODING_PHRASE : app::ENCODING_PHRASE;
  a11y::next_label("status");
  label(col, std::string(phrase) + status_suffix(elapsed), 11, COLOR_MUTED);
  space(6);

  // The strip: a 560 × 2 rectangle, progress read afresh.
  const float p = std::min(state.seconds_since(*state.run_started) / state.run_duration, 1.0f);
  ImGui::SetCursorPosX(col.left);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 size(col.width, pt(2));
  ImGui::Dummy(size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, ImVec2(a.x + size.x, a.y + size.y), COLOR_SURFACE);
  if (p > 0) dl->AddRectFilled(a, ImVec2(a.x + size.x * p, a.y + size.y), COLOR_ACCENT);
}

void draw_output(const Column& col, app::AppState& state, Clipboard& clipboard) {
  label(col, "OUTPUT", 10, COLOR_MUTED);
  space(4);
  read_only_box(col, state.output, BOX_SIZE, COLOR_OUTPUT, 3, "OUTPUT");
  space(8);
  if (centered_button(col, state.copied ? "COPIED###copy" : "COPY###copy", outlined(11)))
    state.copy_output(clipboard);
}

void draw_statistic(const Column& col, std::int32_t d) {
  a11y::next_label("statistic");
  label(col, app::statistic_text(d), 10, d > 0 ? COLOR_ACCENT : COLOR_MUTED, Align::Right);
}

}  // namespace

void render_normal(app::AppState& state, Clipboard& clipboard) {
  const Column col = begin_column();
  draw_heading(col);
  draw_input(col, state, clipboard);
  draw_key(col, state, clipboard);
  draw_actions(col, state);
  if (state.run_started) draw_status(col, state);
  if (!state.output.empty()) draw_output(col, state, clipboard);
  if (state.error) {
    space(12);
    a11y::next_label("error", a11y::Role::Alert);
    label(col, "! " + *state.error, 12, COLOR_ERROR);
  }
  if (state.char_delta) {
    space(12);
    draw_statistic(col, *state.char_delta);
  }
  space(16);
}

}  // namespace ui
