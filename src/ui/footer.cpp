// The footer strip: the maker's name and two quiet links, at the right edge.
#include <algorithm>
#include <string_view>

#include "layout.hpp"
#include "render.hpp"

namespace ui {
namespace {

struct Link {
  const char* label;
  std::string_view shown;  // tooltip: the address without its scheme
  std::string_view url;    // what is opened
};
constexpr Link PROFILE{"gh", "github.com/ostmere-research", "https://github.com/ostmere-research"};
constexpr Link SITE{"wb", "ostmere.org", "https://ostmere.org"};

constexpr float MIN_FOOTER_POINTS = 20;

const ButtonLook LINK_LOOK{
    .size = 9, .caption = COLOR_FOOTER_LINK, .frame = false, .role = a11y::Role::Link};

// Places the link with its right edge at `right`; returns its left edge.
float link_button(const Link& link, float right, float row_h, UrlOpener& opener) {
  const ImVec2 size = button_size(link.label, LINK_LOOK);
  ImGui::SetCursorPos(ImVec2(right - size.x, (row_h - size.y) / 2));
  if (button(link.label, LINK_LOOK)) opener.open(link.url);  // failures change nothing
  a11y::describe_last(link.shown);                           // what the tooltip shows
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
    ImGui::TextUnformatted(link.shown.data(), link.shown.data() + link.shown.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  return right - size.x;
}

}  // namespace

float footer_height() {
  return std::max(pt(MIN_FOOTER_POINTS), button_size("gh", LINK_LOOK).y);
}

void render_footer(UrlOpener& opener) {
  // Drawn before the screen above it, read after it.
  const a11y::SectionScope section(a11y::FOOTER);
  const float row_h = ImGui::GetWindowHeight();
  float right = ImGui::GetWindowContentRegionMax().x - pt(12);
  right = link_button(PROFILE, right, row_h, opener) - pt(6);
  right = link_button(SITE, right, row_h, opener) - pt(8);
  const ImVec2 brand = text_size("ostmere research", 9);
  label_at(ImVec2(right - brand.x, (row_h - brand.y) / 2), "ostmere research", 9,
           COLOR_FOOTER_BRAND);
}

}  // namespace ui
