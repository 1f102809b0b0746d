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

// The input box's cut after an edit: the byte length the text keeps, or -1
// when it stays whole (within the limit, or what could be a whole message).
int bw_input_cut(const std::uint8_t* text, std::size_t n) {
  const auto cut = cipher::input_cut(text_at(text, n));
  return cut ? static_cast<int>(*cut) : -1;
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

}  // extern "C"
