// The text engine's shared pieces: the font map the frame thread lays out
// with, the program's face first, and the wait for the start-up work
// (fontconfig's first use) that the platform runs on a worker thread.
#pragma once

#include <functional>
#include <future>

using PangoFontMap = struct _PangoFontMap;
using PangoFontDescription = struct _PangoFontDescription;

namespace text {

// The family every box asks for first; fontconfig supplies the rest.
inline constexpr const char* FAMILY = "Hack";

// Set before the first layout: the engine waits on it before fontconfig is
// first used on this thread.
void set_start_up(std::shared_future<void> ready);
// Whether the start-up work is done (or there is none), without waiting.
bool started_up();
// Blocks until it is (a worker thread about to make its own font map).
void wait_for_start_up();

// The frame thread's font map, made on first use.
PangoFontMap* font_map();
// FAMILY at `px` pixels; freed by the caller with pango_font_description_free.
PangoFontDescription* font_description(float px);

// Runs `work` on this thread with a font map of its own, made and freed
// around it (the start-up worker: Pango's objects stay on their thread).
void with_private_font_map(const std::function<void()>& work);

// Frees the font map (at exit, and between tests that change fontconfig).
void release_font_map();

}  // namespace text
