// The labels' and buttons' font: the built-in monospace face baked by Dear
// ImGui at every size the screens use, Latin-1 only (the program's own texts
// need nothing else). User text goes through the Pango engine instead.
#pragma once

#include <span>

#include "ui_services.hpp"

namespace ui {

// The built-in font's file.
std::span<const unsigned char> main_font_data();

// Where the atlas goes; must outlive the fonts or the next call.
void set_font_services(TextureService* textures);

// Bakes the labels' atlas for `scale` into the current context's atlas and
// hands it to the texture service; the CPU copy is freed after the upload.
void build_fonts(float scale);
// The same fonts with no glyph but the space: enough for Dear ImGui to begin
// a frame that draws no text, at a fraction of the labels' cost.
void build_blank_fonts(float scale);
// Returns the texture (before the renderer goes away).
void release_fonts();

}  // namespace ui
