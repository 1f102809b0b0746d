// The engine's layout of a paragraph of user text, inside the engine: what
// TextLayout asks, Pango answers here from the layout's log attributes or its
// line geometry. Declared for both sides so the table's member pointers have
// a complete class; only the engine defines it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine_api.hpp"

using PangoLayout = struct _PangoLayout;

namespace text {

class PangoText {
 public:
  PangoText();
  ~PangoText();
  PangoText(const PangoText&) = delete;
  PangoText& operator=(const PangoText&) = delete;

  // Each as TextLayout's of the same name, which forwards here.
  void configure(float px, float wrap, bool masked);
  void set_text(std::string_view text);
  const std::string& text() const { return text_; }

  bool is_cursor_position(std::size_t i) const;
  std::size_t next_cursor(std::size_t i) const;
  std::size_t prev_cursor(std::size_t i) const;
  std::size_t backspace_from(std::size_t i) const;
  std::size_t next_word_end(std::size_t i) const;
  std::size_t prev_word_start(std::size_t i) const;
  std::pair<std::size_t, std::size_t> word_at(std::size_t i) const;
  std::size_t move_visually(std::size_t i, int dir) const;
  std::size_t line_start(std::size_t i) const;
  std::size_t line_end(std::size_t i) const;
  std::size_t move_lines(std::size_t i, int dir, float goal_x) const;
  bool is_rtl_at(std::size_t i) const;

  std::size_t hit(float x, float y) const;
  Rect caret(std::size_t i) const;
  std::vector<Rect> selection(std::size_t a, std::size_t b) const;

  std::vector<LineBox> lines() const;

  float width() const;
  float height() const;
  float line_height() const;
  PangoLayout* pango() const;

 private:
  struct Impl;
  std::size_t to_shown(std::size_t i) const;
  std::size_t to_real(std::size_t i) const;
  std::size_t clamp_real(std::size_t i) const;
  void ensure() const;

  Impl* p_;
  std::string text_;
};

// PangoCairo's picture of `layout`: colour glyphs keep their colours,
// everything else takes `color`.
Picture paint_text(const PangoText& layout, int width, int height, float dx, float dy, Rgba color);

}  // namespace text
