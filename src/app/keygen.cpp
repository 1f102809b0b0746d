// The AUTO key: 16 characters from an alphabet without look-alike characters.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>

#include "app_state.hpp"

namespace app {

std::string generate_key(RandomSource& random) {
  std::array<std::uint8_t, KEY_LENGTH> bytes{};
  if (std::error_code ec = random.fill(bytes)) {
    std::fprintf(stderr, "rng failed: %s\n", ec.message().c_str());
    std::exit(EXIT_FAILURE);
  }
  std::string key(KEY_LENGTH, '\0');
  for (std::size_t i = 0; i < KEY_LENGTH; ++i) key[i] = key_char(bytes[i]);
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return key;
}

}  // namespace app
