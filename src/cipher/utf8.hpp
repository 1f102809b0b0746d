// UTF-8 helpers. Every count the user sees or a limit uses is in Unicode
// scalar values, never bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// Scalar values in well-formed UTF-8: every byte that does not continue a
// sequence starts one.
inline std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Byte length of the first `chars` scalar values (all of `s` if it has fewer).
inline std::size_t prefix_bytes(std::string_view s, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (seen == chars) return i;
      ++seen;
    }
  }
  return s.size();
}

// Strict RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view s);

}  // namespace utf8
