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

// Which compression to run. `Auto` is resolved by the key derivation, which
// trusts the SHA extensions only after a full known answer through them.
enum class Impl { Auto, Portable, ShaNi };

// Whether the processor reports the SHA extensions and the SSE4.1 and SSSE3
// they come with (and the build has the unit for them). Says nothing about
// whether that unit computes the right digests.
bool cpu_has_sha_extensions();

// The functions below run the SHA extensions for `ShaNi` where the processor
// has them, and the portable path otherwise. None can fail.

// state = compress(state, block).
void compress(State& state, const Block& block, Impl impl);

// For each of `count` iterations: u = HMAC(u) from the precomputed inner and
// outer states, t ^= u. The PBKDF2 loop; no allocation.
void hmac_iterate(const State& inner, const State& outer, State& u, State& t, std::uint32_t count,
                  Impl impl);

// `count` chained compressions of our own (`ShaNi`), or OpenSSL's
// SHA256_Transform (`Portable`): the floor the PBKDF2 loop is measured against.
void compress_floor(std::uint32_t count, Impl impl);

// Pads `data` as the tail of a message of `total` bytes (whose first
// total - data.size() bytes `state` has absorbed already) and compresses it.
void finish(State& state, std::span<const std::uint8_t> data, std::uint64_t total, Impl impl);

}  // namespace cipher::detail::sha256
