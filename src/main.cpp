// Brindova: the program entry, the window description and the application
// object the shell drives.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "app_state.hpp"
#include "cipher.hpp"
#include "cli.hpp"
#include "clipboard.hpp"
#include "icon.hpp"
#include "os_random.hpp"
#include "render.hpp"
#include "shell.hpp"
#include "system.hpp"

extern "C" const unsigned char brindova_icon_png[];
extern "C" const unsigned char brindova_icon_png_end[];

namespace {

platform::SteadyClock g_clock;
app::OsRandom g_random;
platform::XdgOpener g_opener;

struct BrindovaApp final : platform::Application {
  app::AppState state;
  std::unique_ptr<ui::Clipboard> clipboard;

  BrindovaApp(app::AppState s, std::unique_ptr<ui::Clipboard> c)
      : state(std::move(s)), clipboard(std::move(c)) {}

  // Closing the window takes back a secret still on the clipboard, before the
  // clipboard's own connection to the display is gone.
  ~BrindovaApp() override { state.withdraw_secret_copy(*clipboard); }

  void advance() override { state.advance(*clipboard); }
  void draw(ui::FrameRequest& request) override {
    ui::render(state, *clipboard, g_opener, request);
  }
  void focus_lost() override { state.focus_lost(); }
  // The first codec call in a process pays for zstd's and OpenSSL's lazy
  // set-up; pay it on a worker while the splash shows, not in a run's last
  // frame nor before the first.
  void first_frame_shown() override {
    codec_start = std::jthread([] { cipher::warm_up(); });
  }

  std::jthread codec_start;  // last: joined before the rest goes
};

[[noreturn]] void fatal(const char* message, const std::string& description) {
  std::fprintf(stderr, "%s: %s\n", message, description.c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace

int main(int argc, char** argv) {
  // Any argument asks for the command line, which opens no window and never
  // touches the display: nothing of the toolkit is set up on that path.
  if (argc > 1) return cli::run(argc, argv);

  const platform::WindowDescription window{
      .title = "Brindova \u2014 Ostmere Research",
      .width = 640,
      .height = 560,
      .min_width = 480,
      .min_height = 420,
      .resizable = true,
      .icon =
          [] {
            std::string error;
            std::optional<platform::Icon> icon =
                platform::decode_icon({brindova_icon_png, brindova_icon_png_end}, error);
            if (!icon) fatal("Failed to load icon", error);
            return std::move(*icon);
          },
  };
  return platform::run_shell("Brindova", window, [](GLFWwindow* w) {
    // The splash clock starts here, before anything else is built.
    auto state = app::AppState::create(g_clock.now(), g_clock, g_random);
    std::string clipboard_error;
    auto clipboard = platform::open_clipboard(w, clipboard_error);
    if (!clipboard) fatal("Failed to initialize clipboard", clipboard_error);
    platform::route_toolkit_clipboard(*clipboard);
    return std::make_unique<BrindovaApp>(std::move(state), std::move(clipboard));
  });
}
