// Text armour: Base85 over the RFC 1924 alphabet with a cut-off final group,
// then a fixed remap of eight characters that chat renderers mangle.
#include <array>

#include "cipher.hpp"

namespace cipher {
namespace {

constexpr std::string_view ALPHABET =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+-;<=>?@^_`{|}~";
static_assert(ALPHABET.size() == 85);

// Digit value of every byte, or -1 outside the alphabet.
constexpr std::array<std::int8_t, 256> DIGITS = [] {
  std::array<std::int8_t, 256> d{};
  d.fill(-1);
  for (std::size_t i = 0; i < ALPHABET.size(); ++i)
    d[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::int8_t>(i);
  return d;
}();

// Stands in for each digit a short final group lacks. 126 × (85^m − 1) / 84
// covers whatever the cut-off digits held yet stays below the span of the m
// dropped zero bytes, so every group `encode_base85` writes decodes exactly.
constexpr std::uint32_t FILLER = 126;

constexpr std::array<char, 256> make_map(bool forward) {
  std::array<char, 256> m{};
  for (int i = 0; i < 256; ++i) m[i] = static_cast<char>(i);
  for (const auto& p : REMAP_PAIRS) {
    if (forward)
      m[static_cast<unsigned char>(p.source)] = p.target;
    else
      m[static_cast<unsigned char>(p.target)] = p.source;
  }
  return m;
}
// No character is both a source and a target, so one table pass equals
// applying the pairs one after another in table order.
constexpr auto APPLY = make_map(true);
constexpr auto UNDO = make_map(false);

std::string translate(std::string_view text, const std::array<char, 256>& map) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = map[static_cast<unsigned char>(text[i])];
  return out;
}

void put_group(std::string& out, std::uint32_t n, std::size_t chars) {
  char digits[5];
  for (int i = 4; i >= 0; --i) {
    digits[i] = ALPHABET[n % 85];
    n /= 85;
  }
  out.append(digits, chars);
}

}  // namespace

std::string encode_base85(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(base85_length(bytes.size()));
  std::size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t n = std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 |
                      std::uint32_t{bytes[i + 2]} << 8 | bytes[i + 3];
    put_group(out, n, 5);
  }
  if (std::size_t r = bytes.size() - i; r != 0) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < r; ++k) n |= std::uint32_t{bytes[i + k]} << (24 - 8 * k);
    put_group(out, n, r + 1);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode_base85(std::string_view text) {
  const std::size_t tail = text.size() % 5;
  if (tail == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4 + (tail ? tail - 1 : 0));
  for (std::size_t i = 0; i < text.size(); i += 5) {
    const std::size_t chars = std::min<std::size_t>(5, text.size() - i);
    // Unsigned arithmetic wraps modulo 2^32: an oversized group is not refused.
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      std::uint32_t d = FILLER;
      if (k < chars) {
        int v = DIGITS[static_cast<unsigned char>(text[i + k])];
        if (v < 0) return std::nullopt;
        d = static_cast<std::uint32_t>(v);
      }
      n = n * 85 + d;
    }
    for (std::size_t k = 0; k + 1 < chars; ++k)
      out.push_back(static_cast<std::uint8_t>(n >> (24 - 8 * k)));
  }
  return out;
}

std::string apply_remap(std::string_view text) {
  return translate(text, APPLY);
}
std::string undo_remap(std::string_view text) {
  return translate(text, UNDO);
}

bool is_armour_char(char c) {
  return DIGITS[static_cast<unsigned char>(UNDO[static_cast<unsigned char>(c)])] >= 0;
}

std::string armour(std::span<const std::uint8_t> frame) {
  return apply_remap(encode_base85(frame));
}

bool is_markdown_safe(std::string_view armoured) {
  return !armoured.starts_with('[') && armoured.find("](") == std::string_view::npos;
}

std::optional<std::vector<std::uint8_t>> unarmour(std::string_view text) {
  return decode_base85(undo_remap(text));
}

}  // namespace cipher
