// Paragraphs, bidi levels (FriBidi), runs by face, script and level, shaping
// (HarfBuzz), greedy line breaking over clusters, and the visual reordering
// of each line.
#include "text_layout.hpp"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <climits>

namespace text {
namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

struct Run {
  std::uint32_t begin, end;  // code points
  FaceId face;
  hb_script_t script;
  FriBidiLevel level;
  std::vector<hb_glyph_info_t> infos;
  std::vector<hb_glyph_position_t> pos;
  float scale;  // font units to pixels
};

// What may not be split: a grapheme cluster that the shaper also kept apart
// from its neighbours (it merges the letters of a ligature or a conjunct).
struct Unit {
  std::uint32_t begin, end;  // code points
  std::uint32_t run;
  std::uint32_t glyph_begin = NONE, glyph_end = 0;
  float advance = 0;
  bool space = false;
  bool ideographic = false;
};

struct Context {
  std::string_view text;
  const std::vector<CodePoint>& cps;
  const std::vector<std::uint32_t>& utf32;
  const std::vector<bool>& starts;
  FontSet& fonts;
  hb_buffer_t* buffer;
  float em_px;
  Layout& out;

  std::uint32_t byte_at(std::uint32_t cp) const {
    return cp < cps.size() ? cps[cp].offset : static_cast<std::uint32_t>(text.size());
  }
};

bool is_paragraph_end(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Common and inherited characters (spaces, digits, marks, emoji) take the
// script around them, so they shape with their neighbours.
std::vector<hb_script_t> resolve_scripts(const Context& cx, std::uint32_t b, std::uint32_t e) {
  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> out(e - b, HB_SCRIPT_INVALID);
  hb_script_t last = HB_SCRIPT_INVALID;
  for (std::uint32_t i = b; i < e; ++i) {
    const hb_script_t s = hb_unicode_script(uf, cx.cps[i].value);
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) last = s;
    out[i - b] = last;
  }
  const auto first =
      std::find_if(out.begin(), out.end(), [](hb_script_t s) { return s != HB_SCRIPT_INVALID; });
  const hb_script_t lead = first == out.end() ? HB_SCRIPT_COMMON : *first;
  for (auto it = out.begin(); it != first; ++it) *it = lead;
  return out;
}

std::vector<Run> itemize(const Context& cx, std::uint32_t b, std::uint32_t e,
                         const std::vector<FriBidiLevel>& levels) {
  const std::vector<hb_script_t> scripts = resolve_scripts(cx, b, e);
  std::vector<Run> runs;
  std::uint32_t i = b;
  while (i < e) {
    std::uint32_t j = i + 1;
    while (j < e && !cx.starts[j]) ++j;
    FaceId face = cx.fonts.face_for(std::span<const CodePoint>(cx.cps.data() + i, j - i));
    // A space between words of a fallback script keeps that script's face,
    // so it has that font's width (Hack's monospace space is twice as wide).
    if (j == i + 1 && is_break_space(cx.cps[i].value) && !runs.empty()) {
      const FaceId prev = runs.back().face;
      if (!cx.fonts.face(prev).color && cx.fonts.has_glyph(prev, cx.cps[i].value)) face = prev;
    }
    const hb_script_t script = scripts[i - b];
    const FriBidiLevel level = levels[i - b];
    if (!runs.empty() && runs.back().face == face && runs.back().script == script &&
        runs.back().level == level)
      runs.back().end = j;
    else
      runs.push_back({i, j, face, script, level, {}, {}, 0});
    i = j;
  }
  return runs;
}

void shape(const Context& cx, Run& run) {
  hb_buffer_t* buf = cx.buffer;
  hb_buffer_clear_contents(buf);
  // The whole text is context, so letters join across a change of face.
  hb_buffer_add_utf32(buf, cx.utf32.data(), static_cast<int>(cx.utf32.size()), run.begin,
                      static_cast<int>(run.end - run.begin));
  hb_buffer_set_direction(buf, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, run.script);
  hb_buffer_set_language(buf, hb_language_get_default());
  const Face& face = cx.fonts.face(run.face);
  hb_shape(face.hb, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  run.infos.assign(info, info + n);
  run.pos.assign(pos, pos + n);
  run.scale = cx.em_px / static_cast<float>(face.upem);
  // A character no face covers shows as the toolkit shows it (the
  // replacement character, or "?" in a font without one) rather than as the
  // font's empty box.
  hb_codepoint_t replacement = 0;
  if (run.face == 0 && (hb_font_get_nominal_glyph(face.hb, 0xFFFD, &replacement) ||
                        hb_font_get_nominal_glyph(face.hb, '?', &replacement)))
    for (hb_glyph_info_t& g : run.infos)
      if (g.codepoint == 0) g.codepoint = replacement;
}

// Appends the run's units in logical order.
void split_units(const Context& cx, const Run& run, std::uint32_t run_index,
                 std::vector<Unit>& units) {
  std::vector<bool> shaper_starts(run.end - run.begin + 1, false);
  for (const hb_glyph_info_t& g : run.infos) shaper_starts[g.cluster - run.begin] = true;
  const std::size_t first = units.size();
  std::vector<std::uint32_t> unit_of(run.end - run.begin);
  for (std::uint32_t i = run.begin; i < run.end; ++i) {
    if (i == run.begin || (cx.starts[i] && shaper_starts[i - run.begin])) {
      if (units.size() > first) units.back().end = i;
      units.push_back({i, run.end, run_index});
      Unit& u = units.back();
      u.space = is_break_space(cx.cps[i].value);
      u.ideographic = is_ideographic(cx.cps[i].value);
    }
    unit_of[i - run.begin] = static_cast<std::uint32_t>(units.size() - 1);
  }
  for (std::uint32_t g = 0; g < run.infos.size(); ++g) {
    Unit& u = units[unit_of[run.infos[g].cluster - run.begin]];
    u.glyph_begin = std::min(u.glyph_begin, g);
    u.glyph_end = std::max(u.glyph_end, g + 1);
    u.advance += static_cast<float>(run.pos[g].x_advance) * run.scale;
  }
  for (std::size_t k = first; k < units.size(); ++k)
    if (units[k].glyph_begin == NONE) units[k].glyph_begin = units[k].glyph_end = 0;
}

// A line may start before a unit after spaces, or before an ideograph.
bool can_break_before(const std::vector<Unit>& units, std::size_t j) {
  return !units[j].space && (units[j - 1].space || units[j].ideographic);
}

// Rule L2 of the bidirectional algorithm over runs of one level: from the
// highest level down to the lowest odd one, reverse every stretch at or
// above it. Each piece's glyphs are already in visual order.
void reorder(std::vector<std::pair<std::size_t, std::size_t>>& pieces,
             const std::vector<FriBidiLevel>& piece_levels) {
  if (pieces.empty()) return;
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  int highest = 0, lowest_odd = INT_MAX;
  for (int l : piece_levels) {
    highest = std::max(highest, l);
    if (l % 2) lowest_odd = std::min(lowest_odd, l);
  }
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    std::size_t i = 0;
    while (i < order.size()) {
      if (piece_levels[order[i]] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && piece_levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> sorted;
  for (std::size_t k : order) sorted.push_back(pieces[k]);
  pieces = std::move(sorted);
}

void emit_line(const Context& cx, const std::vector<Run>& runs, const std::vector<Unit>& units,
               std::size_t s, std::size_t e, std::size_t e_with_spaces, bool rtl) {
  Layout& out = cx.out;
  Line line{};
  line.rtl = rtl;
  line.glyph_begin = static_cast<std::uint32_t>(out.glyphs.size());
  line.cluster_begin = static_cast<std::uint32_t>(out.clusters.size());
  line.text_begin = cx.byte_at(units[s].begin);
  line.text_end = e_with_spaces < units.size() ? cx.byte_at(units[e_with_spaces].begin)
                                               : cx.byte_at(units.back().end);
  for (std::size_t k = s; k < e; ++k) line.width += units[k].advance;
  const float wrap = out.wrap_px;
  line.x = rtl ? std::max(0.0f, wrap - line.width) : 0.0f;

  // Pieces: stretches of units from one run, as [first, last) unit indexes.
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  for (std::size_t k = s; k < e; ++k) {
    if (pieces.empty() || units[pieces.back().first].run != units[k].run) {
      pieces.push_back({k, k + 1});
    } else {
      pieces.back().second = k + 1;
    }
  }
  std::vector<FriBidiLevel> ordered_levels;
  for (auto& p : pieces) ordered_levels.push_back(runs[units[p.first].run].level);
  reorder(pieces, ordered_levels);

  float pen = line.x;
  for (const auto& [first, last] : pieces) {
    const Run& run = runs[units[first].run];
    const bool reversed = run.level % 2;
    for (std::size_t n = 0; n < last - first; ++n) {
      const Unit& u = units[reversed ? last - 1 - n : first + n];
      const std::uint32_t byte = cx.byte_at(u.begin);
      out.clusters.push_back({byte, cx.byte_at(u.end), pen, u.advance});
      for (std::uint32_t g = u.glyph_begin; g < u.glyph_end; ++g) {
        const hb_glyph_position_t& p = run.pos[g];
        out.glyphs.push_back({run.face, run.infos[g].codepoint,
                              pen + static_cast<float>(p.x_offset) * run.scale,
                              -static_cast<float>(p.y_offset) * run.scale, byte});
        pen += static_cast<float>(p.x_advance) * run.scale;
      }
    }
  }
  line.glyph_end = static_cast<std::uint32_t>(out.glyphs.size());
  line.cluster_end = static_cast<std::uint32_t>(out.clusters.size());
  out.lines.push_back(line);
}

void break_lines(const Context& cx, const std::vector<Run>& runs, const std::vector<Unit>& units,
                 bool rtl) {
  const float limit = cx.out.wrap_px + 0.01f;  // rounding in the sums must not cost a line
  std::size_t s = 0;
  while (s < units.size()) {
    float width = 0;
    std::size_t opportunity = s, j = s;
    for (; j < units.size(); ++j) {
      if (j > s && can_break_before(units, j)) opportunity = j;
      // Spaces hang past the edge; anything else that would cross it ends
      // the line, unless it is the line's first.
      if (!units[j].space && j > s && width + units[j].advance > limit) break;
      width += units[j].advance;
    }
    const std::size_t next = j == units.size() ? j : (opportunity > s ? opportunity : j);
    std::size_t end = next;
    while (end > s && units[end - 1].space) --end;
    emit_line(cx, runs, units, s, end, next, rtl);
    s = next;
  }
}

void layout_paragraph(const Context& cx, std::uint32_t b, std::uint32_t e) {
  const auto n = static_cast<FriBidiStrIndex>(e - b);
  std::vector<FriBidiCharType> types(e - b);
  std::vector<FriBidiBracketType> brackets(e - b);
  std::vector<FriBidiLevel> levels(e - b, 0);
  FriBidiParType dir = FRIBIDI_PAR_ON;  // from the first strong character
  fribidi_get_bidi_types(cx.utf32.data() + b, n, types.data());
  fribidi_get_bracket_types(cx.utf32.data() + b, n, types.data(), brackets.data());
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()))
    std::fill(levels.begin(), levels.end(), 0);
  const bool rtl = FRIBIDI_IS_RTL(dir);

  std::vector<Run> runs = itemize(cx, b, e, levels);
  std::vector<Unit> units;
  for (std::uint32_t r = 0; r < runs.size(); ++r) {
    shape(cx, runs[r]);
    split_units(cx, runs[r], r, units);
  }
  if (units.empty()) {
    const std::uint32_t at = cx.byte_at(b);
    cx.out.lines.push_back({static_cast<std::uint32_t>(cx.out.glyphs.size()),
                            static_cast<std::uint32_t>(cx.out.glyphs.size()),
                            static_cast<std::uint32_t>(cx.out.clusters.size()),
                            static_cast<std::uint32_t>(cx.out.clusters.size()), at, at,
                            rtl ? cx.out.wrap_px : 0.0f, 0.0f, rtl});
    return;
  }
  break_lines(cx, runs, units, rtl);
}

}  // namespace

Layout layout_text(std::string_view text, FontSet& fonts, float size_px, float wrap_px) {
  Layout out;
  out.size_px = size_px;
  out.em_px = fonts.em_px(size_px);
  out.line_height = size_px;  // as the toolkit's text: no extra leading
  out.baseline = fonts.baseline_px(size_px);
  out.wrap_px = wrap_px;

  const std::vector<CodePoint> cps = decode_utf8(text);
  std::vector<std::uint32_t> utf32(cps.size());
  // Fonts have no glyph for a tab: it shapes as a space, and stays a place
  // where a line may break.
  for (std::size_t i = 0; i < cps.size(); ++i) utf32[i] = cps[i].value == '\t' ? ' ' : cps[i].value;
  const std::vector<bool> starts = grapheme_starts(cps);
  hb_buffer_t* buffer = hb_buffer_create();
  const Context cx{text, cps, utf32, starts, fonts, buffer, out.em_px, out};

  std::uint32_t b = 0;
  const auto n = static_cast<std::uint32_t>(cps.size());
  while (true) {
    std::uint32_t e = b;
    while (e < n && !is_paragraph_end(cps[e].value)) ++e;
    layout_paragraph(cx, b, e);
    if (e == n) break;
    b = e + 1;
    if (cps[e].value == '\r' && b < n && cps[b].value == '\n') ++b;
    if (b == n) {
      layout_paragraph(cx, b, b);  // a final newline starts an empty last line
      break;
    }
  }
  hb_buffer_destroy(buffer);
  return out;
}

}  // namespace text
