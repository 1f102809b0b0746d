// Inside the engine: the font map the frame thread lays out with (the one
// the start-up work filled), the program's face first, and a map of a
// thread's own where that thread paints apart from the frame thread.
#pragma once

#include <functional>

using PangoFontMap = struct _PangoFontMap;
using PangoFontDescription = struct _PangoFontDescription;

namespace text::fonts {

// The family every box asks for first; fontconfig supplies the rest.
inline constexpr const char* FAMILY = "Hack";

// One line of the scripts a message is most often written in, whose fonts the
// start-up work chooses before anyone types.
inline constexpr const char* WARM_TEXT =
    "Latin \u00e9 \u0391\u03b2 \u0416\u044f \u0633\u0644\u0627\u0645 \u05e9\u05dc\u05d5\u05dd "
    "\u0928\u092e\u0938\u094d\u0924\u0947 \u0e2a\u0e27\u0e31\u0e2a \u4f60\u597d \uc548\ub155 "
    "\U0001F600\U0001F44D\U0001F3FD";

// This thread's font map: its own inside with_private_font_map or
// with_frame_font_map, else the frame thread's, made on first use where the
// start-up made none.
PangoFontMap* font_map();
// FAMILY at `px` pixels; freed by the caller with pango_font_description_free.
PangoFontDescription* font_description(float px);

// Chooses FAMILY's fonts at `px` for each script of WARM_TEXT, as a layout
// would, without opening them.
void choose_fonts(float px);

void with_private_font_map(const std::function<void()>& work);
// Makes the frame thread's font map and runs `work` with it, so the faces
// and fallback lists it opens are the ones the boxes use; the frame thread
// takes the map over once the start-up is done, never sooner.
void with_frame_font_map(const std::function<void()>& work);
void release_font_map();

}  // namespace text::fonts
