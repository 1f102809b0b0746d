// The output box's text when the toolkit cannot draw it as it should read:
// right-to-left scripts, scripts that join or form conjuncts, combining
// marks, emoji sequences and characters the program's font lacks. Laid out
// once per text with the text engine, drawn from its own glyph atlas.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "font_set.hpp"

namespace ui {

// Puts the atlas's RGBA pixels (side × side) on the GPU: returns the texture
// to draw with, replacing `old` (null the first time).
using AtlasUploader =
    std::function<ImTextureID(ImTextureID old, int side, std::span<const std::uint8_t> rgba)>;

// Called once by the shell before the first frame. Without it, every text
// takes the toolkit's path.
void set_shaped_text_services(text::FaceFinder finder, AtlasUploader uploader);
// Releases the faces and the atlas (the texture is the uploader's to free).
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

// Whether a layout was put off in this frame, so another frame must follow
// at once; clears the request.
bool take_shaped_text_frame_request();

}  // namespace ui
