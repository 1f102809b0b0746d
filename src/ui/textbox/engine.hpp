// The text engine from the program's side: found once (linked in, or loaded
// as a module), started on a worker while the splash shows, and waited for by
// whatever needs it first.
#pragma once

#include <functional>
#include <future>
#include <string>

#include "engine_api.hpp"

namespace text {

// Set before the first layout: the engine waits on it before it is first
// used from any other thread than the start-up work's.
void set_start_up(std::shared_future<void> ready);
// Blocks until the start-up work is done, if there is any.
void wait_for_start_up();

// The engine once the start-up work is done; found on first use. A program
// whose engine cannot be found cannot show text: it stops with "Error: " and
// the reason, as a failing shell does.
const EngineApi& engine();
// Without waiting: for the start-up work itself.
const EngineApi& load_engine();

// Where the engine is found: in the program, or in a module beside it. One
// definition per program, chosen by what it links; null with the reason.
const EngineApi* find_engine(std::string& error);

// The engine's font maps, as in EngineApi.
void with_private_font_map(const std::function<void()>& work);
// Frees the frame thread's font map if the engine was ever found.
void release_font_map();

}  // namespace text
