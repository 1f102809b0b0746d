// The one look of the program: palette, type sizes, content width, and the
// style overrides applied every frame.
#pragma once

#include <imgui.h>

namespace ui {

inline constexpr ImU32 rgba(int r, int g, int b, int a = 255) {
  return IM_COL32(r, g, b, a);
}

inline constexpr ImU32 COLOR_BG = rgba(10, 10, 10);
inline constexpr ImU32 COLOR_SURFACE = rgba(17, 17, 17);
inline constexpr ImU32 COLOR_TEXT = rgba(200, 200, 200);
inline constexpr ImU32 COLOR_MUTED = rgba(85, 85, 85);
inline constexpr ImU32 COLOR_ACCENT = rgba(53, 94, 74);
inline constexpr ImU32 COLOR_OUTPUT = rgba(53, 160, 100);
inline constexpr ImU32 COLOR_ERROR = rgba(160, 50, 50);
inline constexpr ImU32 COLOR_FOOTER_LINK = rgba(45, 45, 45);
inline constexpr ImU32 COLOR_FOOTER_BRAND = rgba(35, 35, 35);
inline constexpr ImU32 COLOR_TRANSPARENT = rgba(0, 0, 0, 0);

inline constexpr float CONTENT_WIDTH = 560;  // points

// The text boxes' size, in points: the one size whose atlas grows with the
// system's fallback fonts.
inline constexpr int BOX_SIZE = 13;

// Every size a text of the program uses, in points.
inline constexpr int FONT_SIZES[] = {9, 10, 11, 12, 13, 18, 22, 26};

// Points to pixels for the display's content scale.
float pt(float points);
float ui_scale();

// The monospace font at `size` points (fonts.hpp builds them).
ImFont* font(int size);

// Once per context: the widget colours the palette leaves open.
void setup_style();
// Every frame, first: panel fill, window fill and text colour.
void apply_theme();

// A colour fading in from COLOR_BG: start + (end - start) × c per channel,
// c clamped to [0, 1], channels clamped and truncated toward zero.
ImU32 fade_in(ImU32 end, float c);
inline ImU32 grey(int level) {
  return rgba(level, level, level);
}

}  // namespace ui
