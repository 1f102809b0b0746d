// The window icon, decoded from the PNG compiled into the program.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "shell.hpp"

namespace platform {

// The decoded icon, or nullopt with the decoder's description in `error`.
std::optional<Icon> decode_icon(std::span<const unsigned char> png, std::string& error);

}  // namespace platform
