// Everything after the key derivation, with a fixed key so each run costs
// microseconds: decryption, decompression (bounded) and text validation. The
// input is the plaintext; it is sealed under the key first so the tag always
// verifies and the fuzzer reaches the decompressor.
#include <cstdlib>

#include "detail.hpp"
#include "utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const cipher::detail::DerivedKey* key = [] {
    auto* k = new cipher::detail::DerivedKey;
    for (std::size_t i = 0; i < k->size(); ++i) k->bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return k;
  }();
  const cipher::detail::Nonce nonce{};
  auto frame = cipher::detail::seal({data, size}, *key, nonce);
  if (!frame) std::abort();
  auto text = cipher::detail::open_frame(*frame, *key);
  if (text) {
    if (text.value().size() > cipher::MAX_DECODED_BYTES || !utf8::is_valid(text.value()))
      std::abort();
  } else {
    auto kind = text.error().kind();
    if (kind != cipher::ErrorKind::Decompression && kind != cipher::ErrorKind::NotValidText)
      std::abort();
  }
  // A changed byte anywhere in the frame is always caught by the tag.
  if (!frame->empty()) {
    (*frame)[size % frame->size()] ^= 0x01;
    auto tampered = cipher::detail::open_frame(*frame, *key);
    if (tampered || tampered.error().kind() != cipher::ErrorKind::WrongKeyOrCorrupted) std::abort();
  }
  return 0;
}
