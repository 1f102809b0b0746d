// A headless Dear ImGui context that runs frames of `render` with a fake clock,
// fake randomness, a fake clipboard and a fake URL opener, feeds pointer, key
// and text input, finds widgets by label and reads back what was drawn.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_state.hpp"
#include "fakes.hpp"
#include "ui_services.hpp"

struct FakeOpener : ui::UrlOpener {
  std::vector<std::string> opened;
  bool broken = false;
  bool open(std::string_view url) override {
    if (broken) return false;
    opened.emplace_back(url);
    return true;
  }
};

// Textures kept in memory: what the UI handed over, with its pixels.
struct FakeTextures : ui::TextureService {
  struct Texture {
    ui::PixelFormat format;
    int width, height;
    std::vector<unsigned char> pixels;
  };
  std::map<ImTextureID, Texture> live;
  bool alpha8 = true;  // a GL with swizzles
  int created = 0;
  bool has_alpha8() const override { return alpha8; }
  ImTextureID create(ui::PixelFormat format, int w, int h, const unsigned char* px) override {
    const std::size_t bytes =
        static_cast<std::size_t>(w) * h * (format == ui::PixelFormat::Alpha8 ? 1 : 4);
    auto* id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(++created));
    live[id] = {format, w, h, std::vector<unsigned char>(px, px + bytes)};
    return id;
  }
  void destroy(ImTextureID id) override { live.erase(id); }
};

// One run of text as drawn: glyphs of one colour and size on one line, with
// the spaces between them restored from the monospace advance; or a line of a
// text box's picture, as the box laid it out.
struct DrawnText {
  std::string text;
  ImU32 color;
  int size;     // points
  ImVec2 pos;   // left edge of the first glyph's cell, top of the line
  float width;  // from the first glyph's cell to the end of the last's
  float right() const { return pos.x + width; }
};

struct DrawnRect {
  ImVec2 min, max;
  ImU32 color;
};

class Harness {
 public:
  explicit Harness(ImVec2 display = {640, 560});
  ~Harness();

  FakeTextures textures;

  FakeClock clock;
  FakeRandom random;
  FakeClipboard clipboard;
  FakeOpener opener;
  app::AppState state;
  ui::FrameRequest last_request;
  bool read_back = true;              // benchmarks turn off reading back what was drawn
  std::function<void()> after_frame;  // what the shell does after each frame

  // One frame of `render`, after advancing the clock by `dt` seconds.
  void frame(double dt = 1.0 / 60);
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) frame(dt);
  }

  // Input for the next frame.
  void move_mouse(ImVec2 p);
  void click(ImVec2 p, int button = 0);       // hover, press, release and one more frame
  bool click_item(const std::string& label);  // false if no such item was drawn
  void press_key(ImGuiKey key, bool ctrl = false, bool shift = false);  // down, then up
  void type(const std::string& utf8);                                   // text input in one frame
  void paste(const std::string& utf8);  // Ctrl+V with this on the clipboard
  void set_display(ImVec2 size) { display_ = size; }
  // Another program's copy.
  void set_clipboard(const std::string& utf8) { clipboard.copy_elsewhere(utf8); }

  // What the last frame drew.
  const std::vector<DrawnText>& texts() const { return texts_; }
  const DrawnText* find_text(const std::string& text) const;  // exact run
  const DrawnText* find_text_starting(const std::string& prefix) const;
  std::vector<DrawnRect> rects(ImU32 color) const;
  bool has_item(const std::string& label) const { return items_.count(label) != 0; }
  ImRect item_rect(const std::string& label) const;

 private:
  void read_draw_data();
  void read_text_boxes(const std::vector<ImTextureID>& drawn);

  ImGuiContext* ctx_;
  ImVec2 display_;
  std::map<std::string, ImRect> items_;
  std::vector<DrawnText> texts_;
  struct Quad {
    ImVec2 min, max;
    ImU32 color;
  };
  std::vector<Quad> white_quads_;
};
