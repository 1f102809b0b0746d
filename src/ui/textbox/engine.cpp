/*
 * Finds the text engine at most once and shares it across threads: load_engine checks the
 * published pointer, then rechecks it under a lock before calling find_engine, so racing callers
 * all get the same table; engine first waits for the start-up future.
 */
#include "engine.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace text {
namespace {

std::shared_future<void> g_ready;
std::atomic<const EngineApi*> g_engine = nullptr;

}  // namespace

void set_start_up(std::shared_future<void> ready) {
  g_ready = std::move(ready);
}

void wait_for_start_up() {
  const std::shared_future<void> ready = g_ready;  // a copy of its own: called off the frame thread
  if (ready.valid()) ready.wait();
}

const EngineApi& load_engine() {
  if (const EngineApi* e = g_engine.load(std::memory_order_acquire)) return *e;
  static std::mutex finding;
  std::lock_guard lock(finding);
  // Rechecked under the lock: another thread may have stored the table while this one waited.
  if (const EngineApi* e = g_engine.load(std::memory_order_acquire)) return *e;
  std::string error;
  const EngineApi* e = find_engine(error);
  if (!e) {
    // Possibly on a worker while the frame thread draws: no destructors.
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  g_engine.store(e, std::memory_order_release);
  return *e;
}

const EngineApi& engine() {
  wait_for_start_up();
  return load_engine();
}

void with_private_font_map(const std::function<void()>& work) {
  engine().with_private_font_map(work);
}

void release_font_map() {
  // Never starts a search for the engine: with none found there is no map to free.
  if (const EngineApi* e = g_engine.load(std::memory_order_acquire)) e->release_font_map();
}

}  // namespace text
