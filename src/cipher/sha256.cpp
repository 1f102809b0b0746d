// The SHA-256 block function behind the key derivation: the portable path
// over OpenSSL's SHA256_Transform, and the dispatch to the SHA-extension unit.
#include "sha256.hpp"

// SHA256_Transform is deprecated for general use in OpenSSL 3, but it is the
// block function itself, which is what a PBKDF2 loop needs.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

#if BRINDOVA_SHA_EXT
#include <cpuid.h>
#include <immintrin.h>

#include "sha256_shani.hpp"
#endif

namespace cipher::detail::sha256 {

volatile std::uint32_t benchmark_sink;

namespace {

void put_be(std::uint8_t* out, std::uint32_t w) {
  w = __builtin_bswap32(w);
  std::memcpy(out, &w, 4);
}

// OpenSSL's block function: its assembly is the fastest portable compression
// at hand. It works on a context whose h[] is the chaining state.
void compress_openssl(State& state, const std::uint8_t* block) {
  SHA256_CTX ctx;
  std::copy(state.begin(), state.end(), ctx.h);
  SHA256_Transform(&ctx, block);
  std::copy(ctx.h, ctx.h + 8, state.begin());
  OPENSSL_cleanse(&ctx, sizeof ctx);
}

#if BRINDOVA_SHA_EXT
// A caller compiled for AVX may leave the upper halves of the vector
// registers dirty; legacy-encoded SHA code after that pays on every
// instruction on some cores. vzeroupper is itself an AVX instruction, so it
// lives here, not in the SHA unit, and runs only where the processor has AVX.
__attribute__((target("avx"), noinline)) void clear_upper_state() {
  _mm256_zeroupper();
}

bool use_sha_unit(Impl impl) {
  if (impl != Impl::ShaNi || !cpu_has_sha_extensions()) return false;
  static const bool has_avx = __builtin_cpu_supports("avx");
  if (has_avx) clear_upper_state();
  return true;
}
#endif

}  // namespace

bool cpu_has_sha_extensions() {
#if BRINDOVA_SHA_EXT
  static const bool present = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool sse41 = c & bit_SSE4_1, ssse3 = c & bit_SSSE3;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return sse41 && ssse3 && (b & bit_SHA);
  }();
  return present;
#else
  return false;
#endif
}

void compress(State& state, const Block& block, Impl impl) {
#if BRINDOVA_SHA_EXT
  if (use_sha_unit(impl)) return shani::compress(state, block);
#endif
  std::uint8_t bytes[64];
  for (int i = 0; i < 16; ++i) put_be(bytes + 4 * i, block[i]);
  compress_openssl(state, bytes);
  OPENSSL_cleanse(bytes, sizeof bytes);
}

void compress_floor(std::uint32_t count, Impl impl) {
#if BRINDOVA_SHA_EXT
  if (use_sha_unit(impl)) {
    benchmark_sink = shani::compress_chain(count);
    return;
  }
#endif
  SHA256_CTX ctx;
  std::copy(IV.begin(), IV.end(), ctx.h);
  std::uint8_t bytes[64] = {};
  for (std::uint32_t i = 0; i < count; ++i)
    SHA256_Transform(&ctx, bytes), bytes[0] = static_cast<std::uint8_t>(ctx.h[0]);
  benchmark_sink = ctx.h[0];
}

// U_c = HMAC(P, U_{c-1}) = H(opad ‖ H(ipad ‖ U_{c-1})): with both pad blocks
// absorbed once, each iteration is two compressions of one pre-padded block.
void hmac_iterate(const State& inner, const State& outer, State& u, State& t, std::uint32_t count,
                  Impl impl) {
#if BRINDOVA_SHA_EXT
  if (use_sha_unit(impl)) return shani::hmac_iterate(inner, outer, u, t, count);
#endif
  // Loop-invariant padding: 32 bytes of digest, 0x80, zeros, length 96 bytes.
  alignas(16) std::uint8_t block[64] = {};
  block[32] = 0x80;
  block[62] = 0x03;  // 768 bits
  SHA256_CTX ctx;
  for (int i = 0; i < 8; ++i) put_be(block + 4 * i, u[i]);
  for (std::uint32_t c = 0; c < count; ++c) {
    std::copy(inner.begin(), inner.end(), ctx.h);
    SHA256_Transform(&ctx, block);
    for (int i = 0; i < 8; ++i) put_be(block + 4 * i, ctx.h[i]);
    std::copy(outer.begin(), outer.end(), ctx.h);
    SHA256_Transform(&ctx, block);
    for (int i = 0; i < 8; ++i) put_be(block + 4 * i, ctx.h[i]), t[i] ^= ctx.h[i];
  }
  std::copy(ctx.h, ctx.h + 8, u.begin());
  OPENSSL_cleanse(&ctx, sizeof ctx);
  OPENSSL_cleanse(block, sizeof block);
}

void finish(State& state, std::span<const std::uint8_t> data, std::uint64_t total, Impl impl) {
  std::uint8_t tail[128] = {};
  Block block;
  auto compress_bytes = [&](const std::uint8_t* p) {
    for (int i = 0; i < 16; ++i)
      block[i] = std::uint32_t{p[4 * i]} << 24 | std::uint32_t{p[4 * i + 1]} << 16 |
                 std::uint32_t{p[4 * i + 2]} << 8 | p[4 * i + 3];
    compress(state, block, impl);
  };
  std::size_t i = 0;
  for (; i + 64 <= data.size(); i += 64) compress_bytes(data.data() + i);
  const std::size_t rest = data.size() - i;
  std::copy(data.begin() + static_cast<std::ptrdiff_t>(i), data.end(), tail);
  tail[rest] = 0x80;
  const std::size_t len = rest + 9 <= 64 ? 64 : 128;
  const std::uint64_t bits = total * 8;
  for (int b = 0; b < 8; ++b) tail[len - 1 - b] = static_cast<std::uint8_t>(bits >> (8 * b));
  compress_bytes(tail);
  if (len == 128) compress_bytes(tail + 64);
  OPENSSL_cleanse(tail, sizeof tail);
  OPENSSL_cleanse(block.data(), sizeof block);
}

}  // namespace cipher::detail::sha256
