// The message format without its cryptography: limits, error kinds, the
// armour, the steps on either side of the sealing and the input box's cut.
// The desktop codec runs these around OpenSSL (cipher.hpp); the browser page
// links them alone, around WebCrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cipher {

inline constexpr std::size_t MAX_INPUT_CHARS = 250;  // Unicode scalar values
inline constexpr int COMPRESSION_LEVEL = 3;
inline constexpr std::uint32_t KDF_ITERATIONS = 100000;
inline constexpr std::string_view KDF_SALT = "qemtor.k7.pudwix";
inline constexpr std::size_t KEY_LEN = 32;
inline constexpr std::size_t NONCE_LEN = 12;
inline constexpr std::size_t TAG_LEN = 16;
inline constexpr std::size_t MIN_FRAME_LEN = NONCE_LEN + TAG_LEN;

// Largest decompressed text `decode` hands back: a thousand times the longest
// text `encode` makes. Anything beyond is a decompression bomb, not a message.
inline constexpr std::size_t MAX_DECODED_BYTES = 1 << 20;

// Longest armoured text `encode` can produce: 250 four-byte characters that do
// not compress, under zstd's own worst-case bound (ZSTD_COMPRESSBOUND).
inline constexpr std::size_t base85_length(std::size_t bytes) {
  return 5 * (bytes / 4) + (bytes % 4 ? bytes % 4 + 1 : 0);
}
inline constexpr std::size_t MAX_ARMOURED_CHARS = [] {
  constexpr std::size_t text = 4 * MAX_INPUT_CHARS;
  constexpr std::size_t bound = text + (text >> 8) + (((128 << 10) - text) >> 11);
  return base85_length(bound + MIN_FRAME_LEN);
}();

enum class ErrorKind : std::uint8_t {
  InputTooLong = 0,
  Compression = 1,
  Decompression = 2,
  NotValidOutput = 3,
  WrongKeyOrCorrupted = 4,
  NotValidText = 5,
};

class CipherError {
 public:
  explicit CipherError(ErrorKind kind, std::string detail = {})
      : kind_(kind), detail_(std::move(detail)) {}

  ErrorKind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }  // compression kinds only
  std::string display() const;                           // the user-visible message

  friend bool operator==(const CipherError&, const CipherError&) = default;

 private:
  ErrorKind kind_;
  std::string detail_;
};

// A value or a CipherError, with the std::expected interface. std::expected is
// C++23 and clang 14 has no <expected>, so the codec carries its own.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(CipherError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const CipherError& error() const { return std::get<1>(v_); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, CipherError> v_;
};

// Text armour: Base85 over the RFC 1924 alphabet, then the remap below.
struct RemapPair {
  char source;  // a punctuation character of the alphabet
  char target;  // a printable character outside it
};

// Chat and mail renderers eat or rewrite these alphabet characters: * and _
// (Markdown emphasis), ` (code), ~ (strike-through), < and > (HTML-like tags,
// quote markers), & (entities) and | (tables, spoilers). Each becomes one of
// the characters outside the alphabet that renderers leave alone. The
// backslash stays unused, since Markdown lets it escape the next character.
// Fixed forever: every message ever written depends on this table.
inline constexpr std::array<RemapPair, 8> REMAP_PAIRS = {{
    {'*', '.'},
    {'_', ','},
    {'`', '\''},
    {'~', '"'},
    {'<', '['},
    {'>', ']'},
    {'&', ':'},
    {'|', '/'},
}};

std::string armour(std::span<const std::uint8_t> frame);
std::optional<std::vector<std::uint8_t>> unarmour(std::string_view text);

std::string encode_base85(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decode_base85(std::string_view text);
std::string apply_remap(std::string_view text);
std::string undo_remap(std::string_view text);

// True for the characters `unarmour` accepts: the alphabet and the targets.
bool is_armour_char(char c);

// Whether an armoured text reaches a Markdown reader unchanged: CommonMark
// (and GitHub's dialect) would turn "[...](...)" into a link, swallowing the
// brackets and the destination, and a leading "[" can start a link reference
// definition. Nothing else in the alphabet or the remap targets forms markup
// that hides characters in a text without spaces. Every writer of messages
// keeps to this rule by drawing another nonce; readers need nothing.
bool is_markdown_safe(std::string_view armoured);

// Most nonces a writer draws to meet `is_markdown_safe`; past that it keeps the
// last text. For the longest messages one draw in about twenty fails the rule,
// so 64 draws in a row failing is never seen.
inline constexpr int MAX_NONCE_DRAWS = 64;

// Whether `text` passes the checks `decode` makes before the key derivation:
// it unarmours to at least MIN_FRAME_LEN bytes. Costs microseconds.
bool is_well_formed(std::string_view text);

// Encoding, before the sealing: the character limit, then one zstd frame of
// the text. InputTooLong or Compression.
Result<std::vector<std::uint8_t>> prepare_body(std::string_view text);

// Decoding, before the opening: the armoured text as a message frame of at
// least MIN_FRAME_LEN bytes. NotValidOutput.
Result<std::vector<std::uint8_t>> text_to_frame(std::string_view armoured);

// Decoding, after the opening: every zstd frame of the verified plaintext in
// turn (skippable frames add nothing), at most MAX_DECODED_BYTES, checked as
// UTF-8. Decompression or NotValidText.
Result<std::string> decompress(std::span<const std::uint8_t> plaintext);

// Whether `text` could be a whole message: well-formed armour no longer than
// the longest text `encode` writes.
bool is_whole_message(std::string_view text);

// Where an input box cuts `text` after an edit: the byte length of its first
// MAX_INPUT_CHARS characters, or nothing when the whole text stays. A message
// that compresses poorly is longer than the limit, so what could be a whole
// message is spared, or its end would be lost; one more character typed into
// it leaves a remainder of 1 that no message has.
std::optional<std::size_t> input_cut(std::string_view text);

// Overwrites bytes that held a secret, in a way the optimiser keeps.
void wipe(std::span<std::uint8_t> bytes);

// Bytes that held a secret, wiped when they go away, whatever the path.
struct WipedBytes {
  std::vector<std::uint8_t> bytes;
  WipedBytes() = default;
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { wipe(bytes); }
};

namespace detail {

// One zstd frame at COMPRESSION_LEVEL, no declared size, no checksum.
Result<std::vector<std::uint8_t>> compress(std::string_view text);

}  // namespace detail
}  // namespace cipher
