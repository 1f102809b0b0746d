// The per-frame entry and the screens it dispatches to.
#pragma once

#include "app_state.hpp"
#include "ui_services.hpp"

namespace ui {

// Once per frame between NewFrame and Render, after the core's
// AppState::advance: theme, footer panel, central panel. Draws and applies
// the user's edits and presses; never advances the state itself.
void render(app::AppState& state, Clipboard& clipboard, UrlOpener& opener, FrameRequest& request);

void render_normal(app::AppState& state, Clipboard& clipboard);
void splash_frame(app::AppState& state, FrameRequest& request);
void render_splash(float t);
void render_room(app::AppState& state);
void render_footer(UrlOpener& opener);

// Height of the footer panel for the current scale, in pixels.
float footer_height();

}  // namespace ui
