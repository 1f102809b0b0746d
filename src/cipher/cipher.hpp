// The message codec: a short text and a key in, a pasteable armoured string out,
// and back. Pure functions; no state is kept between calls. The format's
// cryptography-free part, which the browser page shares, is format.hpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format.hpp"

namespace cipher {

Result<std::string> encode(std::string_view text, std::string_view key);
Result<std::string> decode(std::string_view armoured, std::string_view key);

// The halves after the format's own checks, for a caller that ran those
// first (prepare_body, text_to_frame) and keeps their result.
Result<std::string> encode_body(std::span<const std::uint8_t> body, std::string_view key);
Result<std::string> decode_frame(std::span<const std::uint8_t> frame, std::string_view key);

// Runs each step of the pipeline once on throw-away data (a derivation of one
// iteration), so that the libraries' one-time set-up is not paid later.
void warm_up();

}  // namespace cipher
