// The core's texts and the key's rule, shared by the window and the browser
// page (which gets them from a file generated from this header at build
// time). Constants only, so anything can include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view EMPTY_KEY_MESSAGE = "Key cannot be empty.";

// The status line's phrase while a run encodes or decodes.
inline constexpr std::string_view ENCODING_PHRASE = "compressing \u00b7 encrypting \u00b7 encoding";
inline constexpr std::string_view DECODING_PHRASE =
    "decoding \u00b7 decrypting \u00b7 decompressing";

// The statistic line; "{}" stands for a plain decimal number of characters.
inline constexpr std::string_view SAVED_TEXT = "{} characters saved";
inline constexpr std::string_view NONE_SAVED_TEXT = "no characters saved";
inline constexpr std::string_view ADDED_TEXT = "{} characters added (short input compresses less)";

inline constexpr std::size_t KEY_LENGTH = 16;
inline constexpr std::string_view KEY_ALPHABET =
    "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789";
static_assert(KEY_ALPHABET.size() == 54);

// The key character for one random byte: b mod 54 without rejection, so the
// first 40 characters come out at 5/256 and the last 14 at 4/256, about 92
// bits for the whole key.
constexpr char key_char(std::uint8_t b) {
  return KEY_ALPHABET[b % KEY_ALPHABET.size()];
}

// The statistic line for a character delta `d` (input minus output).
inline std::string statistic_text(std::int32_t d) {
  auto with = [](std::string_view text, std::int64_t n) {
    std::string s(text);
    return s.replace(s.find("{}"), 2, std::to_string(n));
  };
  if (d > 0) return with(SAVED_TEXT, d);
  if (d == 0) return std::string(NONE_SAVED_TEXT);
  return with(ADDED_TEXT, -static_cast<std::int64_t>(d));
}

}  // namespace app
