// Code points, grapheme clusters (after the Unicode text segmentation rules,
// with HarfBuzz's Unicode data for general categories) and break classes.
#include "segment.hpp"

#include <hb.h>

#include <algorithm>
#include <utility>

namespace text {
namespace {

using Range = std::pair<char32_t, char32_t>;

// The ranges must be sorted and disjoint. upper_bound finds the first range that starts above c,
// so only the range before it can hold c. Example: 0x2195 stops at {0x21A9, 0x21AA}, and the range
// before, {0x2194, 0x2199}, holds it. A c below the first range finds begin and is not in the set.
bool in(const Range* begin, const Range* end, char32_t c) {
  const Range* r =
      std::upper_bound(begin, end, c, [](char32_t v, const Range& x) { return v < x.first; });
  return r != begin && c <= (r - 1)->second;
}

// Extended_Pictographic, condensed: every range below holds only such
// characters or unassigned code points reserved for them.
constexpr Range PICTOGRAPHIC[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},
    {0x2122, 0x2122},   {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},
    {0x231A, 0x231B},   {0x2328, 0x2328},   {0x2388, 0x2388},   {0x23CF, 0x23CF},
    {0x23E9, 0x23F3},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x2605},
    {0x2607, 0x2612},   {0x2614, 0x2685},   {0x2690, 0x2705},   {0x2708, 0x2712},
    {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},   {0x2721, 0x2721},
    {0x2728, 0x2728},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},
    {0x2763, 0x2767},   {0x2795, 0x2797},   {0x27A1, 0x27A1},   {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F000, 0x1F0FF}, {0x1F10D, 0x1F10F},
    {0x1F12F, 0x1F12F}, {0x1F16C, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F1AD, 0x1F1E5}, {0x1F201, 0x1F20F}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A}, {0x1F23C, 0x1F23F}, {0x1F249, 0x1F3FA},
    {0x1F400, 0x1F53D}, {0x1F546, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F774, 0x1F77F},
    {0x1F7D5, 0x1F7FF}, {0x1F80C, 0x1F80F}, {0x1F848, 0x1F84F}, {0x1F85A, 0x1F85F},
    {0x1F888, 0x1F88F}, {0x1F8AE, 0x1F8FF}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

// Sorted and disjoint, as in() needs; is_ideographic searches it.
constexpr Range IDEOGRAPHIC[] = {
    {0x2E80, 0x2FDF}, {0x3005, 0x3007},   {0x3021, 0x3029},   {0x3038, 0x303B}, {0x3041, 0x30FF},
    {0x3105, 0x312F}, {0x31A0, 0x31FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},
    {0xFF66, 0xFF9D}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Consonants of the Brahmic scripts whose virama links a conjunct (the
// Indic_Conjunct_Break property): a cluster runs on through consonant,
// virama, consonant, so a conjunct such as स्त is never split.
constexpr Range CONJUNCT_CONSONANTS[] = {
    {0x0915, 0x0939}, {0x0958, 0x095F}, {0x0978, 0x097F}, {0x0995, 0x09A8}, {0x09AA, 0x09B0},
    {0x09B2, 0x09B2}, {0x09B6, 0x09B9}, {0x09DC, 0x09DD}, {0x09DF, 0x09DF}, {0x09F0, 0x09F1},
    {0x0A95, 0x0AA8}, {0x0AAA, 0x0AB0}, {0x0AB2, 0x0AB3}, {0x0AB5, 0x0AB9}, {0x0AF9, 0x0AF9},
    {0x0B15, 0x0B28}, {0x0B2A, 0x0B30}, {0x0B32, 0x0B33}, {0x0B35, 0x0B39}, {0x0B5C, 0x0B5D},
    {0x0B5F, 0x0B5F}, {0x0B71, 0x0B71}, {0x0C15, 0x0C28}, {0x0C2A, 0x0C39}, {0x0C58, 0x0C5A},
    {0x0D15, 0x0D3A},
};

// One linker per script of CONJUNCT_CONSONANTS. grapheme_starts treats it as a linker only after
// such a consonant.
bool is_linker(char32_t c) {
  return c == 0x094D || c == 0x09CD || c == 0x0ACD || c == 0x0B4D || c == 0x0C4D || c == 0x0D4D;
}

// The grapheme break property, reduced to what the rules below look at.
enum class Gb : std::uint8_t {
  Other,
  CR,
  LF,
  Control,
  Extend,
  ZWJ,
  RegionalIndicator,
  SpacingMark,
  L,
  V,
  T,
  LV,
  LVT,
};

// The order of checks matters. ZWJ, ZWNJ and the tags are format characters, which the switch
// below would turn into Control and break around. The skin tone modifiers would otherwise come out
// as Other. So all of these are decided before the switch.
Gb gb_class(char32_t c) {
  if (c == '\r') return Gb::CR;
  if (c == '\n') return Gb::LF;
  if (c == 0x200D) return Gb::ZWJ;
  if (c == 0x200C) return Gb::Extend;
  if (c >= 0x1F1E6 && c <= 0x1F1FF) return Gb::RegionalIndicator;
  if (c >= 0x1F3FB && c <= 0x1F3FF) return Gb::Extend;  // skin tone modifiers
  if (c >= 0xE0020 && c <= 0xE007F) return Gb::Extend;  // tags of subdivision flags
  if (c >= 0xFF9E && c <= 0xFF9F) return Gb::Extend;
  if (c >= 0x1100 && c <= 0x115F) return Gb::L;
  if (c >= 0xA960 && c <= 0xA97C) return Gb::L;
  if (c >= 0x1160 && c <= 0x11A7) return Gb::V;
  if (c >= 0xD7B0 && c <= 0xD7C6) return Gb::V;
  if (c >= 0x11A8 && c <= 0x11FF) return Gb::T;
  if (c >= 0xD7CB && c <= 0xD7FB) return Gb::T;
  // Of the precomposed syllables, every 28th one counting from 0xAC00 has no trailing consonant.
  // Example: 0xAC00 is LV, 0xAC01 is LVT, and 0xAC1C (28 later) is LV again.
  if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? Gb::LV : Gb::LVT;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return Gb::Extend;
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
      return Gb::SpacingMark;
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_SURROGATE:
      return Gb::Control;
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:  // bidi marks, word joiner, soft hyphen
      return Gb::Control;
    default:
      return Gb::Other;
  }
}

// Whether a cluster may not end between `a` and `b` by the pairwise rules
// (GB3 to GB9a); the rules that look further back are applied by the caller.
bool joins(Gb a, Gb b) {
  // Example: 'e' followed by U+0301 (a non-spacing mark) is Other then Extend, so they join. CR LF
  // stays one cluster, while any other control stands alone.
  if (a == Gb::CR && b == Gb::LF) return true;
  if (a == Gb::CR || a == Gb::LF || a == Gb::Control) return false;
  if (b == Gb::CR || b == Gb::LF || b == Gb::Control) return false;
  if (a == Gb::L && (b == Gb::L || b == Gb::V || b == Gb::LV || b == Gb::LVT)) return true;
  if ((a == Gb::LV || a == Gb::V) && (b == Gb::V || b == Gb::T)) return true;
  if ((a == Gb::LVT || a == Gb::T) && b == Gb::T) return true;
  return b == Gb::Extend || b == Gb::ZWJ || b == Gb::SpacingMark;
}

}  // namespace

std::vector<CodePoint> decode_utf8(std::string_view s) {
  std::vector<CodePoint> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // A continuation byte, or any lead byte from 0xF8 up, gives length 0 and so U+FFFD.
    const int len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
    // Any bad sequence becomes U+FFFD and consumes only its first byte, so decoding resumes at the
    // next byte. Example: E2 82 'A' yields U+FFFD for E2, U+FFFD for 82, then 'A'.
    char32_t c = 0xFFFD;
    int used = 1;
    if (len == 1) {
      c = b0;
    } else if (len > 1 && i + static_cast<std::size_t>(len) <= s.size()) {
      // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
      // Example: for E2 82 AC, v goes 2, then 0x82, then 0x20AC.
      char32_t v = b0 & (0x7F >> len);
      bool ok = true;
      for (int k = 1; k < len && ok; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        ok = (b & 0xC0) == 0x80;
        v = (v << 6) | (b & 0x3F);
      }
      constexpr char32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
      // Rejects overlong forms (C0 80 gives 0, below MIN[2]), values past U+10FFFF, and
      // surrogates.
      if (ok && v >= MIN[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        c = v;
        used = len;
      }
    }
    // offset is the byte index in s where this code point's sequence starts.
    out.push_back({c, static_cast<std::uint32_t>(i)});
    i += static_cast<std::size_t>(used);
  }
  return out;
}

std::vector<bool> grapheme_starts(const std::vector<CodePoint>& cps) {
  // One flag per code point plus one for the end. starts[0] and starts[size] stay true, so each
  // cluster runs from one true flag to the next.
  std::vector<bool> starts(cps.size() + 1, true);
  Gb prev = Gb::Control;
  bool pict_then_extend = false;  // inside ExtPict Extend* (GB11)
  bool pict_zwj = false;          // just after ExtPict Extend* ZWJ
  int regional_run = 0;           // regional indicators in a row (GB12, GB13)
  enum { NoConjunct, AfterConsonant, AfterLinker } conjunct = NoConjunct;  // GB9c
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i].value;
    const Gb cur = gb_class(c);
    if (i > 0) {
      bool join = joins(prev, cur);
      // GB11: a pictograph right after ExtPict Extend* ZWJ stays in the cluster, as in man, ZWJ,
      // woman.
      if (pict_zwj && is_pictographic(c)) join = true;
      if (conjunct == AfterLinker &&
          in(std::begin(CONJUNCT_CONSONANTS), std::end(CONJUNCT_CONSONANTS), c))
        join = true;
      // regional_run counts the indicators before this one, so an odd count means this one
      // completes a pair. With four in a row, the 2nd and 4th join and the 3rd starts a cluster,
      // giving two flags.
      if (prev == Gb::RegionalIndicator && cur == Gb::RegionalIndicator && regional_run % 2 == 1)
        join = true;
      starts[i] = !join;
    }
    // Computed from pict_then_extend before that flag is updated for c, so it means an ExtPict
    // Extend* run has just been followed by this ZWJ. ZWJ is not Extend, so the run itself ends
    // here.
    pict_zwj = pict_then_extend && cur == Gb::ZWJ;
    if (is_pictographic(c))
      pict_then_extend = true;
    else if (cur != Gb::Extend)
      pict_then_extend = false;
    regional_run = cur == Gb::RegionalIndicator ? regional_run + 1 : 0;
    // GB9c state: a consonant starts or restarts it, a linker after a consonant arms it, Extend
    // and ZWJ carry it, and anything else clears it. Example: क ् ष: the virama joins as Extend, ष
    // then joins because the state is AfterLinker, and it sets AfterConsonant for any further
    // conjunct.
    if (in(std::begin(CONJUNCT_CONSONANTS), std::end(CONJUNCT_CONSONANTS), c))
      conjunct = AfterConsonant;
    else if (conjunct != NoConjunct && is_linker(c))
      conjunct = AfterLinker;
    else if (cur != Gb::Extend && cur != Gb::ZWJ)
      conjunct = NoConjunct;
    prev = cur;
  }
  return starts;
}

// Spaces a line may break at. U+00A0 and U+2007, which are no-break spaces, are left out.
bool is_break_space(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
         (c >= 0x2008 && c <= 0x200A) || c == 0x205F || c == 0x3000;
}

bool is_ideographic(char32_t c) {
  return in(std::begin(IDEOGRAPHIC), std::end(IDEOGRAPHIC), c);
}

// A binary search of PICTOGRAPHIC through in().
bool is_pictographic(char32_t c) {
  return in(std::begin(PICTOGRAPHIC), std::end(PICTOGRAPHIC), c);
}

}  // namespace text
