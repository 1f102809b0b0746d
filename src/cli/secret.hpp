// Text that held a key or a decoded message, wiped when it goes away.
#pragma once

#include <string>
#include <string_view>

#include "format.hpp"

namespace cli {

// Overwrites the whole of a string's buffer, its spare capacity included,
// since a shorter text may have replaced a longer one in place.
inline void wipe(std::string& s) {
  s.resize(s.capacity());
  cipher::wipe({reinterpret_cast<std::uint8_t*>(s.data()), s.size()});
  s.clear();
}

// Owns a secret string; the buffer is reserved up front by the readers so it
// never moves and leaves no copy behind.
class SecretText {
 public:
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept { text.swap(other.text); }
  SecretText& operator=(SecretText&& other) noexcept {
    wipe(text);
    text.swap(other.text);
    return *this;
  }
  ~SecretText() { wipe(text); }

  std::string_view view() const { return text; }

  std::string text;
};

// Wipes a string it does not own, in place, at the end of a scope.
struct WipeOnExit {
  std::string& text;
  ~WipeOnExit() { wipe(text); }
};

}  // namespace cli
