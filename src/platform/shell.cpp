#include "shell.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "accessibility.hpp"
#include "engine.hpp"
#include "fonts.hpp"
#include "gl_textures.hpp"
#include "pacing.hpp"
#include "text_box.hpp"
#include "text_start.hpp"
#include "theme.hpp"

namespace platform {
namespace {

std::string g_last_error = "unknown error";

void on_glfw_error(int, const char* description) {
  g_last_error = description;
}

int g_owed_frames = FRAMES_AFTER_INPUT;

void owe_frames() {
  g_owed_frames = FRAMES_AFTER_INPUT;
}

bool g_focus_lost = false;  // until the application has been told
bool g_window_focused = false;

// Dear ImGui 1.86 reads keys as state, once per frame: a key pressed and
// released between two frames (a fast typist, a macro, a remote desktop)
// would never be seen down, and in ctrl+v sent as ctrl down, v down, ctrl up,
// v up the v would be seen without its ctrl. Key and character events queue
// here and reach Dear ImGui in order, with at most one key press per frame,
// so every press is seen with the modifiers that were down for it; and a
// release ends the frame when the same key's next press follows, which the
// frame would otherwise see as the key held down.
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
    if (!g_input.empty() && g_input.front().key == e.key && g_input.front().action == GLFW_PRESS)
      break;
  }
  if (!g_input.empty()) owe_frames();
}

void install_wake_callbacks(GLFWwindow* w) {
  g_window_focused = glfwGetWindowAttrib(w, GLFW_FOCUSED) != 0;
  // Installed before Dear ImGui's own, which chain to these.
  glfwSetMouseButtonCallback(w, [](GLFWwindow*, int, int, int) { owe_frames(); });
  glfwSetCursorPosCallback(w, [](GLFWwindow*, double, double) { owe_frames(); });
  glfwSetCursorEnterCallback(w, [](GLFWwindow*, int) { owe_frames(); });
  glfwSetScrollCallback(w, [](GLFWwindow*, double, double) { owe_frames(); });
  glfwSetWindowFocusCallback(w, [](GLFWwindow*, int focused) {
    owe_frames();
    g_window_focused = focused != 0;
    ui::set_window_focused(g_window_focused);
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
// builds its shaders. It is handed a one-pixel atlas of its own for that and
// its texture is dropped: the program's atlases go through GlTextures instead.
void create_renderer_objects() {
  ImFontAtlas one_pixel;
  one_pixel.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
  one_pixel.TexPixelsRGBA32[0] = 0xFFFFFFFF;
  one_pixel.TexWidth = one_pixel.TexHeight = 1;
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* const labels = std::exchange(io.Fonts, &one_pixel);
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  io.Fonts = labels;
}

int fail() {
  std::fprintf(stderr, "Error: %s\n", g_last_error.c_str());
  return 1;
}

// Setup window: sizes in points, the minimum scaled to the display, the icon.
GLFWwindow* open_window(const char* app_name, const WindowDescription& desc, Icon icon) {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);  // sizes are points, not pixels
  glfwWindowHintString(GLFW_X11_CLASS_NAME, app_name);
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "brindova");
  GLFWwindow* window = glfwCreateWindow(static_cast<int>(desc.width), static_cast<int>(desc.height),
                                        desc.title.c_str(), nullptr, nullptr);
  if (!window) return nullptr;
  const float scale = content_scale(window);
  glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(desc.min_width * scale)),
                          static_cast<int>(std::lround(desc.min_height * scale)), GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
  GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())};
  glfwSetWindowIcon(window, 1, &image);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  return window;
}

// Setup Dear ImGui: its backends, the input queue in front of them, fonts
// and style at the window's scale. The services live as long as the toolkit.
struct Toolkit {
  GlTextures textures;
  TextStart text_start{ui::main_font_data()};
  float scale = 1;

  explicit Toolkit(GLFWwindow* window) : scale(content_scale(window)) {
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
    ui::set_font_services(&textures);
    ui::set_text_box_services(&textures);
    // Safe from any thread: it wakes the loop blocked in wait_for_events.
    ui::set_text_box_worker([] { glfwPostEmptyEvent(); });
    // The splash begins empty, so the first frame draws no text and needs no
    // labels: they are baked once it is out.
    ui::build_blank_fonts(scale);
    ui::setup_style();
  }
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  ~Toolkit() {
    ui::release_fonts();
    ui::release_text_boxes();
    text::release_font_map();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }

  // Fonts follow the window to a display of another scale.
  void follow_scale(GLFWwindow* window) {
    if (float s = content_scale(window); s != scale) {
      scale = s;
      ui::build_fonts(scale);
      ImGui::GetStyle() = ImGuiStyle();
      ui::setup_style();
    }
  }
};

// Waiting serves the accessibility bus too; true when a screen reader asked
// for something, which a frame applies as it applies input.
bool wait_for_events(const Wait& wait, Accessibility& accessibility) {
  switch (wait.kind) {
    case Wait::Kind::Poll:
      return accessibility.wait_events(0);
    case Wait::Kind::Timeout:
      return accessibility.wait_events(wait.seconds);
    case Wait::Kind::Forever:
      return accessibility.wait_events(-1);  // idle: no frames, no CPU
  }
  return false;
}

// Rendering
void present(GLFWwindow* window) {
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

// Main loop: wait as the last frame asked, hand over the input, let the core
// advance, then draw.
void run_frames(GLFWwindow* window, Toolkit& toolkit, Application& app,
                Accessibility& accessibility) {
  using Clock = std::chrono::steady_clock;
  auto last_frame = Clock::now();
  auto asked_at = last_frame;  // when the last frame filled `request`
  ui::FrameRequest request{.immediate = true};
  bool first = true;
  while (!glfwWindowShouldClose(window)) {
    const auto now = Clock::now();
    std::optional<double> wake_in;
    if (request.wake_after)
      wake_in = *request.wake_after - std::chrono::duration<double>(now - asked_at).count();
    const Wait wait = next_wait({
        .animate = request.immediate,
        .owed_frames = g_owed_frames,
        .since_last_frame = std::chrono::duration<double>(now - last_frame).count(),
        .wake_in = wake_in,
    });
    if (wait_for_events(wait, accessibility)) owe_frames();
    if (glfwWindowShouldClose(window)) break;
    if (g_focus_lost) {
      g_focus_lost = false;
      app.focus_lost();
    }
    feed_queued_input(window);
    g_owed_frames = std::max(0, g_owed_frames - 1);
    last_frame = Clock::now();

    app.advance();
    toolkit.follow_scale(window);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    request = {};
    app.draw(request);
    accessibility.frame_drawn(g_window_focused);
    asked_at = Clock::now();
    present(window);
    if (std::exchange(first, false)) {
      toolkit.text_start.start(toolkit.scale);
      app.first_frame_shown();
      ui::build_fonts(toolkit.scale);  // the workers above run meanwhile
    }
  }
}

}  // namespace

int run_shell(const char* app_name, const WindowDescription& desc, const AppFactory& factory) {
  glfwSetErrorCallback(on_glfw_error);
  // No other thread may exist yet: glfwInit reads the locale's compose table
  // a character at a time, and once a process has a second thread every such
  // read takes a lock, which made it four times slower.
  if (!glfwInit()) return fail();
  // GLFW keeps its own copy of the icon's pixels.
  GLFWwindow* window = open_window(app_name, desc, desc.icon());
  if (!window) {
    glfwTerminate();
    return fail();
  }
  {
    Toolkit toolkit(window);
    std::unique_ptr<Application> app = factory(window);
    Accessibility accessibility(window, app_name, desc.title);
    run_frames(window, toolkit, *app, accessibility);
  }  // Cleanup: the bridge, the application, then the toolkit, then the window

  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

}  // namespace platform
