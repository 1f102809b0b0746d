// The output box's text when the toolkit cannot draw it as it should read:
// right-to-left scripts, scripts that join or form conjuncts, combining
// marks, emoji sequences and characters the program's font lacks. Laid out
// once per text with the text engine, drawn from its own glyph atlas.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui_services.hpp"

namespace ui {

// Where the atlas goes and where faces for missing characters are looked for
// (`finder` may be null: the program's font alone). Set by the shell before
// the first frame; both must outlive the shaped text or the next call.
// Without it every text takes the toolkit's path.
void set_shaped_text_services(TextureService* textures, FontFinder* finder);
// Frees the atlas's texture, the faces and the layout (before the renderer
// goes away).
void reset_shaped_text();

// Whether `text` must take the shaped path to read right in `font`: some
// character that is not plain left-to-right text the toolkit's font covers.
bool needs_shaping(std::string_view text, const ImFont& font);

// The height (pixels) a shaped text takes at the current font's size when
// wrapped at `wrap`, or nothing while its layout is not ready yet (a new
// text is laid out in the frame after it first shows, so the frame that
// completes a run stays short).
std::optional<float> shaped_text_height(std::string_view text, float wrap);
// Draws the text laid out by shaped_text_height at `origin` (top left of the
// first line, pixels) in `color`.
void draw_shaped_text(ImDrawList* dl, ImVec2 origin, ImU32 color);

// What the shaped path did in this frame, read (and cleared) once the frame
// is drawn.
struct ShapedFrame {
  bool drew_output = false;  // the output box took the shaped path
  bool layout_owed = false;  // a new text's layout was put off: another frame must follow at once
};
ShapedFrame take_shaped_frame();

// Figures for tests and measurements.
struct ShapedStats {
  ImTextureID texture;       // the atlas's, null before the first shaped text
  int atlas_side;            // pixels
  std::size_t atlas_glyphs;  // rasterised so far
  int layouts;               // made since the services were set
};
ShapedStats shaped_text_stats();

}  // namespace ui
