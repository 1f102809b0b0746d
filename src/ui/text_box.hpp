// Brindova's own text boxes on the Pango engine: the editable input and key
// boxes and the read-only output box. Each keeps its buffer and picture
// across frames by id; the bound string stays the truth, so an edit made
// from outside (a cut, AUTO) shows in the box at once.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui_services.hpp"

namespace ui {

// Where the boxes' pictures go; null drops them. Set before the first box.
void set_text_box_services(TextureService* textures);
// From here on, a picture whose text is more than a keystroke away from the
// box's last one is painted on a worker thread, the last picture showing
// meanwhile; `wake` asks for a frame once one is ready and must be safe to
// call from any thread. Without it every picture is painted in its frame.
void set_text_box_worker(std::function<void()> wake);
// Stops the worker, returns every picture's texture and forgets the boxes
// (before the renderer goes away).
void release_text_boxes();
// At the start of a frame: forgets what the last frame drew.
void begin_text_box_frame();
// Whether the window has the keyboard (the shell tells): the caret is drawn
// only while it has, and the box too.
void set_window_focused(bool focused);

// What a box drew in the last frame, line by line: for tests and for
// assistive technology.
struct DrawnBox {
  std::string id;
  ImTextureID texture = nullptr;  // null while the box shows nothing
  ImVec2 min, max;                // the framed rectangle, pixels
  ImU32 color = 0;                // of the text, or of the hint
  int size = 0;                   // points
  bool hint = false;
  bool editable = false;
  struct Line {
    std::string text;  // as shown: bullets where masked
    ImVec2 pos;        // left edge of its ink extent, top of the line
    float width;
  };
  std::vector<Line> lines;
};
const std::vector<DrawnBox>& drawn_text_boxes();

// A box as assistive technology sees it (the key box masked gives no text).
struct TextBoxView {
  std::string text;
  std::size_t caret = 0;  // bytes
  std::size_t selection_start = 0, selection_end = 0;
  bool focused = false;
  bool masked = false;
};
std::optional<TextBoxView> text_box_view(std::string_view id);
// A text or caret set from outside: applied when the box is next drawn, and
// written to its bound string then.
bool set_text_box_text(std::string_view id, std::string_view text);
bool set_text_box_caret(std::string_view id, std::size_t byte);

}  // namespace ui
