// Asking for the key on the controlling terminal with echo off.
#pragma once

#include <string>
#include <string_view>

#include "secret.hpp"

namespace cli {

struct Prompt {
  int error = 0;  // errno; ENXIO: no controlling terminal; E2BIG: over `limit`
};

// Writes `prompt` to /dev/tty and reads one line from it without echo, at
// most `limit` bytes. Echo comes back on every path: return, and the signals
// that end or stop the program while it waits (the stopping ones turn echo
// off again when the program continues).
Prompt ask(std::string_view prompt, std::size_t limit, SecretText& out);

}  // namespace cli
