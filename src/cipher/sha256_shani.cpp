// SHA-256 compression and the PBKDF2 iteration loop on the x86 SHA
// extensions. The build compiles this file alone with -msha -msse4.1
// -mno-avx -mno-bmi -mno-bmi2 (src/cipher/CMakeLists.txt): the SHA
// instructions exist only in legacy encoding, and on Intel cores every switch
// between them and VEX-encoded neighbours costs more than the rounds
// themselves, so no compiler flag may turn the code around them into VEX.
// tests/check-sha-object reads the object to make sure.
#include "sha256_shani.hpp"

#include <immintrin.h>

// BRINDOVA_VEX_PROBE: the tests build this file once with AVX on purpose, to
// show that the structural check notices.
#if defined(__AVX__) && !defined(BRINDOVA_VEX_PROBE)
#error "this unit must be compiled without AVX (legacy SSE encoding only)"
#endif

namespace cipher::detail::sha256::shani {
namespace {

alignas(16) constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The state as the rounds instruction wants it: words A B E F in one
// register and C D G H in the other (A and C in the top lanes).
struct Pair {
  __m128i abef, cdgh;
};

// A B C D and E F G H, lane 0 first, as they sit in a State or a Block.
struct Words {
  __m128i abcd, efgh;
};

__m128i load(const std::uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void store(std::uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline Pair to_pair(Words w) {
  const __m128i badc = _mm_shuffle_epi32(w.abcd, 0xB1);
  const __m128i hgfe = _mm_shuffle_epi32(w.efgh, 0x1B);
  return {_mm_alignr_epi8(badc, hgfe, 8), _mm_blend_epi16(hgfe, badc, 0xF0)};
}

inline Words to_words(Pair p) {
  const __m128i abef = _mm_shuffle_epi32(p.abef, 0x1B);
  const __m128i ghcd = _mm_shuffle_epi32(p.cdgh, 0xB1);
  return {_mm_blend_epi16(abef, ghcd, 0xF0), _mm_alignr_epi8(ghcd, abef, 8)};
}

// compress(state, m0 ‖ m1 ‖ m2 ‖ m3), the chaining addition included.
// m[i] holds message words 4i .. 4i+3, lane 0 first; the schedule runs in
// place, four words at a time.
__attribute__((always_inline)) inline Pair compress_pair(const Pair in, __m128i m0, __m128i m1,
                                                         __m128i m2, __m128i m3) {
  __m128i m[4] = {m0, m1, m2, m3};
  __m128i s0 = in.abef, s1 = in.cdgh;
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) {
    __m128i& cur = m[k & 3];
    const __m128i msg =
        _mm_add_epi32(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(&K[4 * k])));
    s1 = _mm_sha256rnds2_epu32(s1, s0, msg);
    if (k >= 3 && k <= 14) {  // completes words 4(k+1) .. 4(k+1)+3
      __m128i& next = m[(k + 1) & 3];
      next = _mm_add_epi32(next, _mm_alignr_epi8(cur, m[(k + 3) & 3], 4));
      next = _mm_sha256msg2_epu32(next, cur);
    }
    s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(msg, 0x0E));
    if (k >= 1 && k <= 12) {  // starts words 4(k+3) .. 4(k+3)+3
      __m128i& prev = m[(k + 3) & 3];
      prev = _mm_sha256msg1_epu32(prev, cur);
    }
  }
  return {_mm_add_epi32(s0, in.abef), _mm_add_epi32(s1, in.cdgh)};
}

}  // namespace

void compress(State& state, const Block& block) {
  const Pair out = compress_pair(to_pair({load(&state[0]), load(&state[4])}), load(&block[0]),
                                 load(&block[4]), load(&block[8]), load(&block[12]));
  const Words w = to_words(out);
  store(&state[0], w.abcd);
  store(&state[4], w.efgh);
}

// U_c = H(outer ‖ H(inner ‖ U_{c-1})), T ^= U_c. Both hashes are one block:
// 32 bytes of digest, then the padding for a 96-byte message, which never
// changes. Everything lives in registers; nothing is stored until the end.
void hmac_iterate(const State& inner, const State& outer, State& u, State& t, std::uint32_t count) {
  const Pair in = to_pair({load(&inner[0]), load(&inner[4])});
  const Pair out = to_pair({load(&outer[0]), load(&outer[4])});
  // Loop-invariant padding: 0x80 after the digest, the length (768 bits) last.
  const __m128i pad_head = _mm_setr_epi32(static_cast<int>(0x80000000u), 0, 0, 0);
  const __m128i pad_tail = _mm_setr_epi32(0, 0, 0, 768);
  Words w{load(&u[0]), load(&u[4])};
  __m128i t0 = load(&t[0]), t1 = load(&t[4]);
  for (std::uint32_t c = 0; c < count; ++c) {
    w = to_words(compress_pair(in, w.abcd, w.efgh, pad_head, pad_tail));
    w = to_words(compress_pair(out, w.abcd, w.efgh, pad_head, pad_tail));
    t0 = _mm_xor_si128(t0, w.abcd);
    t1 = _mm_xor_si128(t1, w.efgh);
  }
  store(&u[0], w.abcd);
  store(&u[4], w.efgh);
  store(&t[0], t0);
  store(&t[4], t1);
}

// Each block's first words are the previous digest, as in the PBKDF2 loop,
// so the compressions run one after another, not side by side.
std::uint32_t compress_chain(std::uint32_t count) {
  Words w = {load(&IV[0]), load(&IV[4])};
  const __m128i zero = _mm_setzero_si128();
  for (std::uint32_t c = 0; c < count; ++c)
    w = to_words(compress_pair(to_pair({load(&IV[0]), load(&IV[4])}), w.abcd, w.efgh, zero, zero));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(w.abcd));
}

}  // namespace cipher::detail::sha256::shani
