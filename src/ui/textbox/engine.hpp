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

// One line of the scripts a message is most often written in, laid out by
// the start-up work so their faces are found and opened before anyone types.
inline constexpr const char* WARM_TEXT =
    "Latin \u00e9 \u0391\u03b2 \u0416\u044f \u0633\u0644\u0627\u0645 \u05e9\u05dc\u05d5\u05dd "
    "\u0928\u092e\u0938\u094d\u0924\u0947 \u0e2a\u0e27\u0e31\u0e2a \u4f60\u597d \uc548\ub155 "
    "\U0001F600\U0001F44D\U0001F3FD";

// Set before the first layout: the engine waits on it before fontconfig is
// first used on this thread.
void set_start_up(std::shared_future<void> ready);
// Blocks until the start-up work is done, if there is any (a worker thread
// about to make its own font map).
void wait_for_start_up();

// The frame thread's font map: the one the start-up work filled, or one made
// on first use where there was none.
PangoFontMap* font_map();
// FAMILY at `px` pixels; freed by the caller with pango_font_description_free.
PangoFontDescription* font_description(float px);

// Runs `work` on this thread with a font map of its own, made and freed
// around it (a worker painting while the frame thread lays out: Pango's
// objects are not for two threads at once).
void with_private_font_map(const std::function<void()>& work);

// The start-up worker only, before the start-up is done: makes the frame
// thread's font map and runs `work` with it, so the faces and fallback lists
// it opens are the ones the boxes use. The frame thread takes the map over
// once the start-up is done, never sooner.
void with_frame_font_map(const std::function<void()>& work);

// Frees the font map (at exit, and between tests that change fontconfig).
void release_font_map();

}  // namespace text
