#define IMGUI_ENABLE_TEST_ENGINE
#include "harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "fonts.hpp"
#include "render.hpp"
#include "text_box.hpp"
#include "theme.hpp"

namespace {

// Items the last frame registered, by label, with their rectangles.
std::map<std::string, ImRect>* g_items = nullptr;

struct GlyphInfo {
  ImWchar codepoint;
  int size;
  const ImFontGlyph* glyph;
  float advance;
};

void append_utf8(std::string& out, unsigned c) {
  char buf[5] = {};
  ImTextCharToUtf8(buf, c);
  out += buf;
}

}  // namespace

// Dear ImGui's item hooks: the test build of the core calls these.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, const ImRect&, ImGuiID) {}
void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID, const char* label,
                                  ImGuiItemStatusFlags) {
  if (g_items && label) (*g_items)[label] = ctx->LastItemData.Rect;
}
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}
const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
  return nullptr;
}

Harness::Harness(ImVec2 display)
    : state(app::AppState::create(clock.now(), clock, random)), display_(display) {
  ctx_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx_);
  ctx_->TestEngineHookItems = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.ConfigInputTextCursorBlink = false;
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;  // key index = ImGuiKey
  io.UserData = this;
  // The toolkit's own copy and paste share the fake with the program's copies.
  io.SetClipboardTextFn = [](void* user, const char* text) {
    static_cast<Harness*>(user)->clipboard.set_text(text);
  };
  io.GetClipboardTextFn = [](void* user) -> const char* {
    const auto& content = static_cast<Harness*>(user)->clipboard.content;
    return content ? content->c_str() : nullptr;
  };
  io.ClipboardUserData = this;
  ui::set_font_services(&textures);
  ui::set_text_box_services(&textures);
  ui::build_fonts(1.0f);
  ui::setup_style();
}

Harness::~Harness() {
  ui::release_text_boxes();
  ui::release_fonts();
  ImGui::DestroyContext(ctx_);
}

void Harness::frame(double dt) {
  clock.advance(dt);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_;
  io.DeltaTime = static_cast<float>(dt);
  items_.clear();
  g_items = &items_;
  state.advance(clipboard);
  ImGui::NewFrame();
  last_request = {};
  ui::render(state, clipboard, opener, last_request);
  ImGui::Render();
  g_items = nullptr;
  // The boxes are items as Dear ImGui's widgets are: found by their ids.
  for (const ui::DrawnBox& b : ui::drawn_text_boxes())
    if (b.editable) items_[b.id] = ImRect(b.min, b.max);
  if (read_back) read_draw_data();
  if (after_frame) after_frame();
}

void Harness::move_mouse(ImVec2 p) {
  ImGui::GetIO().MousePos = p;
  frame();
}

void Harness::click(ImVec2 p, int button) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = p;
  frame();
  io.MouseDown[button] = true;
  frame();
  io.MouseDown[button] = false;
  frame();
  frame();  // what the press changed shows from the next frame on
}

bool Harness::click_item(const std::string& label) {
  if (!has_item(label)) return false;
  click(item_rect(label).GetCenter());
  return true;
}

ImRect Harness::item_rect(const std::string& label) const {
  auto it = items_.find(label);
  EXPECT_NE(it, items_.end()) << "no item " << label;
  return it == items_.end() ? ImRect() : it->second;
}

void Harness::press_key(ImGuiKey key, bool ctrl, bool shift) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  io.KeyShift = shift;
  io.KeysDown[key] = true;
  frame();
  io.KeysDown[key] = false;
  io.KeyCtrl = io.KeyShift = false;
  frame();
}

void Harness::type(const std::string& utf8) {
  ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
  frame();
}

void Harness::paste(const std::string& utf8) {
  clipboard.copy_elsewhere(utf8);
  press_key(ImGuiKey_V, true);
}

const DrawnText* Harness::find_text(const std::string& text) const {
  for (const auto& t : texts_)
    if (t.text == text) return &t;
  return nullptr;
}

const DrawnText* Harness::find_text_starting(const std::string& prefix) const {
  for (const auto& t : texts_)
    if (t.text.starts_with(prefix)) return &t;
  return nullptr;
}

std::vector<DrawnRect> Harness::rects(ImU32 color) const {
  std::vector<DrawnRect> out;
  for (const auto& q : white_quads_)
    if (q.color == color) out.push_back({q.min, q.max, q.color});
  return out;
}

// Every glyph is a quad whose first vertex carries the glyph's top-left UV and
// whose second carries its top-right UV; that pair, in the texture the quad is
// drawn from, names the glyph and size.
void Harness::read_draw_data() {
  using Key = std::tuple<ImTextureID, float, float>;
  std::map<Key, std::vector<GlyphInfo>> by_uv;
  std::map<ImTextureID, ImVec2> white;
  for (ImFontAtlas* atlas : {ImGui::GetIO().Fonts}) {
    white[atlas->TexID] = atlas->TexUvWhitePixel;
    for (ImFont* f : atlas->Fonts) {
      for (const ImFontGlyph& g : f->Glyphs) {
        by_uv[{atlas->TexID, g.U0, g.V0}].push_back({static_cast<ImWchar>(g.Codepoint),
                                                     static_cast<int>(std::lround(f->FontSize)), &g,
                                                     g.AdvanceX});
      }
    }
  }
  texts_.clear();
  white_quads_.clear();
  std::vector<ImTextureID> drawn;
  ImDrawData* dd = ImGui::GetDrawData();
  for (int l = 0; l < dd->CmdListsCount; ++l) {
    const ImDrawList* dl = dd->CmdLists[l];
    const auto& vb = dl->VtxBuffer;
    // The texture each vertex is drawn with, from the commands' indices.
    std::vector<ImTextureID> tex(static_cast<std::size_t>(vb.Size), nullptr);
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
      for (unsigned e = 0; e < cmd.ElemCount; ++e)
        tex[dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + e)] + cmd.VtxOffset] = cmd.TextureId;
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
      if (cmd.ElemCount > 0) drawn.push_back(cmd.TextureId);
    int run = -1;  // index into texts_
    float run_next_x = 0, run_advance = 0;
    for (int i = 0; i + 3 < vb.Size; ++i) {
      const ImDrawVert& v = vb[i];
      const ImTextureID t = tex[static_cast<std::size_t>(i)];
      const ImVec2 w = white.count(t) ? white[t] : ImVec2(-1, -1);
      if (v.uv.x == w.x && v.uv.y == w.y && vb[i + 1].uv.x == w.x && vb[i + 2].uv.x == w.x &&
          vb[i + 3].uv.x == w.x && v.pos.y == vb[i + 1].pos.y && v.pos.x == vb[i + 3].pos.x &&
          vb[i + 2].pos.x == vb[i + 1].pos.x) {
        white_quads_.push_back({v.pos, vb[i + 2].pos, v.col});
        i += 3;
        run = -1;
        continue;
      }
      auto it = by_uv.find({t, v.uv.x, v.uv.y});
      if (it == by_uv.end()) {  // a frame or line between two texts ends the run
        run = -1;
        continue;
      }
      const GlyphInfo* gi = nullptr;
      for (const auto& cand : it->second)
        if (cand.glyph->U1 == vb[i + 1].uv.x &&
            std::fabs((vb[i + 1].pos.x - v.pos.x) - (cand.glyph->X1 - cand.glyph->X0)) < 0.01f)
          gi = &cand;
      if (!gi) continue;
      const ImVec2 origin(v.pos.x - gi->glyph->X0, v.pos.y - gi->glyph->Y0);
      // A colour glyph is drawn untinted (white); the run keeps its colour.
      const ImU32 col =
          gi->glyph->Colored && run >= 0 ? texts_[static_cast<std::size_t>(run)].color : v.col;
      DrawnText* r = run >= 0 ? &texts_[static_cast<std::size_t>(run)] : nullptr;
      bool continues = r && r->color == col && r->size == gi->size &&
                       std::fabs(r->pos.y - origin.y) < 0.5f && origin.x >= run_next_x - 0.5f;
      if (continues) {
        const int spaces = static_cast<int>(std::lround((origin.x - run_next_x) / run_advance));
        if (spaces > 40)
          continues = false;
        else
          r->text.append(static_cast<std::size_t>(spaces), ' ');
      }
      if (!continues) {
        texts_.push_back({"", col, gi->size, origin, 0});
        run = static_cast<int>(texts_.size()) - 1;
        r = &texts_.back();
        run_advance = gi->advance;
      }
      append_utf8(r->text, gi->codepoint);
      run_next_x = origin.x + gi->advance;
      r->width = run_next_x - r->pos.x;
      i += 3;
    }
  }
  read_text_boxes(drawn);
}

// A box's picture counts as drawn when its texture was drawn from in this
// frame and holds ink; its lines are then read as the box laid them out.
void Harness::read_text_boxes(const std::vector<ImTextureID>& drawn) {
  for (const ui::DrawnBox& b : ui::drawn_text_boxes()) {
    if (!b.texture || std::find(drawn.begin(), drawn.end(), b.texture) == drawn.end()) continue;
    auto it = textures.live.find(b.texture);
    if (it == textures.live.end()) continue;
    const auto& px = it->second.pixels;
    bool ink = false;
    for (std::size_t i = 3; i < px.size() && !ink; i += 4) ink = px[i] != 0;
    if (!ink) continue;
    for (const auto& line : b.lines)
      if (!line.text.empty()) texts_.push_back({line.text, b.color, b.size, line.pos, line.width});
  }
}
