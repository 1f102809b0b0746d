// The handful of layout pieces every screen is built from: a centred column,
// vertical space, labels, styled buttons and text boxes bound to std::string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "a11y.hpp"
#include "theme.hpp"
#include "ui_services.hpp"

namespace ui {

// CONTENT_WIDTH wide and centred in the current window, in window-local
// coordinates; in a narrower window it keeps its width and both sides are cut.
struct Column {
  float left;
  float width;
  float right() const { return left + width; }
};
Column begin_column();

// Extra vertical space, on top of the style's item spacing.
void space(float points);

enum class Align { Center, Left, Right };

// Size of a one-line text in the monospace family at `size` points.
ImVec2 text_size(std::string_view text, int size);
// A one-line label at a window-local position (rows, the footer).
void label_at(ImVec2 pos, std::string_view text, int size, ImU32 color);

// A label in the monospace family; a text wider than the column wraps.
void label(const Column& col, std::string_view text, int size, ImU32 color,
           Align align = Align::Center);

struct ButtonLook {
  int size;                            // caption size in points
  ImU32 caption;                       // caption colour, in every state
  std::optional<ImU32> fill;           // used in every state; else the theme's
  std::optional<float> outline_width;  // with outline_color; else the theme's
  ImU32 outline_color = 0;
  ImVec2 fixed_size{0, 0};  // points; 0 takes the caption's size
  bool frame = true;        // false: no fill, border or pressed look
  a11y::Role role = a11y::Role::PushButton;
};

// The quiet button of the program: muted caption and 1-point muted outline on
// a transparent fill.
inline ButtonLook outlined(int size) {
  return {.size = size,
          .caption = COLOR_MUTED,
          .fill = COLOR_TRANSPARENT,
          .outline_width = 1.0f,
          .outline_color = COLOR_MUTED};
}

// The size a button will take, for laying out rows before drawing them.
ImVec2 button_size(std::string_view caption, const ButtonLook& look);
// `id` is the caption, optionally followed by "###stable-id".
bool button(const char* id, const ButtonLook& look);
// A button centred in the column.
bool centered_button(const Column& col, const char* id, const ButtonLook& look);

// Options of a text box bound to a std::string.
struct TextBox {
  const char* id;
  const char* hint = nullptr;
  int size = BOX_SIZE;
  ImU32 color = COLOR_TEXT;
  bool multiline = false;
  int min_rows = 1;
  bool password = false;   // one bullet per grapheme cluster, and no copying
  bool read_only = false;  // no caret, selection or editing
  Clipboard* clipboard = nullptr;
  const char* name = nullptr;  // what a screen reader calls it: the label above it
};
// Returns whether the text changed this frame (text_box.cpp).
bool text_box(const Column& col, const TextBox& box, std::string& text);

// A framed box that shows a text wrapped at the column width, with no cursor,
// selection or editing.
// `name` is what a screen reader calls it.
void read_only_box(const Column& col, std::string_view text, int size, ImU32 color, int min_rows,
                   std::string_view name = {});

}  // namespace ui
