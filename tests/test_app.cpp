// The application core driven without a window: requests, timed runs, glitch
// messages, completion, the key generator, the rooms' entry and exit, the key
// row's state and the taking back of secrets from the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "app_state.hpp"
#include "cipher.hpp"
#include "fakes.hpp"
#include "utf8.hpp"

namespace {

using app::Screen;

// clock and random are declared before state, so both exist when create() takes them. The state is
// moved to Main so tests skip the splash.
struct AppTest : ::testing::Test {
  FakeClock clock;
  FakeRandom random;
  app::AppState state = app::AppState::create(clock.now(), clock, random);

  AppTest() { state.screen = Screen::Main; }

  // Starts a run whose two random bytes are `duration_byte` and `glitch_byte`.
  void start(bool decode, std::uint8_t duration_byte = 0, std::uint8_t glitch_byte = 200) {
    // Encode and decode draw two bytes in this order: duration first, then glitch.
    random.script = {duration_byte, glitch_byte};
    decode ? state.decode() : state.encode();
  }
  // Two seconds exceeds the longest run of 1.6 s, so one tick always completes any run.
  void run_to_completion() {
    clock.advance(2.0);
    state.tick();
  }
};

TEST_F(AppTest, FreshStateIsEmptyOnTheSplash) {
  auto s = app::AppState::create(clock.now(), clock, random);
  EXPECT_EQ(s.screen, Screen::Splash);
  EXPECT_EQ(s.splash_started, clock.now());
  EXPECT_TRUE(s.input.empty() && s.key.empty() && s.output.empty());
  EXPECT_FALSE(s.error || s.char_delta || s.run_started || s.copied);
}

// Duration is 0.5 + 1.1 × byte / 255. Byte 127 gives 0.5 + 0.5478431 = 1.0478431, and byte 10
// gives 0.5431373. A glitch run needs a glitch byte below 3. Each pass starts a new run that
// replaces the last, and the clock does not move, so the start is now.
TEST_F(AppTest, RunDurationAndGlitchFromTheTwoBytes) {
  struct Case {
    std::uint8_t duration_byte, glitch_byte;
    float duration;
    bool glitch;
  } cases[] = {
      {0, 0, 0.5f, true},           // shortest run; glitch bytes 0..2 glitch
      {255, 1, 1.6f, true},         // longest run, exactly 1.6f
      {127, 2, 1.0478431f, true},   // 0.5 + 1.1 × 127/255
      {127, 3, 1.0478431f, false},  // 3 is the limit
      {10, 255, 0.5431373f, false},
  };
  for (const auto& c : cases) {
    state.key = "k";
    start(true, c.duration_byte, c.glitch_byte);
    ASSERT_TRUE(state.run_started);
    EXPECT_EQ(*state.run_started, clock.now());
    EXPECT_FLOAT_EQ(state.run_duration, c.duration) << int(c.duration_byte);
    EXPECT_EQ(state.run_glitch, c.glitch) << int(c.glitch_byte);
    EXPECT_TRUE(state.run_is_decode);
  }
}

TEST_F(AppTest, EmptyKeyIsRefusedAndLeavesARunGoing) {
  state.key = "k";
  state.input = "text";
  start(false, 0);
  const auto started = *state.run_started;
  state.output = "stale";
  state.copied = true;
  state.key.clear();
  // A decode with an empty key sets the error and clears the output, copied flag and statistic. It
  // starts nothing, so the encode run keeps its start and kind.
  state.decode();
  EXPECT_EQ(state.error, "Key cannot be empty.");
  EXPECT_TRUE(state.output.empty());
  EXPECT_FALSE(state.copied || state.char_delta);
  EXPECT_EQ(state.run_started, started);
  EXPECT_FALSE(state.run_is_decode) << "the run in progress is untouched";
  // Completion reads the key as it is then, even empty: the codec decides.
  run_to_completion();
  EXPECT_FALSE(state.run_started);
  EXPECT_TRUE(state.char_delta.has_value()) << "an empty key encodes at codec level";
}

TEST_F(AppTest, SecondRequestReplacesTheRun) {
  state.key = "k";
  start(true, 255, 0);
  clock.advance(0.3);
  // 0.3 s into a 1.6 s glitching decode, a new encode resets start, duration (byte 0 gives 0.5 s),
  // glitch (byte 100 gives none) and kind.
  start(false, 0, 100);
  EXPECT_EQ(*state.run_started, clock.now());
  EXPECT_EQ(state.run_duration, 0.5f);
  EXPECT_FALSE(state.run_glitch);
  EXPECT_FALSE(state.run_is_decode);
}

TEST_F(AppTest, GlitchMessagesOnlyInTheLateWindow) {
  state.key = "k";
  state.input = "hi";
  // The window opens at 0.6 × 1.6 = 0.96 s, so 0.95 s is quiet and 0.97 s is inside.
  start(false, 255, 0);  // 1.6 s, glitch: window from 0.96 s
  clock.advance(0.95);
  state.tick();
  EXPECT_FALSE(state.error) << "quiet before 0.6 of the run";
  clock.advance(0.02);
  std::vector<std::string> seen;
  // Each tick in the window draws one byte and shows message byte % 6, so 6 and 11 show the same
  // messages as 0 and 5.
  for (int b : {0, 1, 2, 3, 4, 5, 6, 11}) {
    random.script = {static_cast<std::uint8_t>(b)};
    state.tick();
    ASSERT_TRUE(state.error);
    EXPECT_EQ(*state.error, app::INTERFERENCE_MESSAGES[b % 6]);
    seen.push_back(*state.error);
  }
  EXPECT_EQ(seen[6], "signal interrupted. retrying.");
  EXPECT_EQ(seen[7], "stream misaligned. correcting.");
  // At 1.67 s the run completes, and its output replaces the glitch text.
  clock.advance(0.7);
  state.tick();
  EXPECT_FALSE(state.error) << "completion clears the message";
  EXPECT_FALSE(state.output.empty());
}

TEST_F(AppTest, CodecErrorReplacesTheInterference) {
  state.key = "k";
  state.input = "not a message";
  start(true, 255, 1);
  // 1.2 s is inside the window of this glitching 1.6 s run, so a message shows. At 1.7 s the
  // codec's error replaces it.
  clock.advance(1.2);
  state.tick();
  ASSERT_TRUE(state.error);
  clock.advance(0.5);
  state.tick();
  EXPECT_EQ(state.error, "Not valid Brindova output.");
}

TEST_F(AppTest, QuietRunWritesNothingUntilCompletion) {
  state.key = "k";
  state.input = "hi";
  start(false, 255, 3);
  for (int i = 0; i < 15; ++i) {
    clock.advance(0.1);
    state.tick();
    EXPECT_FALSE(state.error);
    EXPECT_TRUE(state.output.empty());
  }
  // Fifteen ticks reach 1.5 s with nothing written. The sixteenth lands on the run's end and
  // completes it.
  clock.advance(0.1);  // 1.6 s exactly
  state.tick();
  EXPECT_FALSE(state.run_started);
  EXPECT_FALSE(state.output.empty());
}

TEST_F(AppTest, CompletionUsesTheTextsOfTheCompletionFrame) {
  state.key = "first";
  state.input = "one";
  start(false);
  state.input = "two";
  state.key = "second";
  run_to_completion();
  // Completion encodes the input and key as they are at completion, not at the request.
  EXPECT_EQ(cipher::decode(state.output, "second").value(), "two");
}

TEST_F(AppTest, CharDeltaCountsScalarValues) {
  struct Case {
    std::string input;
    int sign;  // of input characters minus output characters
  } cases[] = {
      {"hi", -1},                   // short input grows
      {std::string(250, 'a'), +1},  // repetition compresses
      {"ééé", -1},                  // 3 characters, not 6 bytes
  };
  for (const auto& c : cases) {
    state.key = "k";
    state.input = c.input;
    start(false);
    run_to_completion();
    ASSERT_TRUE(state.char_delta);
    // Output is ASCII, so its byte size is its character count. The input is counted by scalar
    // values, so "ééé" counts 3, not 6.
    const auto expected = static_cast<std::int32_t>(utf8::count_chars(c.input)) -
                          static_cast<std::int32_t>(state.output.size());  // output is ASCII
    EXPECT_EQ(*state.char_delta, expected);
    EXPECT_EQ(*state.char_delta > 0 ? 1 : -1, c.sign);
  }
}

TEST_F(AppTest, CharDeltaCanBeZero) {
  // Find a text whose output has as many characters as it does: a run of 'a'
  // of some length between the negative and the positive cases.
  state.key = "k";
  bool found = false;
  // Each pass runs a full encode of n 'a's followed by b..z. Longer runs of 'a' compress better,
  // and some n from 30 to 120 is expected to give output exactly as long as the input.
  for (std::size_t n = 30; n <= 120 && !found; ++n) {
    state.input = std::string(n, 'a') + "bcdefghijklmnopqrstuvwxyz";
    start(false);
    run_to_completion();
    found = state.char_delta == 0;
  }
  EXPECT_TRUE(found);
}

TEST_F(AppTest, DecodeCompletion) {
  state.key = "k";
  state.input = cipher::encode("secret", "k").value();
  start(true);
  run_to_completion();
  EXPECT_EQ(state.output, "secret");
  EXPECT_FALSE(state.char_delta) << "a decode leaves no statistic";
  EXPECT_FALSE(state.error);

  state.key = "wrong";
  start(true);
  run_to_completion();
  // A wrong key and input that is no message give different errors, and both leave the output
  // empty.
  EXPECT_EQ(state.error, "Wrong key or corrupted data.");
  EXPECT_TRUE(state.output.empty());

  state.input = "not a message";
  start(true);
  run_to_completion();
  EXPECT_EQ(state.error, "Not valid Brindova output.");
}

TEST_F(AppTest, EncodeErrorLandsAsDisplayText) {
  state.key = "k";
  // 251 characters pass the request and fail only in the codec at completion, so the codec's text
  // becomes the error.
  state.input = std::string(251, 'x');
  start(false);
  run_to_completion();
  EXPECT_EQ(state.error, "Input exceeds 250 characters.");
  EXPECT_FALSE(state.char_delta);
  EXPECT_TRUE(state.output.empty());
}

TEST_F(AppTest, TickAdvancesOnEveryScreen) {
  state.key = "k";
  state.input = "x";
  start(false);
  state.screen = Screen::Splash;
  // tick() completes runs whatever screen is shown, the splash included.
  run_to_completion();
  EXPECT_FALSE(state.output.empty());
}

struct Room {
  std::string input, key;
  Screen screen;
};
// Each room opens only on this exact input and key, compared as whole strings.
const Room ROOMS[] = {
    {"e^(i*pi)+1=0", "euler", Screen::MathematicalRoom},
    {"one ripe peach", "ostmere", Screen::PeachRoom},
    {"#355e4a", "ostmere", Screen::ColorRoom},
};

TEST_F(AppTest, EachRoomOpensOnItsCombination) {
  for (const auto& r : ROOMS) {
    state.screen = Screen::Main;
    state.input = r.input;
    state.key = r.key;
    state.output = "old";
    // Opening a room draws no random byte and starts no run. It clears the output but keeps both
    // texts.
    const int requests = random.requests;
    state.encode();
    EXPECT_EQ(state.screen, r.screen) << r.input;
    EXPECT_EQ(random.requests, requests) << "no byte drawn";
    EXPECT_FALSE(state.run_started);
    EXPECT_TRUE(state.output.empty());
    EXPECT_EQ(state.input, r.input);
    EXPECT_EQ(state.key, r.key);
  }
}

TEST_F(AppTest, NearMissesAndDecodesOpenNoRoom) {
  for (const auto& r : ROOMS) {
    // Each miss changes one thing: a space before or after the input, an extra key character, or
    // the pair joined in the input with an empty key. An empty key is refused anyway, so that case
    // stays on Main too.
    const std::pair<std::string, std::string> misses[] = {
        {r.input + " ", r.key},
        {" " + r.input, r.key},
        {r.input, r.key + "x"},
        {r.input + ":" + r.key, ""},  // the colon is not typed into the input
    };
    for (const auto& [input, key] : misses) {
      state.screen = Screen::Main;
      state.input = input;
      state.key = key;
      state.encode();
      EXPECT_EQ(state.screen, Screen::Main) << input << ":" << key;
    }
    state.input = r.input;
    state.key = r.key;
    // Decoding a room's combination opens nothing and starts an ordinary run.
    state.decode();
    EXPECT_EQ(state.screen, Screen::Main);
    EXPECT_TRUE(state.run_started);
  }
}

TEST_F(AppTest, RoomDuringARunLetsTheRunLand) {
  state.key = "k";
  state.input = "payload";
  start(false);
  const auto started = state.run_started;
  state.input = ROOMS[1].input;
  state.key = ROOMS[1].key;
  // The room opens during the run without cancelling it. Completion then encodes the room's texts,
  // since completion reads the current ones.
  state.encode();
  EXPECT_EQ(state.screen, Screen::PeachRoom);
  EXPECT_EQ(state.run_started, started);
  run_to_completion();
  EXPECT_EQ(cipher::decode(state.output, ROOMS[1].key).value(), ROOMS[1].input);
}

TEST_F(AppTest, ExitHiddenEmptiesWhatItShould) {
  state.screen = Screen::ColorRoom;
  state.input = "i";
  state.key = "k";
  state.output = "o";
  state.error = "e";
  state.char_delta = 3;
  state.copied = true;
  state.run_started = clock.now();
  state.run_duration = 1.0f;
  // Leaving a room empties the texts, error and statistic. The copied flag and any run are left as
  // they were.
  state.exit_hidden();
  EXPECT_EQ(state.screen, Screen::Main);
  EXPECT_TRUE(state.input.empty() && state.key.empty() && state.output.empty());
  EXPECT_FALSE(state.error || state.char_delta);
  EXPECT_TRUE(state.copied) << "untouched";
  EXPECT_EQ(state.run_started, clock.now()) << "untouched";
}

TEST_F(AppTest, AutoKey) {
  state.output = "o";
  state.error = "e";
  state.copied = true;
  state.char_delta = -4;
  state.key = "previous text";
  random.script = {0, 39, 40, 53, 54, 255, 107, 108, 1, 2, 3, 4, 5, 6, 7, 8};
  // Each scripted byte is turned into a key character, giving the key below. auto_key replaces the
  // key and clears the statistic but keeps output, error and copied.
  state.auto_key();
  EXPECT_EQ(state.key, "aTU9aT9abcdefghj");
  EXPECT_FALSE(state.char_delta);
  EXPECT_EQ(state.output, "o");
  EXPECT_EQ(state.error, "e");
  EXPECT_TRUE(state.copied);
  for (int i = 0; i < 50; ++i) {
    state.auto_key();
    ASSERT_EQ(state.key.size(), app::KEY_LENGTH);
    // Every generated character is in KEY_ALPHABET and is none of "ilo ILO01", the space included.
    for (char c : state.key) {
      EXPECT_NE(app::KEY_ALPHABET.find(c), std::string_view::npos);
      EXPECT_EQ(std::string_view("ilo ILO01").find(c), std::string_view::npos);
    }
  }
}

TEST_F(AppTest, FailingRandomSource) {
  random.failing = true;
  // A failed draw yields 0. Encode then gets the shortest run with a glitch, and at 0.35 s, past
  // 0.3 s, the zero byte picks the first message.
  EXPECT_EQ(app::random_byte(random), 0);
  state.key = "k";
  state.encode();
  EXPECT_EQ(state.run_duration, 0.5f);
  EXPECT_TRUE(state.run_glitch) << "a zero byte makes a glitch run";
  clock.advance(0.35);
  state.tick();
  EXPECT_EQ(state.error, "signal interrupted. retrying.");
  // Unlike runs, auto_key does not go on with failed bytes: it exits with EXIT_FAILURE and a
  // message starting "rng failed: ".
  EXPECT_EXIT(state.auto_key(), ::testing::ExitedWithCode(EXIT_FAILURE), "^rng failed: ");
}

// The cut after an edit follows the count from before it: a paste into a
// short input stays whole for that frame, whatever its length.
TEST_F(AppTest, InputLimitFollowsTheCountBeforeTheEdit) {
  const std::string message = cipher::encode(std::string(250, '~'), "k").value();
  const std::string long_message = [] {
    // A fixed seed makes the noise, and so the message, the same in every run. The assert confirms
    // the message is over the limit.
    std::mt19937 rng(7);  // noise barely compresses
    std::string noise;
    while (utf8::count_chars(noise) < 250) noise += static_cast<char>(' ' + rng() % 95);
    return cipher::encode(noise, "k").value();
  }();
  ASSERT_GT(long_message.size(), 250u);
  // Text with spaces, which no message has.
  auto text = [](std::size_t n) {
    std::string t;
    for (std::size_t i = 0; i < n; ++i) t += i % 2 ? ' ' : 'a';
    return t;
  };
  struct Case {
    const char* what;
    std::size_t before;
    std::string edited;
    std::size_t kept;  // characters
  } cases[] = {
      {"249, one typed", 249, text(250), 250},
      {"paste into a short input: whole this frame", 10, text(310), 310},
      {"the next frame: cut", 310, text(310), 250},
      {"one typed into a full input", 250, text(251), 250},
      {"full, one deleted", 250, text(249), 249},
      {"a message longer than the limit stays", 600, long_message, utf8::count_chars(long_message)},
      {"a short message", 250, message, utf8::count_chars(message)},
      {"a message with a space typed into it", 600, long_message + " ", 250},
  };
  for (const auto& c : cases) {
    state.input = c.edited;
    // limit_input takes the character count before the edit. It cuts only to a prefix of 250
    // characters and reports whether it cut. A count of 10 lets a 310-character paste stay whole
    // for that frame, and a count of 310 cuts it the next frame. A valid message stays at any
    // length, but a space typed into it makes it text to cut.
    const bool cut = state.limit_input(c.before);
    EXPECT_EQ(utf8::count_chars(state.input), c.kept) << c.what;
    EXPECT_EQ(cut, c.kept < utf8::count_chars(c.edited)) << c.what;
    EXPECT_EQ(state.input, c.edited.substr(0, state.input.size())) << c.what << ": a prefix";
  }
}

TEST(Seconds, WholeSecondsPlusNanoseconds) {
  using namespace std::chrono;
  const app::TimePoint t0{};
  // These are exact comparisons, so the conversion must produce exactly these floats.
  EXPECT_EQ(app::seconds_between(t0, t0 + milliseconds(1500)), 1.5f);
  EXPECT_EQ(app::seconds_between(t0, t0 + nanoseconds(3'000'000'001)), 3.0f + 1e-9f);
  EXPECT_EQ(app::seconds_between(t0, t0), 0.0f);
}

TEST_F(AppTest, KeyShownOnlyOnRequestAndMaskedOnFocusLoss) {
  EXPECT_FALSE(state.key_shown) << "every launch starts masked";
  // Only toggle_key_shown reveals the key; focus_lost only ever masks it.
  state.toggle_key_shown();
  EXPECT_TRUE(state.key_shown);
  state.key = "k";
  start(false);
  run_to_completion();
  random.script = {};
  state.auto_key();
  EXPECT_TRUE(state.key_shown) << "requests and AUTO leave the choice alone";
  state.focus_lost();
  EXPECT_FALSE(state.key_shown);
  state.focus_lost();
  EXPECT_FALSE(state.key_shown) << "losing focus never reveals";
  state.toggle_key_shown();
  state.toggle_key_shown();
  EXPECT_FALSE(state.key_shown);
}

// COPY KEY's caption lasts as COPY's does, and also ends when the key changes.
TEST_F(AppTest, KeyCopiedUntilTheNextRequestOrKeyChange) {
  FakeClipboard clipboard;
  state.copy_key(clipboard);
  // An empty key writes nothing and does not set key_copied.
  EXPECT_TRUE(clipboard.writes.empty()) << "an empty key is not copied";
  EXPECT_FALSE(state.key_copied);

  struct Case {
    const char* what;
    void (*act)(app::AppState&);
    bool still_copied;
  } cases[] = {
      {"encode", [](app::AppState& s) { s.encode(); }, false},
      {"decode", [](app::AppState& s) { s.decode(); }, false},
      {"AUTO", [](app::AppState& s) { s.auto_key(); }, false},
      {"leaving a room", [](app::AppState& s) { s.exit_hidden(); }, false},
      {"SHOW", [](app::AppState& s) { s.toggle_key_shown(); }, true},
      {"a frame", [](app::AppState& s) { s.tick(); }, true},
  };
  // Each case copies "k3y" afresh and then takes one action. Requests, AUTO and leaving a room end
  // the caption, while SHOW and a plain tick keep it.
  for (const auto& c : cases) {
    state.key = "k3y";
    state.copy_key(clipboard);
    EXPECT_EQ(clipboard.writes.back(), "k3y");
    EXPECT_TRUE(state.key_copied);
    c.act(state);
    EXPECT_EQ(state.key_copied, c.still_copied) << c.what;
  }
}

// What COPY and COPY KEY put on the clipboard, and what the program takes back.
struct SecretCopyTest : AppTest {
  FakeClipboard clipboard;
  const std::string plaintext = "meet at the mill";

  // Each helper completes a whole run and asserts its result, so a test starts with an output
  // ready to copy.
  void decode_a_message() {
    state.key = "k";
    state.input = cipher::encode(plaintext, "k").value();
    start(true);
    run_to_completion();
    ASSERT_EQ(state.output, plaintext);
  }
  void encode_a_message() {
    state.key = "k";
    state.input = plaintext;
    start(false);
    run_to_completion();
    ASSERT_FALSE(state.output.empty());
  }
};

TEST_F(SecretCopyTest, TakenBackOnlyWhenUnchangedAndNeverForMessages) {
  enum class Copy { Decoded, Key, Armoured };
  enum class When { After45Seconds, AtClose };
  enum class Since { Nothing, ElsewhereCopied, ElsewhereEmptied, HereCopied };
  struct Case {
    const char* what;
    Copy copy;
    Since since;
    std::optional<std::string> other;  // what was copied since
    bool taken_back;
  } cases[] = {
      {"decoded text, unchanged", Copy::Decoded, Since::Nothing, {}, true},
      {"key, unchanged", Copy::Key, Since::Nothing, {}, true},
      {"armoured message", Copy::Armoured, Since::Nothing, {}, false},
      {"decoded text, another program copied", Copy::Decoded, Since::ElsewhereCopied, "other",
       false},
      {"key, another program copied", Copy::Key, Since::ElsewhereCopied, "k2", false},
      {"decoded text, its owner emptied the clipboard", Copy::Decoded, Since::ElsewhereEmptied,
       std::nullopt, false},
      // A history that takes the text over owns it now: it is no longer ours
      // to give up, even though it is the same text.
      {"decoded text, taken over by a manager", Copy::Decoded, Since::ElsewhereCopied,
       "meet at the mill", false},
      {"decoded text, then copied from this window's boxes", Copy::Decoded, Since::HereCopied,
       "typed", false},
  };
  // Decoded text and the key are offered as secrets and taken back at 45 s or at close. The
  // clipboard must still hold this copy: any later copy counts as a change, even of the same text
  // or from this window. A taken-back copy leaves content empty with one give-up. Afterwards no
  // timer remains, and later expiry or withdrawal 1000 s on changes nothing.
  for (When when : {When::After45Seconds, When::AtClose}) {
    for (const auto& c : cases) {
      const std::string name =
          std::string(c.what) + (when == When::AtClose ? ", at close" : ", after 45 s");
      // A fresh state and clipboard for each case keep timers and contents from leaking between
      // cases.
      state = app::AppState::create(clock.now(), clock, random);
      clipboard = FakeClipboard{};
      if (c.copy == Copy::Armoured) encode_a_message();
      if (c.copy == Copy::Decoded) decode_a_message();
      if (c.copy == Copy::Key) {
        state.key = "k3y";
        state.copy_key(clipboard);
      } else {
        state.copy_output(clipboard);
      }
      ASSERT_TRUE(clipboard.content) << name;
      EXPECT_EQ(clipboard.secret, c.copy != Copy::Armoured) << name << ": offered as a secret";
      if (c.since == Since::ElsewhereCopied || c.since == Since::ElsewhereEmptied)
        clipboard.copy_elsewhere(c.other);
      if (c.since == Since::HereCopied) clipboard.set_text(*c.other);
      const std::optional<std::string> before = clipboard.content;

      if (when == When::AtClose) {
        clock.advance(1);
        state.withdraw_secret_copy(clipboard);
      } else {
        // At 44.9 s the copy is not yet due. The next 0.1 s makes it exactly 45 s and due.
        clock.advance(44.9);
        state.expire_secret_copy(clipboard);
        EXPECT_EQ(clipboard.content, before) << name << ": not yet due";
        clock.advance(0.1);
        state.expire_secret_copy(clipboard);
      }
      // Taken back means given up, with no owner left; never an empty text.
      EXPECT_EQ(clipboard.content, c.taken_back ? std::nullopt : before) << name;
      EXPECT_EQ(clipboard.given_up, c.taken_back ? 1 : 0) << name;
      EXPECT_FALSE(state.secret_copy_due_in()) << name << ": nothing more to do";
      clock.advance(1000);
      state.expire_secret_copy(clipboard);
      state.withdraw_secret_copy(clipboard);
      EXPECT_EQ(clipboard.content, c.taken_back ? std::nullopt : before) << name;
    }
  }
}

// Someone else's copy ends the wait at once: no frame is owed for it any more.
TEST_F(SecretCopyTest, ACopyElsewhereCancelsTheTimer) {
  decode_a_message();
  state.copy_output(clipboard);
  clock.advance(10);
  state.expire_secret_copy(clipboard);
  // Ten seconds into the 45 s wait, 35 remain.
  EXPECT_EQ(state.secret_copy_due_in(), 35.0f);
  clipboard.copy_elsewhere("theirs");
  // Once another copy is seen, expiry drops the timer at once instead of waiting out the 35 s.
  state.expire_secret_copy(clipboard);
  EXPECT_FALSE(state.secret_copy_due_in());
  // The same text copied back by this handle later is a new copy, not the old one.
  clipboard.set_secret_text(plaintext);
  clock.advance(100);
  state.expire_secret_copy(clipboard);
  EXPECT_EQ(clipboard.content, plaintext);
}

TEST_F(SecretCopyTest, TheNewestCopyDecides) {
  decode_a_message();
  EXPECT_FALSE(state.secret_copy_due_in());
  state.copy_output(clipboard);
  EXPECT_EQ(state.secret_copy_due_in(), 45.0f);
  clock.advance(30);
  EXPECT_EQ(state.secret_copy_due_in(), 15.0f);
  // The second copy restarts the wait, so 20 s later 25 s remain, and the copy goes 25 s after
  // that.
  state.copy_output(clipboard);  // again: 45 s from now
  clock.advance(20);
  state.expire_secret_copy(clipboard);
  EXPECT_EQ(clipboard.content, plaintext);
  EXPECT_EQ(state.secret_copy_due_in(), 25.0f);
  clock.advance(25);
  state.expire_secret_copy(clipboard);
  EXPECT_EQ(clipboard.content, std::nullopt);

  // A key, then a message over it: the message is meant to stay.
  state.key = "k3y";
  state.copy_key(clipboard);
  encode_a_message();
  // The message overwrites the secret key and is not marked secret. The key's timer ends, so
  // nothing is taken back later.
  state.copy_output(clipboard);
  const std::string message = state.output;
  EXPECT_FALSE(clipboard.secret);
  EXPECT_FALSE(state.secret_copy_due_in());
  clock.advance(100);
  state.expire_secret_copy(clipboard);
  state.withdraw_secret_copy(clipboard);
  EXPECT_EQ(clipboard.content, message);
}

// The frame's advance is the run's tick and the secret's expiry, in that order,
// on every screen.
TEST_F(SecretCopyTest, AdvanceCompletesRunsAndTakesBackDueSecrets) {
  decode_a_message();
  state.copy_output(clipboard);
  state.input = cipher::encode("another", "k").value();
  start(true);
  state.screen = Screen::PeachRoom;
  clock.advance(44);
  // advance() ticks the run and then checks the secret, here on a room screen. At 44 s the 0.5 s
  // run has landed but the 45 s copy has not.
  state.advance(clipboard);
  EXPECT_FALSE(state.run_started) << "the run landed";
  EXPECT_EQ(state.output, "another");
  EXPECT_EQ(clipboard.content, plaintext) << "not yet due";
  clock.advance(1);
  state.advance(clipboard);
  EXPECT_EQ(clipboard.content, std::nullopt) << "given up";
}

TEST_F(SecretCopyTest, ABrokenClipboardIsLeftAlone) {
  clipboard.broken = true;
  decode_a_message();
  // copy_output still sets copied when nothing could be written, but then no timer starts and
  // expiry writes nothing.
  state.copy_output(clipboard);
  EXPECT_TRUE(state.copied);
  clock.advance(45);
  state.expire_secret_copy(clipboard);
  EXPECT_TRUE(clipboard.writes.empty());
  EXPECT_FALSE(state.secret_copy_due_in());
}

}  // namespace
