// The codec's cryptography-free steps exported to the browser page: the page
// seals and opens with WebCrypto and calls these for everything else, so both
// programs read and write the same messages by the same code.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "format.hpp"

namespace {

// The outcome of the last call: its bytes, or the display text of its error.
// One at a time is all the page needs; it copies them out and then clears.
std::vector<std::uint8_t> result;

void set_result(std::span<const std::uint8_t> bytes) {
  cipher::wipe(result);
  result.assign(bytes.begin(), bytes.end());
}

void set_result(std::string_view text) {
  set_result({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// -1 for success, otherwise the ErrorKind, whose display text is the result.
template <class T>
int finish(const cipher::Result<T>& r) {
  if (!r) {
    set_result(r.error().display());
    return static_cast<int>(r.error().kind());
  }
  if constexpr (std::is_same_v<T, std::string>)
    set_result(std::string_view(r.value()));
  else
    set_result(std::span<const std::uint8_t>(r.value()));
  return -1;
}

std::string_view text_at(const std::uint8_t* p, std::size_t n) {
  return {reinterpret_cast<const char*>(p), n};
}

// Decoded texts can be large; what they held is wiped before it is freed.
template <class T>
void wipe_value(cipher::Result<T>& r) {
  if (r) cipher::wipe({reinterpret_cast<std::uint8_t*>(r.value().data()), r.value().size()});
}

}  // namespace

extern "C" {

std::uint8_t* bw_alloc(std::size_t n) {
  return new std::uint8_t[n ? n : 1];
}

void bw_free(std::uint8_t* p, std::size_t n) {
  cipher::wipe({p, n});
  delete[] p;
}

const std::uint8_t* bw_result_data() {
  return result.data();
}
std::size_t bw_result_size() {
  return result.size();
}
void bw_result_clear() {
  cipher::wipe(result);
  result.clear();
}

int bw_prepare_body(const std::uint8_t* text, std::size_t n) {
  auto r = cipher::prepare_body(text_at(text, n));
  const int status = finish(r);
  wipe_value(r);
  return status;
}

int bw_armour(const std::uint8_t* frame, std::size_t n) {
  set_result(std::string_view(cipher::armour({frame, n})));
  return -1;
}

int bw_text_to_frame(const std::uint8_t* text, std::size_t n) {
  return finish(cipher::text_to_frame(text_at(text, n)));
}

int bw_decompress(const std::uint8_t* plaintext, std::size_t n) {
  auto r = cipher::decompress({plaintext, n});
  const int status = finish(r);
  wipe_value(r);
  return status;
}

// -1 when the input box must spare `text` from the 250-character cut: the
// desktop's rule for a pasted message, which may be longer than any text.
int bw_is_whole_message(const std::uint8_t* text, std::size_t n) {
  return cipher::is_whole_message(text_at(text, n)) ? -1 : 0;
}

// 0 when a Markdown renderer could read the armoured text as a link.
int bw_is_markdown_safe(const std::uint8_t* text, std::size_t n) {
  return cipher::is_markdown_safe(text_at(text, n)) ? -1 : 0;
}

// The display text of an error the page finds itself (WebCrypto refusing to
// open a frame), so that every message comes from the one table.
void bw_error_text(int kind) {
  set_result(cipher::CipherError(static_cast<cipher::ErrorKind>(kind)).display());
}

// The constants the page's WebCrypto calls need: 0 salt, 1 iterations,
// 2 nonce length, 3 tag length, 4 character limit, 5 most nonce draws for a
// Markdown-safe text. The salt goes to the result.
std::uint32_t bw_constant(int which) {
  switch (which) {
    case 0:
      set_result(cipher::KDF_SALT);
      return static_cast<std::uint32_t>(cipher::KDF_SALT.size());
    case 1:
      return cipher::KDF_ITERATIONS;
    case 2:
      return cipher::NONCE_LEN;
    case 3:
      return cipher::TAG_LEN;
    case 4:
      return cipher::MAX_INPUT_CHARS;
    case 5:
      return cipher::MAX_NONCE_DRAWS;
  }
  return 0;
}

}  // extern "C"
