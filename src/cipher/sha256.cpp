#include "sha256.hpp"

// SHA256_Transform is deprecated for general use in OpenSSL 3, but it is the
// block function itself, which is what a PBKDF2 loop needs.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define BRINDOVA_X86 1
#endif

namespace cipher::detail::sha256 {

volatile std::uint32_t benchmark_sink;

namespace {

constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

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

#ifdef BRINDOVA_X86
#define SHA_TARGET __attribute__((target("sha,sse4.1")))

SHA_TARGET void compress_shani(State& state, const Block& block) {
  // The rounds work on the state as ABEF and CDGH.
  __m128i tmp =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
  __m128i s1 =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
  __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);
  s1 = _mm_blend_epi16(s1, tmp, 0xF0);
  const __m128i abef = s0, cdgh = s1;

  __m128i m[4];
  for (int i = 0; i < 4; ++i)
    m[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&block[4 * i]));
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) {
    __m128i& cur = m[k & 3];
    __m128i msg = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[4 * k])));
    s1 = _mm_sha256rnds2_epu32(s1, s0, msg);
    if (k >= 3 && k <= 14) {  // completes words 4(k+1) .. 4(k+1)+3
      __m128i& next = m[(k + 1) & 3];
      next = _mm_add_epi32(next, _mm_alignr_epi8(cur, m[(k + 3) & 3], 4));
      next = _mm_sha256msg2_epu32(next, cur);
    }
    s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(msg, 0x0E));
    if (k >= 1 && k <= 12) {  // starts words 4(k+3) ..
      __m128i& prev = m[(k + 3) & 3];
      prev = _mm_sha256msg1_epu32(prev, cur);
    }
  }
  s0 = _mm_add_epi32(s0, abef);
  s1 = _mm_add_epi32(s1, cdgh);

  tmp = _mm_shuffle_epi32(s0, 0x1B);
  s1 = _mm_shuffle_epi32(s1, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(tmp, s1, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(s1, tmp, 8));
}

SHA_TARGET void iterate_shani(const State& inner, const State& outer, State& u, State& t,
                              std::uint32_t count) {
  Block block{};
  block[8] = 0x80000000;
  block[15] = 768;
  std::copy(u.begin(), u.end(), block.begin());
  State st;
  for (std::uint32_t c = 0; c < count; ++c) {
    st = inner;
    compress_shani(st, block);
    std::copy(st.begin(), st.end(), block.begin());
    st = outer;
    compress_shani(st, block);
    for (int i = 0; i < 8; ++i) block[i] = st[i], t[i] ^= st[i];
  }
  std::copy(block.begin(), block.begin() + 8, u.begin());
  OPENSSL_cleanse(st.data(), sizeof st);
  OPENSSL_cleanse(block.data(), sizeof block);
}
#endif

}  // namespace

bool sha_ni_available() {
#ifdef BRINDOVA_X86
  static const bool available = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool sse41 = c & bit_SSE4_1, ssse3 = c & bit_SSSE3;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    if (!(sse41 && ssse3 && (b & bit_SHA))) return false;
    // Known answer before trusting the instructions: SHA-256("abc").
    State st = IV;
    Block abc{};
    abc[0] = 0x61626380;
    abc[15] = 24;
    compress_shani(st, abc);
    return st == State{0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223,
                       0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad};
  }();
  return available;
#else
  return false;
#endif
}

Impl resolve(Impl impl) {
  if (impl == Impl::Auto) return sha_ni_available() ? Impl::ShaNi : Impl::Portable;
  if (impl == Impl::ShaNi && !sha_ni_available()) return Impl::Portable;
  return impl;
}

void compress(State& state, const Block& block, Impl impl) {
#ifdef BRINDOVA_X86
  if (impl == Impl::ShaNi) return compress_shani(state, block);
#endif
  std::uint8_t bytes[64];
  for (int i = 0; i < 16; ++i) put_be(bytes + 4 * i, block[i]);
  compress_openssl(state, bytes);
  OPENSSL_cleanse(bytes, sizeof bytes);
}

void compress_floor(std::uint32_t count, Impl impl) {
  State state = IV;
  Block block{};
#ifdef BRINDOVA_X86
  if (impl == Impl::ShaNi) {
    for (std::uint32_t i = 0; i < count; ++i) compress_shani(state, block), block[0] = state[0];
    benchmark_sink = state[0];
    return;
  }
#endif
  (void)impl;
  SHA256_CTX ctx;
  std::copy(state.begin(), state.end(), ctx.h);
  std::uint8_t bytes[64] = {};
  for (std::uint32_t i = 0; i < count; ++i)
    SHA256_Transform(&ctx, bytes), bytes[0] = static_cast<std::uint8_t>(ctx.h[0]);
  benchmark_sink = ctx.h[0];
}

// U_c = HMAC(P, U_{c-1}) = H(opad ‖ H(ipad ‖ U_{c-1})): with both pad blocks
// absorbed once, each iteration is two compressions of one pre-padded block.
void hmac_iterate(const State& inner, const State& outer, State& u, State& t, std::uint32_t count,
                  Impl impl) {
#ifdef BRINDOVA_X86
  if (impl == Impl::ShaNi) return iterate_shani(inner, outer, u, t, count);
#endif
  (void)impl;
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
