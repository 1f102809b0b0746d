/*
 * Wraps one PangoText object, owned through the EngineApi that engine() returns. Each query or
 * edit forwards to p_ through a pointer-to-member function held in that table, so the layout keeps
 * no state of its own beyond the two fields. The object is created in the constructor and
 * destroyed in the destructor, always by the same engine.
 */
#include "text_layout.hpp"

#include "engine.hpp"
#include "pango_text.hpp"

namespace text {

// e_ must be declared before p_, because p_'s initializer calls e_.create(); swapping the field
// order would read e_ before it is bound.
TextLayout::TextLayout() : e_(engine()), p_(e_.create()) {}

// Copying is deleted, so this destroy runs once per created object.
TextLayout::~TextLayout() {
  e_.destroy(p_);
}

// The parentheses are required because ->* binds more loosely than the call.
void TextLayout::configure(float px, float wrap, bool masked) {
  (p_->*e_.configure)(px, wrap, masked);
}

void TextLayout::set_text(std::string_view text) {
  (p_->*e_.set_text)(text);
}

// Called on p_ directly, not through the engine table.
const std::string& TextLayout::text() const {
  return p_->text();
}

bool TextLayout::is_cursor_position(std::size_t i) const {
  return (p_->*e_.is_cursor_position)(i);
}

std::size_t TextLayout::next_cursor(std::size_t i) const {
  return (p_->*e_.next_cursor)(i);
}

std::size_t TextLayout::prev_cursor(std::size_t i) const {
  return (p_->*e_.prev_cursor)(i);
}

std::size_t TextLayout::backspace_from(std::size_t i) const {
  return (p_->*e_.backspace_from)(i);
}

std::size_t TextLayout::next_word_end(std::size_t i) const {
  return (p_->*e_.next_word_end)(i);
}

std::size_t TextLayout::prev_word_start(std::size_t i) const {
  return (p_->*e_.prev_word_start)(i);
}

std::pair<std::size_t, std::size_t> TextLayout::word_at(std::size_t i) const {
  return (p_->*e_.word_at)(i);
}

std::size_t TextLayout::move_visually(std::size_t i, int dir) const {
  return (p_->*e_.move_visually)(i, dir);
}

std::size_t TextLayout::line_start(std::size_t i) const {
  return (p_->*e_.line_start)(i);
}

std::size_t TextLayout::line_end(std::size_t i) const {
  return (p_->*e_.line_end)(i);
}

std::size_t TextLayout::move_lines(std::size_t i, int dir, float goal_x) const {
  return (p_->*e_.move_lines)(i, dir, goal_x);
}

bool TextLayout::is_rtl_at(std::size_t i) const {
  return (p_->*e_.is_rtl_at)(i);
}

std::size_t TextLayout::hit(float x, float y) const {
  return (p_->*e_.hit)(x, y);
}

Rect TextLayout::caret(std::size_t i) const {
  return (p_->*e_.caret)(i);
}

std::vector<Rect> TextLayout::selection(std::size_t a, std::size_t b) const {
  return (p_->*e_.selection)(a, b);
}

std::vector<LineBox> TextLayout::lines() const {
  return (p_->*e_.lines)();
}

float TextLayout::width() const {
  return (p_->*e_.width)();
}

float TextLayout::height() const {
  return (p_->*e_.height)();
}

float TextLayout::line_height() const {
  return (p_->*e_.line_height)();
}

// As a friend, paint reaches e_ and p_ and hands the engine *p_ by reference.
Picture paint(const TextLayout& layout, int width, int height, float dx, float dy, Rgba color) {
  return layout.e_.paint(*layout.p_, width, height, dx, dy, color);
}

}  // namespace text
