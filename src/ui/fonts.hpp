// The program's two font atlases: the labels' sizes in one (Latin-1 only, the
// fixed texts need nothing else), and the boxes' size (BOX_SIZE) in one of its own
// that grows on demand with glyphs from the system's fallback fonts.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "ui_services.hpp"

namespace ui {

// Most characters from fallback fonts kept in the boxes' atlas. Past it the
// atlas starts over with the characters that the boxes show at that moment;
// if those alone are more, the first ones in text order get glyphs and the
// rest show "?".
inline constexpr std::size_t MAX_FALLBACK_GLYPHS = 1024;

// The built-in font's file.
std::span<const unsigned char> main_font_data();

// Where atlases go and where missing characters are looked for; `finder` may
// be null (no fallback fonts). Set before build_fonts; both must outlive the
// fonts or the next set_font_services.
void set_font_services(TextureService* textures, FontFinder* finder);

// Bakes both atlases for `scale` and hands them to the texture service;
// the CPU copies are freed after the upload.
void build_fonts(float scale);
// Returns the textures (before the renderer goes away).
void release_fonts();

// After a frame: looks through the texts the boxes showed for characters the
// boxes' font lacks. Returns whether the atlas must grow before the next frame.
bool collect_missing_glyphs(std::initializer_list<std::string_view> texts);
// Between frames, never inside one: grows the boxes' atlas by the characters
// collected, if a fallback font has any of them. Returns whether it rebuilt.
bool update_fonts();

// Figures for tests and measurements.
struct FontStats {
  int label_width, label_height;  // atlas pixels
  int box_width, box_height;
  std::size_t fallback_glyphs;  // in the boxes' atlas
  int rebuilds;                 // of the boxes' atlas since build_fonts
  bool box_colored;             // the boxes' atlas is RGBA (colour glyphs)
};
FontStats font_stats();
ImFontAtlas* box_atlas();

// Characters that join or select a presentation and take no room of their
// own: drawn as nothing rather than as "?".
bool is_zero_width(char32_t cp);

}  // namespace ui
