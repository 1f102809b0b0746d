// The hidden rooms: a greeting, the room's line, and the way back.
#include "layout.hpp"
#include "render.hpp"

namespace ui {

void render_room(app::AppState& state) {
  const Column col = begin_column();
  space(80);
  label(col, "you found it.", 18, COLOR_ACCENT);
  space(16);
  label(col, app::ROOM_TEXTS[static_cast<std::size_t>(state.screen)], 13, COLOR_MUTED);
  space(32);
  if (centered_button(col, "go back", outlined(11))) state.exit_hidden();
}

}  // namespace ui
