// SHA-256 compression for the key derivation: OpenSSL's block function as the
// portable path, and the x86 SHA extensions where the processor has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cipher::detail::sha256 {

using State = std::array<std::uint32_t, 8>;
using Block = std::array<std::uint32_t, 16>;  // big-endian words of a 64-byte block

inline constexpr State IV = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

enum class Impl { Auto, Portable, ShaNi };

// Whether this processor has the SHA extensions (and the SSE4.1 they need),
// and they pass a known-answer test.
bool sha_ni_available();

// The implementation `Auto` picks here.
Impl resolve(Impl impl);

// state = compress(state, block). Cannot fail.
void compress(State& state, const Block& block, Impl impl);

// For each of `count` iterations: u = HMAC(u) from the precomputed inner and
// outer states, t ^= u. The PBKDF2 loop; no allocation.
void hmac_iterate(const State& inner, const State& outer, State& u, State& t, std::uint32_t count,
                  Impl impl);

// `count` bare compressions: the floor the PBKDF2 loop is measured against.
void compress_floor(std::uint32_t count, Impl impl);

// Pads `data` as the tail of a message of `total` bytes (whose first
// total - data.size() bytes `state` has absorbed already) and compresses it.
void finish(State& state, std::span<const std::uint8_t> data, std::uint64_t total, Impl impl);

}  // namespace cipher::detail::sha256
