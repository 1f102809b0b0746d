// Requests, timed runs and their completion, the hidden rooms' entry and exit,
// and the copies to the clipboard with the taking back of secret ones.
#include "app_state.hpp"

#include <openssl/sha.h>

#include <algorithm>

#include "cipher.hpp"
#include "utf8.hpp"

namespace app {

const std::array<Digest, 3> ROOM_DIGESTS = {
    // MathematicalRoom
    Digest{0x2d, 0x20, 0x8a, 0x8f, 0xe6, 0x1d, 0x7d, 0xe4, 0x2b, 0xbe, 0xa7,
           0x76, 0x2e, 0xbd, 0xee, 0xa1, 0xfd, 0x9a, 0xb8, 0xbb, 0x06, 0xaf,
           0x3e, 0x8f, 0x13, 0x24, 0xe5, 0xda, 0x31, 0x41, 0x2e, 0x28},
    // PeachRoom
    Digest{0xb3, 0x20, 0x2c, 0x30, 0x61, 0x50, 0x81, 0x3f, 0xdf, 0x10, 0x72,
           0x9b, 0x90, 0x6e, 0xa8, 0x4f, 0x4e, 0x27, 0x1c, 0x98, 0x60, 0x96,
           0x4b, 0x09, 0x7a, 0x1f, 0x87, 0xe9, 0x3c, 0xde, 0x57, 0x88},
    // ColorRoom
    Digest{0xe6, 0x1e, 0xf5, 0xfd, 0xc0, 0xc5, 0xea, 0x59, 0x8a, 0x79, 0x96,
           0x9c, 0x0d, 0x25, 0xe5, 0xa2, 0x7a, 0x7c, 0x13, 0x22, 0x2c, 0xfb,
           0xd3, 0xc0, 0x72, 0x99, 0x38, 0x7e, 0x06, 0x4b, 0xce, 0xd6},
};

namespace {

// The room whose digest matches input ":" key, compared byte for byte.
std::optional<Screen> find_room(std::string_view input, std::string_view key) {
  std::string text;
  text.reserve(input.size() + 1 + key.size());
  text.append(input).append(":").append(key);
  Digest digest;
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  for (std::size_t i = 0; i < ROOM_DIGESTS.size(); ++i)
    if (digest == ROOM_DIGESTS[i]) return static_cast<Screen>(i);
  return std::nullopt;
}

std::int32_t char_count(std::string_view s) {
  return static_cast<std::int32_t>(utf8::count_chars(s));
}

}  // namespace

std::uint8_t random_byte(RandomSource& random) {
  std::uint8_t b = 0;
  if (random.fill({&b, 1})) b = 0;
  return b;
}

AppState AppState::create(TimePoint splash_started, Clock& clock, RandomSource& random) {
  return AppState(splash_started, clock, random);
}

void AppState::advance(Clipboard& clipboard) {
  tick();
  // Whatever the screen: a secret copied before a room opened is still due.
  expire_secret_copy(clipboard);
}

bool AppState::limit_input(std::size_t chars_before) {
  if (chars_before < cipher::MAX_INPUT_CHARS) return false;
  const auto cut = cipher::input_cut(input);
  if (!cut) return false;
  input.resize(*cut);
  return true;
}

void AppState::encode() {
  request(false);
}
void AppState::decode() {
  request(true);
}

void AppState::request(bool is_decode) {
  error.reset();
  output.clear();
  output_secret = false;
  copied = false;
  key_copied = false;
  char_delta.reset();

  if (key.empty()) {
    error = std::string(EMPTY_KEY_MESSAGE);
    return;  // a run in progress goes on
  }
  if (!is_decode) {
    if (auto room = find_room(input, key)) {
      screen = *room;
      return;
    }
  }
  // Float arithmetic in this order makes bytes 0 and 255 exactly 0.5 and 1.6 s.
  const std::uint8_t b1 = random_byte(*random_);
  const float duration = static_cast<float>(b1) / 255.0f * RUN_SPREAD_SECONDS + RUN_MIN_SECONDS;
  const bool glitch = random_byte(*random_) < GLITCH_BYTE_LIMIT;
  run_started = clock_->now();
  run_duration = duration;
  run_is_decode = is_decode;
  run_glitch = glitch;
}

void AppState::tick() {
  if (!run_started) return;
  const float elapsed = seconds_since(*run_started);
  if (run_glitch && elapsed >= GLITCH_FROM_FRACTION * run_duration && elapsed < run_duration) {
    error =
        std::string(INTERFERENCE_MESSAGES[random_byte(*random_) % INTERFERENCE_MESSAGES.size()]);
    return;
  }
  if (elapsed < run_duration) return;
  complete();
}

// The texts are read as they are now, not as they were at the press.
void AppState::complete() {
  error.reset();
  if (run_is_decode) {
    auto r = cipher::decode(input, key);
    if (r) {
      output = std::move(r).value();
      output_secret = true;
    } else {
      error = r.error().display();
    }
  } else {
    const std::int32_t before = char_count(input);
    auto r = cipher::encode(input, key);
    if (r) {
      output = std::move(r).value();
      char_delta = before - char_count(output);
    } else {
      error = r.error().display();
    }
    output_secret = false;
  }
  run_started.reset();
}

void AppState::auto_key() {
  key = generate_key(*random_);
  key_copied = false;  // the key on the clipboard, if any, is another one now
  char_delta.reset();
}

void AppState::exit_hidden() {
  screen = Screen::Main;
  key.clear();
  key_copied = false;
  input.clear();
  output.clear();
  output_secret = false;
  error.reset();
  char_delta.reset();
}

void AppState::copy_output(Clipboard& clipboard) {
  copy(clipboard, output, output_secret);
  copied = true;
}

void AppState::copy_key(Clipboard& clipboard) {
  if (key.empty()) return;
  copy(clipboard, key, true);
  key_copied = true;
}

// Only the newest copy can still be on the clipboard, so it alone is kept; an
// armoured message is made to be sent and is never taken back.
void AppState::copy(Clipboard& clipboard, std::string_view text, bool secret) {
  if (secret) {
    clipboard.set_secret_text(text);
    secret_copy = SecretCopy{std::string(text), clock_->now()};
  } else {
    clipboard.set_text(text);
    secret_copy.reset();
  }
}

void AppState::expire_secret_copy(Clipboard& clipboard) {
  if (!secret_copy) return;
  // Someone copied since, here or in another program: what they copied
  // stays, and there is nothing left to wait for.
  if (!clipboard.holds(secret_copy->text)) {
    secret_copy.reset();
    return;
  }
  if (seconds_since(secret_copy->written) >= SECRET_CLIPBOARD_SECONDS)
    withdraw_secret_copy(clipboard);
}

// The clipboard is given up, not overwritten: an empty text would itself be
// recorded by a clipboard history, and some put the previous entry back.
void AppState::withdraw_secret_copy(Clipboard& clipboard) {
  if (!secret_copy) return;
  clipboard.give_up(secret_copy->text);
  secret_copy.reset();
}

std::optional<float> AppState::secret_copy_due_in() const {
  if (!secret_copy) return std::nullopt;
  return std::max(0.0f, SECRET_CLIPBOARD_SECONDS - seconds_since(secret_copy->written));
}

}  // namespace app
