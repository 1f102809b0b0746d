#include "shell.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

#include "accessibility.hpp"
#include "fonts.hpp"
#include "gl_textures.hpp"
#include "shaped_text.hpp"
#include "system_fonts.hpp"
#include "theme.hpp"

namespace platform {
namespace {

std::string g_last_error = "unknown error";

void on_glfw_error(int, const char* description) {
  g_last_error = description;
}

// Frames still owed after input: Dear ImGui needs a frame or two to settle
// hover and press states, and a quick click's release lands a frame later.
constexpr int FRAMES_AFTER_INPUT = 3;
int g_owed_frames = FRAMES_AFTER_INPUT;

// Animation runs at most at 60 frames a second even where there is no vsync
// (a virtual display, a compositor that drops it).
constexpr double MIN_FRAME_SECONDS = 1.0 / 60.0;

void owe_frames() {
  g_owed_frames = FRAMES_AFTER_INPUT;
}

bool g_focus_lost = false;  // until the application has been told

// Dear ImGui 1.86 reads keys as state, once per frame: a key pressed and
// released between two frames (a fast typist, a macro, a remote desktop)
// would never be seen down, and in ctrl+v sent as ctrl down, v down, ctrl up,
// v up the v would be seen without its ctrl. Key and character events queue
// here and reach Dear ImGui in order, with at most one key press per frame,
// so every press is seen with the modifiers that were down for it.
struct InputEvent {
  int key, scancode, action, mods;  // key < 0: a character
  unsigned codepoint;
};
std::deque<InputEvent> g_input;

void on_key(GLFWwindow*, int key, int scancode, int action, int mods) {
  owe_frames();
  if (action != GLFW_REPEAT) g_input.push_back({key, scancode, action, mods, 0});
}

void on_char(GLFWwindow*, unsigned codepoint) {
  owe_frames();
  g_input.push_back({-1, 0, 0, 0, codepoint});
}

// Once per frame, after the events are in and before NewFrame.
void feed_queued_input(GLFWwindow* w) {
  while (!g_input.empty()) {
    const InputEvent e = g_input.front();
    g_input.pop_front();
    if (e.key < 0) {
      ImGui_ImplGlfw_CharCallback(w, e.codepoint);
      continue;
    }
    ImGui_ImplGlfw_KeyCallback(w, e.key, e.scancode, e.action, e.mods);
    if (e.action == GLFW_PRESS) break;  // the rest waits for the next frame
  }
  if (!g_input.empty()) owe_frames();
}

void install_wake_callbacks(GLFWwindow* w) {
  // Installed before Dear ImGui's own, which chain to these.
  glfwSetMouseButtonCallback(w, [](GLFWwindow*, int, int, int) { owe_frames(); });
  glfwSetCursorPosCallback(w, [](GLFWwindow*, double, double) { owe_frames(); });
  glfwSetCursorEnterCallback(w, [](GLFWwindow*, int) { owe_frames(); });
  glfwSetScrollCallback(w, [](GLFWwindow*, double, double) { owe_frames(); });
  glfwSetWindowFocusCallback(w, [](GLFWwindow*, int focused) {
    owe_frames();
    if (!focused) g_focus_lost = true;
  });
  glfwSetWindowSizeCallback(w, [](GLFWwindow*, int, int) { owe_frames(); });
  glfwSetWindowRefreshCallback(w, [](GLFWwindow*) { owe_frames(); });
  glfwSetWindowContentScaleCallback(w, [](GLFWwindow*, float, float) { owe_frames(); });
}

float content_scale(GLFWwindow* w) {
  float x = 1, y = 1;
  glfwGetWindowContentScale(w, &x, &y);
  return std::max(1.0f, std::max(x, y));
}

// The OpenGL3 backend makes its own RGBA copy of the font atlas when it first
// builds its shaders. It is handed a one-pixel atlas for that and its texture
// is dropped: the program's atlases go through GlTextures instead.
void create_renderer_objects() {
  ImFontAtlas* fonts = ImGui::GetIO().Fonts;
  fonts->TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
  fonts->TexPixelsRGBA32[0] = 0xFFFFFFFF;
  fonts->TexWidth = fonts->TexHeight = 1;
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  fonts->ClearTexData();
}

int fail() {
  std::fprintf(stderr, "Error: %s\n", g_last_error.c_str());
  return 1;
}

}  // namespace

int run_shell(const char* app_name, const WindowDescription& desc, const AppFactory& factory) {
  // Setup window
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) return fail();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);  // sizes are points, not pixels
  glfwWindowHintString(GLFW_X11_CLASS_NAME, app_name);
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "brindova");
  GLFWwindow* window = glfwCreateWindow(static_cast<int>(desc.width), static_cast<int>(desc.height),
                                        desc.title.c_str(), nullptr, nullptr);
  if (!window) {
    glfwTerminate();
    return fail();
  }
  float scale = content_scale(window);
  glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(desc.min_width * scale)),
                          static_cast<int>(std::lround(desc.min_height * scale)), GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
  GLFWimage icon{desc.icon.width, desc.icon.height,
                 const_cast<unsigned char*>(desc.icon.rgba.data())};
  glfwSetWindowIcon(window, 1, &icon);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  // Setup Dear ImGui
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is saved between runs
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.ConfigInputTextCursorBlink = false;  // a focused box must not keep the program awake
  install_wake_callbacks(window);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  // In front of Dear ImGui's own, which feed_queued_input calls in turn.
  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, on_char);
  ImGui_ImplOpenGL3_Init("#version 130");
  create_renderer_objects();
  GlTextures textures;
  SystemFonts system_fonts(ui::main_font_data());
  ui::set_font_services(&textures, &system_fonts);
  ui::set_shaped_text_services(&textures, &system_fonts);
  ui::build_fonts(scale);
  malloc_trim(0);  // the atlas builder's scratch memory goes back to the system
  ui::setup_style();

  std::unique_ptr<Application> app = factory(window);
  auto accessibility = std::make_unique<Accessibility>(window, app_name, desc.title);

  // Main loop
  using Clock = std::chrono::steady_clock;
  auto last_frame = Clock::now();
  bool animate = true;
  constexpr auto NEVER = Clock::time_point::max();
  auto wake_at = NEVER;  // a frame is due then even without input
  while (!glfwWindowShouldClose(window)) {
    // Waiting serves the accessibility bus too; a screen reader's request is
    // applied by a frame, as input is.
    bool asked = false;
    if (animate) {
      const double since = std::chrono::duration<double>(Clock::now() - last_frame).count();
      asked = accessibility->wait_events(std::max(0.0, MIN_FRAME_SECONDS - since));
    } else if (g_owed_frames > 0) {
      asked = accessibility->wait_events(0);
    } else if (wake_at != NEVER) {
      const double until = std::chrono::duration<double>(wake_at - Clock::now()).count();
      asked = accessibility->wait_events(std::max(0.0, until));
    } else {
      asked = accessibility->wait_events(-1);  // idle: no frames, no CPU
    }
    if (asked) owe_frames();
    if (glfwWindowShouldClose(window)) break;
    if (g_focus_lost) {
      g_focus_lost = false;
      app->focus_lost();
    }
    feed_queued_input(window);
    g_owed_frames = std::max(0, g_owed_frames - 1);
    last_frame = Clock::now();

    if (float s = content_scale(window); s != scale) {
      scale = s;
      ui::build_fonts(scale);
      ImGui::GetStyle() = ImGuiStyle();
      ui::setup_style();
    }
    // Characters the last frame's boxes lacked, baked before this frame.
    ui::update_fonts();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ui::FrameRequest request;
    app->update(request);
    accessibility->frame_drawn();
    animate = request.immediate;
    wake_at = request.wake_after
                  ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(*request.wake_after))
                  : NEVER;

    // Rendering
    ImGui::Render();
    int w, h;
    glfwGetFramebufferSize(window, &w, &h);
    glViewport(0, 0, w, h);
    const ImVec4 bg = ImGui::ColorConvertU32ToFloat4(ui::COLOR_BG);
    glClearColor(bg.x, bg.y, bg.z, bg.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
  }

  // Cleanup
  accessibility.reset();
  app.reset();
  ui::release_fonts();
  ui::reset_shaped_text();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

}  // namespace platform
