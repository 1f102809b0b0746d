// SHA-256 on the x86 SHA extensions. Built as a unit of its own whose code
// generation the build pins to legacy SSE encoding; call only where the
// processor has the SHA extensions and SSE4.1, with the upper vector state
// clean (see sha256.cpp).
#pragma once

#include "sha256.hpp"

namespace cipher::detail::sha256::shani {

// state = compress(state, block).
void compress(State& state, const Block& block);

// The PBKDF2 loop, as sha256::hmac_iterate.
void hmac_iterate(const State& inner, const State& outer, State& u, State& t, std::uint32_t count);

// `count` chained compressions of one block; returns a word of the last state
// so that the work cannot be dropped.
std::uint32_t compress_chain(std::uint32_t count);

}  // namespace cipher::detail::sha256::shani
