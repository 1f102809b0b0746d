#include "text_edit.hpp"

#include <glib.h>

#include <algorithm>

namespace text {
namespace {

// Undo steps kept: older ones go.
constexpr std::size_t MAX_UNDO = 200;

std::size_t char_start(std::string_view s, std::size_t i) {
  i = std::min(i, s.size());
  while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// Broken UTF-8 (a clipboard may hold anything) and NUL become U+FFFD: the
// buffer is always text Pango can lay out as given.
std::string valid(std::string_view s) {
  if (g_utf8_validate_len(s.data(), s.size(), nullptr)) return std::string(s);
  gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

}  // namespace

TextLayout& TextEdit::layout() {
  sync();
  return layout_;
}

void TextEdit::sync() {
  layout_.set_text(text_);
}

std::size_t TextEdit::boundary(std::size_t i) {
  sync();
  i = char_start(text_, i);
  if (layout_.is_cursor_position(i)) return i;
  return layout_.prev_cursor(i);
}

std::size_t TextEdit::forward(std::size_t i) {
  sync();
  i = std::min(i, text_.size());
  return layout_.is_cursor_position(i) ? i : layout_.next_cursor(i);
}

void TextEdit::set_text(std::string_view given) {
  if (given == text_) return;
  std::string s = valid(given);
  if (s == text_) return;
  remember(false);
  text_ = std::move(s);
  caret_ = boundary(caret_);
  anchor_ = boundary(anchor_);
  goal_x_ = -1;
}

void TextEdit::set_caret(std::size_t i, bool extend) {
  caret_ = boundary(i);
  if (!extend) anchor_ = caret_;
  typing_ = false;
  goal_x_ = -1;
}

void TextEdit::select(std::size_t anchor, std::size_t caret) {
  anchor_ = boundary(anchor);
  caret_ = boundary(caret);
  typing_ = false;
  goal_x_ = -1;
}

void TextEdit::select_all() {
  select(0, text_.size());
}

void TextEdit::select_word_at(std::size_t i) {
  sync();
  const auto [a, b] = layout_.word_at(boundary(i));
  select(a, forward(b));
}

void TextEdit::move(Move m, bool extend) {
  sync();
  typing_ = false;
  // Without Shift, a selection collapses to its side.
  if (has_selection() && !extend && (m == Move::Left || m == Move::Right)) {
    const bool left_is_start = !layout_.is_rtl_at(sel_start());
    caret_ = (m == Move::Left) == left_is_start ? sel_start() : sel_end();
    anchor_ = caret_;
    goal_x_ = -1;
    return;
  }
  std::size_t to = caret_;
  const bool rtl = layout_.is_rtl_at(caret_);
  switch (m) {
    case Move::Left:
      to = layout_.move_visually(caret_, -1);
      break;
    case Move::Right:
      to = layout_.move_visually(caret_, 1);
      break;
    case Move::WordLeft:
      to = rtl ? layout_.next_word_end(caret_) : layout_.prev_word_start(caret_);
      break;
    case Move::WordRight:
      to = rtl ? layout_.prev_word_start(caret_) : layout_.next_word_end(caret_);
      break;
    case Move::LineStart:
      to = layout_.line_start(caret_);
      break;
    case Move::LineEnd:
      to = layout_.line_end(caret_);
      break;
    case Move::Up:
    case Move::Down: {
      if (goal_x_ < 0) goal_x_ = layout_.caret(caret_).x;
      const float goal = goal_x_;
      caret_ = boundary(layout_.move_lines(caret_, m == Move::Up ? -1 : 1, goal));
      if (!extend) anchor_ = caret_;
      goal_x_ = goal;
      return;
    }
    case Move::TextStart:
      to = 0;
      break;
    case Move::TextEnd:
      to = text_.size();
      break;
  }
  // Word and line ends need not fall between clusters (a skin tone after a
  // digit): the caret goes on past the cluster, or back to its start.
  caret_ = to >= caret_ ? forward(to) : boundary(to);
  if (!extend) anchor_ = caret_;
  goal_x_ = -1;
}

void TextEdit::remember(bool typing) {
  redo_.clear();
  if (typing && typing_ && !undo_.empty()) return;  // joins the run being typed
  undo_.push_back({text_, caret_, anchor_});
  if (undo_.size() > MAX_UNDO) undo_.erase(undo_.begin());
  typing_ = typing;
}

void TextEdit::replace(std::size_t a, std::size_t b, std::string_view s, bool typing) {
  remember(typing);
  text_.replace(a, b - a, s);
  caret_ = a + s.size();
  goal_x_ = -1;
  sync();
  // What was inserted may have joined the cluster after it (a skin tone
  // after a pasted face): the caret goes past the whole of it.
  if (!layout_.is_cursor_position(caret_)) caret_ = layout_.next_cursor(caret_);
  anchor_ = caret_;
}

void TextEdit::insert(std::string_view s) {
  if (s.empty()) return;
  // A selection replaced by typing starts a new step.
  if (has_selection()) typing_ = false;
  replace(sel_start(), sel_end(), valid(s), true);
}

void TextEdit::paste(std::string_view s) {
  typing_ = false;
  replace(sel_start(), sel_end(), valid(s), false);
  typing_ = false;
}

void TextEdit::erase_selection() {
  if (!has_selection()) return;
  typing_ = false;
  replace(sel_start(), sel_end(), {}, false);
  typing_ = false;
}

void TextEdit::backspace(bool word) {
  if (has_selection()) return erase_selection();
  if (caret_ == 0) return;
  sync();
  const std::size_t from =
      word ? boundary(layout_.prev_word_start(caret_)) : layout_.backspace_from(caret_);
  typing_ = false;
  replace(from, caret_, {}, false);
  typing_ = false;
}

void TextEdit::del(bool word) {
  if (has_selection()) return erase_selection();
  if (caret_ >= text_.size()) return;
  sync();
  const std::size_t to =
      word ? forward(layout_.next_word_end(caret_)) : layout_.next_cursor(caret_);
  typing_ = false;
  replace(caret_, to, {}, false);
  typing_ = false;
}

bool TextEdit::undo() {
  return step_history(undo_, redo_);
}
bool TextEdit::redo() {
  return step_history(redo_, undo_);
}

// Undo and redo are one move between the two histories: the present goes on
// one, the newest of the other becomes the present.
bool TextEdit::step_history(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (from.empty()) return false;
  to.push_back({text_, caret_, anchor_});
  Snapshot s = std::move(from.back());
  from.pop_back();
  text_ = std::move(s.text);
  caret_ = s.caret;
  anchor_ = s.anchor;
  typing_ = false;
  goal_x_ = -1;
  return true;
}

}  // namespace text
