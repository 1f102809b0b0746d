// Splitting UTF-8 text into code points and grapheme clusters, and the few
// character classes line breaking needs. Clusters follow the Unicode rules
// for extended grapheme clusters closely enough that a user-perceived
// character (a letter with its marks, a Hangul syllable, an emoji sequence, a
// flag) is never split.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

struct CodePoint {
  char32_t value;
  std::uint32_t offset;  // byte offset of its first byte in the text
};

// Ill-formed bytes decode to U+FFFD, one per byte, so every byte belongs to
// exactly one code point.
std::vector<CodePoint> decode_utf8(std::string_view text);

// boundary[i] is true when a grapheme cluster starts at code point i; one
// entry per code point plus one for the end (always true).
std::vector<bool> grapheme_starts(const std::vector<CodePoint>& cps);

// Spaces after which a line may break.
bool is_break_space(char32_t c);
// Ideographs and kana: CJK text has no spaces and may break between any two.
bool is_ideographic(char32_t c);
// Emoji whose default or requested presentation is a colour picture.
bool is_pictographic(char32_t c);

}  // namespace text
