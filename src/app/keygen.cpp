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
  // b mod 54 without rejection: the first 40 characters come out at 5/256,
  // the last 14 at 4/256, about 92 bits for the whole key.
  std::string key(KEY_LENGTH, '\0');
  for (std::size_t i = 0; i < KEY_LENGTH; ++i)
    key[i] = KEY_ALPHABET[bytes[i] % KEY_ALPHABET.size()];
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return key;
}

}  // namespace app
