/*
 * Wraps one PangoLayout per PangoText and answers caret, word, line, hit and geometry questions
 * from it. It translates between byte offsets in the real text and in `shown`, the string that is
 * actually laid out. The setters only record values and mark the object dirty; every query first
 * calls ensure, which rebuilds the font, the width, the laid-out text, the log attributes and the
 * byte table in one pass. When masked, each cluster of the real text becomes one MASK_BULLET, and
 * to_shown and to_real map offsets through the cluster list.
 */
#include "pango_text.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "font_map.hpp"

namespace text {

// Keeps the Pango objects out of the header. shown, clusters, char_bytes and attrs are rebuilt by
// ensure from text_ and the three settings.
struct PangoText::Impl {
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  float px = 13, wrap = 0;
  bool masked = false;
  bool dirty = true;
  std::string shown;                    // what is laid out: the text, or its bullets
  std::vector<std::size_t> clusters;    // masked: the text's cluster boundaries, bytes
  std::vector<std::size_t> char_bytes;  // byte offset of each character of `shown`, and the end
  // Points into the layout's own storage, so it must be fetched again after each
  // pango_layout_set_text, as ensure does.
  const PangoLogAttr* attrs = nullptr;  // one per character of `shown`, and one at the end
};

namespace {

// Pango units are 1/PANGO_SCALE of a pixel: 13312 units with a PANGO_SCALE of 1024 give 13 px.
float px_of(int pango_units) {
  return static_cast<float>(pango_units) / PANGO_SCALE;
}

}  // namespace

PangoText::PangoText() : p_(new Impl) {
  // The context is bound to whatever font_map returns on the constructing thread.
  p_->context = pango_font_map_create_context(fonts::font_map());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Unrounded metrics: a line of Hack is exactly its size tall and its
  // advance is the labels', so the boxes keep their rows and columns.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(p_->context, options);
  cairo_font_options_destroy(options);
  p_->layout = pango_layout_new(p_->context);
  pango_layout_set_auto_dir(p_->layout, TRUE);
  // Breaks between words, and inside a word only when the word alone is too long for the line. It
  // has an effect only once ensure sets a width.
  pango_layout_set_wrap(p_->layout, PANGO_WRAP_WORD_CHAR);
}

PangoText::~PangoText() {
  g_object_unref(p_->layout);
  g_object_unref(p_->context);
  delete p_;
}

void PangoText::configure(float px, float wrap, bool masked) {
  // Unchanged settings leave dirty alone, so a caller may configure every frame without forcing a
  // new layout.
  if (px == p_->px && wrap == p_->wrap && masked == p_->masked) return;
  p_->px = px;
  p_->wrap = wrap;
  p_->masked = masked;
  p_->dirty = true;
}

void PangoText::set_text(std::string_view text) {
  if (text == text_) return;
  text_.assign(text);
  p_->dirty = true;
}

PangoLayout* PangoText::pango() const {
  ensure();
  return p_->layout;
}

void PangoText::ensure() const {
  Impl& p = *p_;
  if (!p.dirty) return;
  p.dirty = false;
  p.clusters.clear();
  if (p.masked) {
    // The text's own clusters, so each bullet stands for one.
    const int chars =
        static_cast<int>(g_utf8_strlen(text_.data(), static_cast<gssize>(text_.size())));
    // pango_get_log_attrs needs one entry per character plus one for the end: for "ab", chars is 2
    // and three entries are filled.
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(text_.data(), static_cast<int>(text_.size()), -1,
                        pango_language_get_default(), attrs.data(), chars + 1);
    const char* s = text_.data();
    // Collects the byte offset of every cursor position, and the end is always included. For "e"
    // followed by a combining acute (3 bytes) this gives {0, 3}; for empty text it gives {0}.
    for (int c = 0; c <= chars; ++c) {
      if (attrs[static_cast<std::size_t>(c)].is_cursor_position || c == chars)
        p.clusters.push_back(static_cast<std::size_t>(s - text_.data()));
      if (c < chars) s = g_utf8_next_char(s);
    }
    p.shown.clear();
    // There is one bullet fewer than there are boundaries: {0, 3} gives one bullet, and {0} gives
    // none.
    for (std::size_t k = 1; k < p.clusters.size(); ++k) p.shown += MASK_BULLET;
  } else {
    p.shown = text_;
  }
  PangoFontDescription* desc = fonts::font_description(p.px);
  pango_layout_set_font_description(p.layout, desc);
  pango_font_description_free(desc);
  // A wrap of zero or less sets no width limit (-1). Single-paragraph mode then keeps newlines
  // from starting new lines.
  pango_layout_set_width(p.layout, p.wrap > 0 ? static_cast<int>(p.wrap * PANGO_SCALE) : -1);
  pango_layout_set_single_paragraph_mode(p.layout, p.wrap <= 0);
  pango_layout_set_text(p.layout, p.shown.data(), static_cast<int>(p.shown.size()));
  int n = 0;
  // These attributes describe `shown`, so when masked they are the bullets' attributes and not the
  // real text's.
  p.attrs = pango_layout_get_log_attrs_readonly(p.layout, &n);
  p.char_bytes.clear();
  p.char_bytes.reserve(static_cast<std::size_t>(n));
  const char* s = p.shown.data();
  const char* end = s + p.shown.size();
  // char_bytes gets one entry per character plus the end, matching attrs: for "aé" it is {0, 1,
  // 3}.
  for (; s < end; s = g_utf8_next_char(s))
    p.char_bytes.push_back(static_cast<std::size_t>(s - p.shown.data()));
  p.char_bytes.push_back(p.shown.size());
}

std::size_t PangoText::to_shown(std::size_t i) const {
  if (!p_->masked) return std::min(i, p_->shown.size());
  const auto& c = p_->clusters;
  // k counts the boundaries at or before i, so k - 1 bullets come before the cluster holding i.
  // With clusters {0, 3, 7}, i = 5 gives k = 2, so the offset is one bullet's length.
  const auto k = static_cast<std::size_t>(std::upper_bound(c.begin(), c.end(), i) - c.begin());
  return (k == 0 ? 0 : k - 1) * MASK_BULLET.size();
}

std::size_t PangoText::to_real(std::size_t i) const {
  if (!p_->masked) return i;
  // The inverse of to_shown: an offset inside a bullet rounds down to that bullet, and an offset
  // past the last boundary gives the text's end.
  const std::size_t k = i / MASK_BULLET.size();
  return k < p_->clusters.size() ? p_->clusters[k] : text_.size();
}

std::size_t PangoText::clamp_real(std::size_t i) const {
  return std::min(i, text_.size());
}

namespace {

// The character index of byte `b` (rounded down to a character start).
std::size_t char_of(const std::vector<std::size_t>& bytes, std::size_t b) {
  const auto it = std::upper_bound(bytes.begin(), bytes.end(), b);
  return it == bytes.begin() ? 0 : static_cast<std::size_t>(it - bytes.begin()) - 1;
}

}  // namespace

bool PangoText::is_cursor_position(std::size_t i) const {
  ensure();
  if (i > text_.size()) return false;
  // Masked text answers from the real text's clusters, since attrs only describes the bullets.
  if (p_->masked) return std::binary_search(p_->clusters.begin(), p_->clusters.end(), i);
  const std::size_t c = char_of(p_->char_bytes, i);
  // An offset in the middle of a character is never a position: char_of rounds it down, and the
  // equality check then fails.
  return p_->char_bytes[c] == i && p_->attrs[c].is_cursor_position;
}

std::size_t PangoText::next_cursor(std::size_t i) const {
  ensure();
  const auto& b = p_->char_bytes;
  // Starts one character past the one holding i and walks to the next cursor position, stopping at
  // the end entry at the latest. From the end of the text, c starts past the table and min brings
  // it back.
  std::size_t c = char_of(b, to_shown(i)) + 1;
  while (c + 1 < b.size() && !p_->attrs[c].is_cursor_position) ++c;
  return to_real(b[std::min(c, b.size() - 1)]);
}

std::size_t PangoText::prev_cursor(std::size_t i) const {
  ensure();
  const auto& b = p_->char_bytes;
  std::size_t c = char_of(b, to_shown(i));
  if (c == 0) return 0;
  if (b[c] == to_shown(i)) --c;  // from a boundary, step over the cluster before it
  while (c > 0 && !p_->attrs[c].is_cursor_position) --c;
  return to_real(b[c]);
}

std::size_t PangoText::backspace_from(std::size_t i) const {
  ensure();
  const std::size_t prev = prev_cursor(i);
  // Masked text always removes a whole bullet, which is a whole real cluster. At offset 0
  // prev_cursor already gives 0.
  if (p_->masked || i == 0) return prev;
  const std::size_t c = char_of(p_->char_bytes, i);
  // At a character start whose attribute allows it, only one character goes. Otherwise the whole
  // cluster goes, as prev_cursor found it.
  if (p_->char_bytes[c] != i || !p_->attrs[c].backspace_deletes_character) return prev;
  // c is at least 1 here, because char_bytes[0] is 0 and i is not.
  return p_->char_bytes[c - 1];  // one character, not the cluster
}

std::size_t PangoText::next_word_end(std::size_t i) const {
  ensure();
  const auto& b = p_->char_bytes;
  // The same walk as next_cursor, but it stops at a word end: in "hello world", from offset 2 it
  // stops at 5.
  std::size_t c = char_of(b, to_shown(i)) + 1;
  while (c + 1 < b.size() && !p_->attrs[c].is_word_end) ++c;
  return to_real(b[std::min(c, b.size() - 1)]);
}

std::size_t PangoText::prev_word_start(std::size_t i) const {
  ensure();
  const auto& b = p_->char_bytes;
  std::size_t c = char_of(b, to_shown(i));
  if (c == 0) return 0;
  // Steps back first, so a caret already at a word start moves on to the previous word's start.
  --c;
  while (c > 0 && !p_->attrs[c].is_word_start) --c;
  return to_real(b[c]);
}

std::pair<std::size_t, std::size_t> PangoText::word_at(std::size_t i) const {
  ensure();
  const auto& b = p_->char_bytes;
  const auto* a = p_->attrs;
  const std::size_t c = char_of(b, to_shown(i));
  const std::size_t last = b.size() - 1;
  // Inside a word (or at its start): that word; otherwise the run between.
  const bool in_word = c < last && (a[c].is_word_start || (!a[c].is_word_end && [&] {
                                      for (std::size_t k = c; k > 0; --k) {
                                        if (a[k].is_word_end) return false;
                                        if (a[k].is_word_start) return true;
                                      }
                                      return a[0].is_word_start != 0;
                                    }()));
  // For "ab cd", i = 1 is inside a word and gives [0, 2). i = 2 is the end of "ab" and gives the
  // run between words, [2, 3).
  std::size_t s = c, e = c;
  if (in_word) {
    while (s > 0 && !a[s].is_word_start) --s;
    // e starts one past c, so the word always has at least one character.
    e = c + 1;
    while (e < last && !a[e].is_word_end) ++e;
  } else {
    while (s > 0 && !a[s].is_word_end) --s;
    while (e < last && !a[e].is_word_start) ++e;
  }
  return {to_real(b[s]), to_real(b[std::min(e, last)])};
}

std::size_t PangoText::move_visually(std::size_t i, int dir) const {
  ensure();
  const std::string& s = p_->shown;
  int index = static_cast<int>(to_shown(i));
  int trailing = 0;
  int out = index;
  pango_layout_move_cursor_visually(p_->layout, TRUE, index, 0, dir < 0 ? -1 : 1, &out, &trailing);
  // Pango reports -1 for a move before the layout's start and G_MAXINT for a move past its end.
  if (out < 0) return 0;
  if (out == G_MAXINT) return text_.size();
  std::size_t b = static_cast<std::size_t>(out);
  // A trailing edge counts characters; the cluster's end is the next cursor position.
  for (; trailing > 0 && b < s.size(); --trailing) {
    // The same walk as next_cursor, starting from the character at b.
    std::size_t c = char_of(p_->char_bytes, b) + 1;
    while (c + 1 < p_->char_bytes.size() && !p_->attrs[c].is_cursor_position) ++c;
    b = p_->char_bytes[std::min(c, p_->char_bytes.size() - 1)];
  }
  return to_real(b);
}

std::size_t PangoText::line_start(std::size_t i) const {
  ensure();
  int line = 0, x = 0;
  // Places the offset at the leading edge of its character, so line is the line where that
  // character is laid out.
  pango_layout_index_to_line_x(p_->layout, static_cast<int>(to_shown(i)), FALSE, &line, &x);
  const PangoLayoutLine* l = pango_layout_get_line_readonly(p_->layout, line);
  return l ? to_real(static_cast<std::size_t>(l->start_index)) : 0;
}

std::size_t PangoText::line_end(std::size_t i) const {
  ensure();
  int line = 0, x = 0;
  pango_layout_index_to_line_x(p_->layout, static_cast<int>(to_shown(i)), FALSE, &line, &x);
  const PangoLayoutLine* l = pango_layout_get_line_readonly(p_->layout, line);
  if (!l) return text_.size();
  std::size_t end = static_cast<std::size_t>(l->start_index + l->length);
  // A wrapped line's end is the next line's start: stay before its last space.
  const int lines = pango_layout_get_line_count(p_->layout);
  if (line + 1 < lines && end > static_cast<std::size_t>(l->start_index) &&
      pango_layout_get_line_readonly(p_->layout, line + 1)->start_index == static_cast<int>(end))
    end = static_cast<std::size_t>(g_utf8_prev_char(p_->shown.data() + end) - p_->shown.data());
  return to_real(end);
}

std::size_t PangoText::move_lines(std::size_t i, int dir, float goal_x) const {
  ensure();
  int line = 0, x = 0;
  pango_layout_index_to_line_x(p_->layout, static_cast<int>(to_shown(i)), FALSE, &line, &x);
  const int target = line + (dir < 0 ? -1 : 1);
  // Past the first or last line, the caret goes to the text's start or end.
  if (target < 0) return 0;
  if (target >= pango_layout_get_line_count(p_->layout)) return text_.size();
  PangoLayoutLine* l = pango_layout_get_line_readonly(p_->layout, target);
  // The goal is in the layout's coordinates, a line's x_to_index in the
  // line's own: a right-aligned line starts where its alignment put it.
  PangoLayoutIter* it = pango_layout_get_iter(p_->layout);
  // The iterator steps to the target line only to read that line's logical x offset.
  for (int k = 0; k < target; ++k) pango_layout_iter_next_line(it);
  PangoRectangle logical;
  pango_layout_iter_get_line_extents(it, nullptr, &logical);
  pango_layout_iter_free(it);
  int index = 0, trailing = 0;
  // Converts the goal into line coordinates: with the line starting at 20 px and a goal of 25 px,
  // x_to_index receives 5 px in Pango units.
  pango_layout_line_x_to_index(l, static_cast<int>(goal_x * PANGO_SCALE) - logical.x, &index,
                               &trailing);
  std::size_t b = static_cast<std::size_t>(index);
  // trailing counts characters past index, and each step moves one UTF-8 character, not one
  // cluster.
  for (; trailing > 0 && b < p_->shown.size(); --trailing)
    b = static_cast<std::size_t>(g_utf8_next_char(p_->shown.data() + b) - p_->shown.data());
  // Never past the line's end onto the next one.
  const std::size_t end = static_cast<std::size_t>(l->start_index + l->length);
  if (b > end) b = end;
  return to_real(b);
}

bool PangoText::is_rtl_at(std::size_t i) const {
  ensure();
  int line = 0, x = 0;
  pango_layout_index_to_line_x(p_->layout, static_cast<int>(to_shown(i)), FALSE, &line, &x);
  const PangoLayoutLine* l = pango_layout_get_line_readonly(p_->layout, line);
  // This is the line's resolved direction, not the character's own: a Latin word inside a
  // right-to-left line still answers true.
  return l && l->resolved_dir == PANGO_DIRECTION_RTL;
}

std::size_t PangoText::hit(float x, float y) const {
  ensure();
  int index = 0, trailing = 0;
  // Pango gives the nearest index even for a point outside the layout.
  pango_layout_xy_to_index(p_->layout, static_cast<int>(x * PANGO_SCALE),
                           static_cast<int>(y * PANGO_SCALE), &index, &trailing);
  std::size_t b = static_cast<std::size_t>(index);
  if (trailing > 0) {
    // The far half of a cluster: the caret goes after it.
    std::size_t c = char_of(p_->char_bytes, b) + 1;
    while (c + 1 < p_->char_bytes.size() && !p_->attrs[c].is_cursor_position) ++c;
    b = p_->char_bytes[std::min(c, p_->char_bytes.size() - 1)];
  }
  // Unmasked offsets pass through to_real unchanged, so clamp_real keeps them within the text.
  return clamp_real(to_real(b));
}

Rect PangoText::caret(std::size_t i) const {
  ensure();
  PangoRectangle strong;
  // Only the strong cursor is read, and the caret is returned with zero width at its x.
  pango_layout_get_cursor_pos(p_->layout, static_cast<int>(to_shown(i)), &strong, nullptr);
  return {px_of(strong.x), px_of(strong.y), 0, px_of(strong.height)};
}

std::vector<Rect> PangoText::selection(std::size_t a, std::size_t b) const {
  ensure();
  std::vector<Rect> out;
  if (a > b) std::swap(a, b);
  const int sa = static_cast<int>(to_shown(a)), sb = static_cast<int>(to_shown(b));
  // An empty shown range gives no rectangles, even when a and b differ in the real text but fall
  // on the same bullet.
  if (sa == sb) return out;
  PangoLayoutIter* it = pango_layout_get_iter(p_->layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    // Skips lines that lie wholly outside [sa, sb]. Inside a do-while, continue still runs the
    // next_line condition.
    if (line->start_index > sb || line->start_index + line->length < sa) continue;
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    int* ranges = nullptr;
    int n = 0;
    // Pango returns the ranges in start and end pairs, one pair per visual run. The array is its
    // own allocation and is freed with g_free below.
    pango_layout_line_get_x_ranges(line, std::max(sa, line->start_index), sb, &ranges, &n);
    for (int k = 0; k < n; ++k)
      out.push_back({px_of(ranges[2 * k]), px_of(y0), px_of(ranges[2 * k + 1] - ranges[2 * k]),
                     px_of(y1 - y0)});
    g_free(ranges);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return out;
}

std::vector<LineBox> PangoText::lines() const {
  ensure();
  std::vector<LineBox> out;
  PangoLayoutIter* it = pango_layout_get_iter(p_->layout);
  do {
    const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    // Each line carries its shown text (bullets when masked) and its logical rectangle in layout
    // coordinates.
    std::string shown = p_->shown.substr(static_cast<std::size_t>(line->start_index),
                                         static_cast<std::size_t>(line->length));
    out.push_back(
        {std::move(shown),
         {px_of(logical.x), px_of(logical.y), px_of(logical.width), px_of(logical.height)}});
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return out;
}

float PangoText::width() const {
  ensure();
  PangoRectangle logical;
  pango_layout_get_extents(p_->layout, nullptr, &logical);
  // Adds the logical x offset, so the width reaches the layout's right edge and not only its
  // extent.
  return px_of(logical.x + logical.width);
}

float PangoText::height() const {
  ensure();
  PangoRectangle logical;
  pango_layout_get_extents(p_->layout, nullptr, &logical);
  return px_of(logical.height);
}

float PangoText::line_height() const {
  ensure();
  PangoLayoutIter* it = pango_layout_get_iter(p_->layout);
  int y0 = 0, y1 = 0;
  // Reads only the first line's y range.
  pango_layout_iter_get_line_yrange(it, &y0, &y1);
  pango_layout_iter_free(it);
  return px_of(y1 - y0);
}

}  // namespace text
