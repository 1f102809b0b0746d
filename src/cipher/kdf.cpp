// Key derivation: PBKDF2-HMAC-SHA256 with the HMAC states computed once per
// derivation and two compressions per iteration.
#include <openssl/crypto.h>

#include <cstring>
#include <vector>

#include "detail.hpp"
#include "sha256.hpp"

namespace cipher::detail {
namespace {

std::uint32_t get_be(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void put_be(std::uint8_t* p, std::uint32_t w) {
  p[0] = static_cast<std::uint8_t>(w >> 24), p[1] = static_cast<std::uint8_t>(w >> 16);
  p[2] = static_cast<std::uint8_t>(w >> 8), p[3] = static_cast<std::uint8_t>(w);
}

void state_bytes(const sha256::State& s, std::uint8_t* out) {
  for (int i = 0; i < 8; ++i) put_be(out + 4 * i, s[i]);
}

}  // namespace

void pbkdf2_hmac_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out, sha256::Impl impl) {
  impl = sha256::resolve(impl);

  // HMAC key: the password, or its digest when longer than a block.
  std::uint8_t key[64] = {};
  sha256::State s;
  if (password.size() > sizeof key) {
    s = sha256::IV;
    sha256::finish(s, password, password.size(), impl);
    state_bytes(s, key);
  } else if (!password.empty()) {
    std::memcpy(key, password.data(), password.size());
  }
  sha256::Block ipad, opad;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t w = get_be(key + 4 * i);
    ipad[i] = w ^ 0x36363636u;
    opad[i] = w ^ 0x5c5c5c5cu;
  }
  sha256::State inner = sha256::IV, outer = sha256::IV;
  sha256::compress(inner, ipad, impl);
  sha256::compress(outer, opad, impl);

  std::vector<std::uint8_t> msg(salt.begin(), salt.end());
  msg.resize(salt.size() + 4);
  std::uint8_t digest[32];
  sha256::State u, t;
  for (std::uint32_t index = 1; !out.empty(); ++index) {
    // U_1 = HMAC(P, S ‖ INT(index))
    put_be(msg.data() + salt.size(), index);
    s = inner;
    sha256::finish(s, msg, 64 + msg.size(), impl);
    state_bytes(s, digest);
    u = outer;
    sha256::finish(u, digest, 64 + sizeof digest, impl);
    t = u;
    if (iterations > 1) sha256::hmac_iterate(inner, outer, u, t, iterations - 1, impl);
    state_bytes(t, digest);
    const std::size_t n = std::min(out.size(), sizeof digest);
    std::memcpy(out.data(), digest, n);
    out = out.subspan(n);
  }

  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(ipad.data(), sizeof ipad);
  OPENSSL_cleanse(opad.data(), sizeof opad);
  OPENSSL_cleanse(inner.data(), sizeof inner);
  OPENSSL_cleanse(outer.data(), sizeof outer);
  OPENSSL_cleanse(s.data(), sizeof s);
  OPENSSL_cleanse(u.data(), sizeof u);
  OPENSSL_cleanse(t.data(), sizeof t);
  OPENSSL_cleanse(digest, sizeof digest);
}

void derive_key(std::string_view key, DerivedKey& out) {
  pbkdf2_hmac_sha256({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()},
                     {reinterpret_cast<const std::uint8_t*>(KDF_SALT.data()), KDF_SALT.size()},
                     KDF_ITERATIONS, out.bytes, sha256::Impl::Auto);
}

}  // namespace cipher::detail
