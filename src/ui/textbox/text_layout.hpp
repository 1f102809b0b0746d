// A paragraph of user text laid out by the text engine (Pango): where each
// cluster sits, where the caret may stand and where it goes next, for an
// editable or read-only box. Positions are byte offsets into the text; every
// answer comes from the layout's log attributes or its line geometry. Pixels
// are device pixels. The first layout waits for the engine's start-up.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine_api.hpp"

namespace text {

class TextLayout {
 public:
  TextLayout();
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // The face size in pixels; `wrap` in pixels, 0 for one unwrapped line;
  // `masked` lays out one bullet per cluster in place of the text. Cheap when
  // nothing changed.
  void configure(float px, float wrap, bool masked);
  void set_text(std::string_view text);
  const std::string& text() const;

  bool is_cursor_position(std::size_t i) const;
  std::size_t next_cursor(std::size_t i) const;
  std::size_t prev_cursor(std::size_t i) const;
  // Where Backspace at `i` starts removing: the previous cluster, or one
  // character where the script edits by character (Indic and others).
  std::size_t backspace_from(std::size_t i) const;
  std::size_t next_word_end(std::size_t i) const;
  std::size_t prev_word_start(std::size_t i) const;
  // The word (or the run between words) around `i`, for a double click.
  std::pair<std::size_t, std::size_t> word_at(std::size_t i) const;
  // One step on screen: dir < 0 goes left, across right-to-left runs too.
  std::size_t move_visually(std::size_t i, int dir) const;
  std::size_t line_start(std::size_t i) const;
  std::size_t line_end(std::size_t i) const;
  // One line up (dir < 0) or down, keeping `goal_x` (pixels); the text's ends
  // past the first and last lines.
  std::size_t move_lines(std::size_t i, int dir, float goal_x) const;
  bool is_rtl_at(std::size_t i) const;

  std::size_t hit(float x, float y) const;  // the nearest caret position
  Rect caret(std::size_t i) const;
  // Rectangles covering [a, b) on screen, one or more per line, right across
  // bidi runs.
  std::vector<Rect> selection(std::size_t a, std::size_t b) const;

  std::vector<LineBox> lines() const;

  float width() const;   // of the ink's logical extent, pixels
  float height() const;  // all lines
  float line_height() const;

  friend Picture paint(const TextLayout& layout, int width, int height, float dx, float dy,
                       Rgba color);

 private:
  const EngineApi& e_;
  PangoText* p_;
};

// Paints `layout` into a width × height image, its top left at (dx, dy):
// colour glyphs keep their colours, everything else takes `color`. Ink
// outside the image is cut off, so no text draws outside its box.
Picture paint(const TextLayout& layout, int width, int height, float dx, float dy, Rgba color);

}  // namespace text
