// The codec's steps on either side of the sealing, free of any cryptography:
// the desktop codec runs them around OpenSSL, the browser page around WebCrypto.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher.hpp"

namespace cipher {

// Encoding, before the sealing: the character limit, then one zstd frame of
// the text. InputTooLong or Compression.
Result<std::vector<std::uint8_t>> prepare_body(std::string_view text);

// Encoding, after the sealing: the message frame as armoured text.
std::string frame_to_text(std::span<const std::uint8_t> frame);

// Decoding, before the opening: the armoured text as a message frame of at
// least MIN_FRAME_LEN bytes. NotValidOutput.
Result<std::vector<std::uint8_t>> text_to_frame(std::string_view armoured);

// Decoding, after the opening: the verified plaintext decompressed (at most
// MAX_DECODED_BYTES) and checked as UTF-8. Decompression or NotValidText.
Result<std::string> plaintext_to_text(std::span<const std::uint8_t> plaintext);

// Overwrites bytes that held a secret, in a way the optimiser keeps.
void wipe(std::span<std::uint8_t> bytes);

namespace detail {

// One zstd frame at COMPRESSION_LEVEL, no declared size, no checksum.
Result<std::vector<std::uint8_t>> compress(std::string_view text);

// Every frame of `data` in turn; skippable frames add nothing. At most
// MAX_DECODED_BYTES come out.
Result<std::string> decompress(std::span<const std::uint8_t> data);

// The checks before the key derivation: armour and length.
inline Result<std::vector<std::uint8_t>> parse_frame(std::string_view armoured) {
  return text_to_frame(armoured);
}

}  // namespace detail
}  // namespace cipher
