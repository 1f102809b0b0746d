// Codec internals shared with the tests, benchmarks and fuzzers: the steps of
// `encode` and `decode` one by one, with the nonce and the derived key passed
// in, so each can be driven with known values.
#pragma once

#include <openssl/crypto.h>

#include <array>
#include <functional>

#include "cipher.hpp"
#include "sha256.hpp"

namespace cipher::detail {

// A fixed-size secret, wiped when it goes away, whatever the path.
template <std::size_t N>
struct Secret {
  std::array<std::uint8_t, N> bytes{};

  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
  static constexpr std::size_t size() { return N; }
};

using DerivedKey = Secret<KEY_LEN>;
using Nonce = std::array<std::uint8_t, NONCE_LEN>;

// PBKDF2-HMAC-SHA256 of the key text under KDF_SALT. Cannot fail.
void derive_key(std::string_view key, DerivedKey& out);

// Plain PBKDF2-HMAC-SHA256 for any password, salt and count, on the given
// compression implementation (resolved by `resolve`). Cannot fail.
void pbkdf2_hmac_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out,
                        sha256::Impl impl = sha256::Impl::Auto);

// The compression a derivation asked for `impl` runs on: the SHA extensions
// for `Auto` or `ShaNi` only where the processor has them and they pass
// `passes_known_answers`; the portable path otherwise.
sha256::Impl resolve(sha256::Impl impl);

// Whether full derivations on `impl`, unresolved, give published results.
bool passes_known_answers(sha256::Impl impl);

// nonce ‖ AES-256-GCM(plaintext) ‖ tag. Fails only when OpenSSL refuses.
std::optional<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> plaintext,
                                              const DerivedKey& key, const Nonce& nonce);

// Everything after the key derivation: verify, decrypt, then decompress.
Result<std::string> open_frame(std::span<const std::uint8_t> frame, const DerivedKey& key);

// Fills a nonce, or reports that the random source failed.
using NonceSource = std::function<bool(Nonce&)>;

// Everything of `encode` after the key derivation: seals `body` under nonces
// from `draw` until the armoured text is Markdown-safe, at most
// MAX_NONCE_DRAWS times, all under the one derived key.
Result<std::string> seal_armoured(std::span<const std::uint8_t> body, const DerivedKey& key,
                                  const NonceSource& draw);

}  // namespace cipher::detail
