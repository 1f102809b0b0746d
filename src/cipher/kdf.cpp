// Key derivation: PBKDF2-HMAC-SHA256 of the key text.
#include <openssl/evp.h>

#include "detail.hpp"

namespace cipher::detail {

void pbkdf2_hmac_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out) {
  PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                    static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    static_cast<int>(iterations), EVP_sha256(), static_cast<int>(out.size()),
                    out.data());
}

void derive_key(std::string_view key, DerivedKey& out) {
  pbkdf2_hmac_sha256({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()},
                     {reinterpret_cast<const std::uint8_t*>(KDF_SALT.data()), KDF_SALT.size()},
                     KDF_ITERATIONS, out.bytes);
}

}  // namespace cipher::detail
