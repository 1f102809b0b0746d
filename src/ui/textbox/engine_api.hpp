// The text engine as the boxes reach it: a table of plain and member
// function pointers, so the engine can be a module the program loads once the
// splash shows. Pango and the two dozen libraries under it would otherwise be
// loaded and relocated before the first frame, and every symbol the GL
// driver looks up afterwards would search them too. Tests, benchmarks and
// the fuzzer link the same engine in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace text {

struct Rect {
  float x, y, w, h;
};

// One line as laid out: what it shows and where its logical extent lies.
struct LineBox {
  std::string shown;  // bullets where masked
  Rect rect;
};

struct Picture {
  int width = 0, height = 0;       // pixels
  std::vector<std::uint8_t> rgba;  // straight (not premultiplied) RGBA, rows top down
};

struct Rgba {
  std::uint8_t r, g, b, a;
};

// The one bullet the masked box draws per grapheme cluster.
inline constexpr std::string_view MASK_BULLET = "\u2022";

class PangoText;  // the engine's layout; only the engine sees inside

struct EngineApi {
  // The built-in face made known to fontconfig, fontconfig's first use and
  // the common faces warmed at `scale`, on the calling (start-up) thread,
  // into the font map the frame thread takes over. Returns the face's memory
  // file, which must stay open while fontconfig may read it, or -1.
  int (*start_up)(std::span<const unsigned char> font, float scale);
  // Runs `work` on this thread with a font map of its own (a worker painting
  // while the frame thread lays out: Pango's objects are not for two threads).
  void (*with_private_font_map)(const std::function<void()>& work);
  // Frees the frame thread's font map (at exit, and between tests that
  // change fontconfig).
  void (*release_font_map)();

  PangoText* (*create)();
  void (*destroy)(PangoText*);
  // The layout's top left at (dx, dy) in a width × height image; an empty
  // picture when either side is 0. Ink outside the image is cut off.
  Picture (*paint)(const PangoText&, int width, int height, float dx, float dy, Rgba color);

  void (PangoText::*configure)(float px, float wrap, bool masked);
  void (PangoText::*set_text)(std::string_view text);
  bool (PangoText::*is_cursor_position)(std::size_t i) const;
  std::size_t (PangoText::*next_cursor)(std::size_t i) const;
  std::size_t (PangoText::*prev_cursor)(std::size_t i) const;
  std::size_t (PangoText::*backspace_from)(std::size_t i) const;
  std::size_t (PangoText::*next_word_end)(std::size_t i) const;
  std::size_t (PangoText::*prev_word_start)(std::size_t i) const;
  std::pair<std::size_t, std::size_t> (PangoText::*word_at)(std::size_t i) const;
  std::size_t (PangoText::*move_visually)(std::size_t i, int dir) const;
  std::size_t (PangoText::*line_start)(std::size_t i) const;
  std::size_t (PangoText::*line_end)(std::size_t i) const;
  std::size_t (PangoText::*move_lines)(std::size_t i, int dir, float goal_x) const;
  bool (PangoText::*is_rtl_at)(std::size_t i) const;
  std::size_t (PangoText::*hit)(float x, float y) const;
  Rect (PangoText::*caret)(std::size_t i) const;
  std::vector<Rect> (PangoText::*selection)(std::size_t a, std::size_t b) const;
  std::vector<LineBox> (PangoText::*lines)() const;
  float (PangoText::*width)() const;
  float (PangoText::*height)() const;
  float (PangoText::*line_height)() const;
};

}  // namespace text

// The engine's one entry point, by this name in the module.
extern "C" const text::EngineApi* brindova_text_engine();
