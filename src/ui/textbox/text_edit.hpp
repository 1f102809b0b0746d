// A text field's buffer: the text, the caret and the selection as byte
// offsets, and the undo history, with the edit operations a field offers.
// Every question of position goes to the layout it keeps of its own text, so
// a test drives it without a window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text_layout.hpp"

namespace text {

enum class Move {
  Left,       // one cluster to the left on screen
  Right,      // one to the right on screen
  WordLeft,   // to a word's start to the left (logically back in left-to-right text)
  WordRight,  // to a word's end to the right
  LineStart,  // of the line on screen
  LineEnd,
  Up,  // a line up, keeping the column
  Down,
  TextStart,
  TextEnd,
};

class TextEdit {
 public:
  TextEdit() = default;

  const std::string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool has_selection() const { return caret_ != anchor_; }
  std::size_t sel_start() const { return std::min(caret_, anchor_); }
  std::size_t sel_end() const { return std::max(caret_, anchor_); }
  std::string_view selected() const {
    return std::string_view(text_).substr(sel_start(), sel_end() - sel_start());
  }

  // The layout every position question goes to; configure it before editing.
  TextLayout& layout();

  // Replaces the text from outside (the bound string changed): the caret and
  // selection are kept where they still fit, on a cluster boundary; one undo
  // step brings the previous text back. Broken UTF-8, here and in insert and
  // paste, becomes U+FFFD.
  void set_text(std::string_view text);
  // Puts the caret at `i` (moved back to a cluster boundary), selecting from
  // the anchor when `extend`.
  void set_caret(std::size_t i, bool extend = false);
  void select(std::size_t anchor, std::size_t caret);
  void select_all();
  void select_word_at(std::size_t i);

  void move(Move m, bool extend);
  // Typed text replaces the selection; consecutive typing is one undo step.
  void insert(std::string_view s);
  // A paste: its own undo step.
  void paste(std::string_view s);
  void backspace(bool word = false);
  void del(bool word = false);
  // Removes the selection (a cut); nothing without one.
  void erase_selection();

  bool undo();
  bool redo();

 private:
  struct Snapshot {
    std::string text;
    std::size_t caret, anchor;
  };
  void replace(std::size_t a, std::size_t b, std::string_view s, bool typing);
  void remember(bool typing);
  void sync();
  std::size_t boundary(std::size_t i);  // the cluster boundary at or before i
  std::size_t forward(std::size_t i);   // at or after i
  bool step_history(std::vector<Snapshot>& from, std::vector<Snapshot>& to);

  std::string text_;
  std::size_t caret_ = 0, anchor_ = 0;
  TextLayout layout_;
  std::vector<Snapshot> undo_, redo_;
  bool typing_ = false;  // the last step was typing, so more typing joins it
  float goal_x_ = -1;    // the column Up and Down keep, pixels; < 0 none
};

}  // namespace text
