// The message codec: a short text and a key in, a pasteable armoured string out,
// and back. Pure functions; no state is kept between calls. The format's
// cryptography-free part, which the browser page shares, is format.hpp.
#pragma once

#include <string>
#include <string_view>

#include "format.hpp"

namespace cipher {

Result<std::string> encode(std::string_view text, std::string_view key);
Result<std::string> decode(std::string_view armoured, std::string_view key);

// Runs each step of the pipeline once on throw-away data (a derivation of one
// iteration), so that the libraries' one-time set-up is not paid later.
void warm_up();

}  // namespace cipher
