// The one record every screen is drawn from, and the actions the screens call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_services.hpp"
#include "texts.hpp"

namespace app {

enum class Screen : std::uint8_t {
  MathematicalRoom = 0,
  PeachRoom = 1,
  ColorRoom = 2,
  Splash = 3,
  Main = 4,
};

inline constexpr float RUN_MIN_SECONDS = 0.5f;
inline constexpr float RUN_SPREAD_SECONDS = 1.1f;
inline constexpr std::uint8_t GLITCH_BYTE_LIMIT = 3;
inline constexpr float GLITCH_FROM_FRACTION = 0.6f;

inline constexpr std::array<std::string_view, 6> INTERFERENCE_MESSAGES = {
    "signal interrupted. retrying.",  "entropy source unstable.", "unexpected layer encountered.",
    "checksum mismatch. recovering.", "depth fault at 0x00.",     "stream misaligned. correcting.",
};

using Digest = std::array<std::uint8_t, 32>;
// SHA-256 of input ":" key for the combinations that open the rooms, in room
// order. Only the digests are kept, so reading the source does not give them away.
extern const std::array<Digest, 3> ROOM_DIGESTS;

inline constexpr std::array<std::string_view, 3> ROOM_TEXTS = {
    "the mathematical room. not ready yet.",
    "the peach room. not ready yet.",
    "the color room. not ready yet.",
};

// How long a secret copied by the program (a decoded text, a key) may stay on
// the clipboard before the program takes it back.
inline constexpr float SECRET_CLIPBOARD_SECONDS = 45.0f;

// One byte from the random source; a failing source gives 0.
std::uint8_t random_byte(RandomSource& random);

// KEY_LENGTH characters of KEY_ALPHABET from one 16-byte request. A failing
// source ends the program with "rng failed": a key must never be predictable.
std::string generate_key(RandomSource& random);

class AppState {
 public:
  // `AppState::new`: a fresh state on the splash screen.
  static AppState create(TimePoint splash_started, Clock& clock, RandomSource& random);

  std::string input;
  std::string key;
  std::string output;                      // empty when there is no result
  std::optional<std::string> error;        // the error line
  std::optional<std::int32_t> char_delta;  // input minus output characters
  TimePoint splash_started;
  std::optional<TimePoint> run_started;  // present while a run is in progress
  float run_duration = 0;                // seconds
  bool run_is_decode = false;
  bool run_glitch = false;
  bool copied = false;
  Screen screen = Screen::Splash;

  bool output_secret = false;  // output is a decoded text, not a message made to be sent
  bool key_shown = false;      // the key box shows the key rather than masking it
  bool key_copied = false;     // COPY KEY's caption: since the last request or key change

  // What COPY or COPY KEY last wrote, while it is a secret the program must
  // take back from the clipboard.
  struct SecretCopy {
    std::string text;
    TimePoint written;
  };
  std::optional<SecretCopy> secret_copy;

  // Once per frame, before the screen draws: the run's tick, then the
  // secret copy's expiry.
  void advance(Clipboard& clipboard);

  void encode();
  void decode();
  void tick();
  void auto_key();
  void exit_hidden();

  void copy_output(Clipboard& clipboard);  // COPY
  void copy_key(Clipboard& clipboard);     // COPY KEY
  void toggle_key_shown() { key_shown = !key_shown; }
  // The window lost focus: a shown key is masked, so it is never left on
  // screen by accident.
  void focus_lost() { key_shown = false; }
  // Once per frame: a secret copy SECRET_CLIPBOARD_SECONDS old is taken off
  // the clipboard if it still holds exactly that text; once anyone has copied
  // something else, the secret copy is forgotten.
  void expire_secret_copy(Clipboard& clipboard);
  // When the window closes: the same, without waiting.
  void withdraw_secret_copy(Clipboard& clipboard);
  // Seconds until a pending secret copy is due to be cleared.
  std::optional<float> secret_copy_due_in() const;

  // After this frame's edit of `input`, which held `chars_before` characters
  // before it: a full input is cut to the limit unless it could be a whole
  // message (cipher::input_cut). True when it was cut, so that the box's own
  // copy of the text can follow.
  bool limit_input(std::size_t chars_before);

  // Seconds since `since` on the state's clock.
  float seconds_since(TimePoint since) const { return seconds_between(since, clock_->now()); }

 private:
  AppState(TimePoint splash, Clock& clock, RandomSource& random)
      : splash_started(splash), clock_(&clock), random_(&random) {}

  void request(bool decode);
  void complete();
  void copy(Clipboard& clipboard, std::string_view text, bool secret);

  // Services, not state: where time and randomness come from.
  Clock* clock_;
  RandomSource* random_;
};

}  // namespace app
