#include "cli.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "app_state.hpp"
#include "cipher.hpp"
#include "io.hpp"
#include "options.hpp"
#include "os_random.hpp"
#include "terminal.hpp"
#include "utf8.hpp"

namespace cli {
namespace {

// Exit statuses; --help and the manual page give the same table.
enum Exit : int {
  EXIT_OK = 0,
  EXIT_WRONG_KEY = 1,
  EXIT_USAGE = 2,
  EXIT_NOT_VALID_OUTPUT = 3,
  EXIT_TOO_LONG = 4,
  EXIT_CODEC = 5,
  EXIT_IO = 6,
};

// A key line longer than this is not a key someone meant; a terminal's
// canonical line stops at 4095 bytes anyway.
constexpr std::size_t MAX_KEY_BYTES = 4096;
// More bytes than four per character cannot be within the character limit.
constexpr std::size_t MAX_TEXT_BYTES = 4 * cipher::MAX_INPUT_CHARS;
// The longest message with room to spare for blank lines around it; past
// this the input is refused unread, whatever it holds.
constexpr std::size_t MAX_MESSAGE_BYTES = 64 * 1024;

int fail(int code, std::string_view message, std::string_view hint = {}) {
  std::string text = "brindova: ";
  text += message;
  text += '\n';
  if (!hint.empty()) {
    text += "hint: ";
    text += hint;
    text += '\n';
  }
  (void)write_all(STDERR_FILENO, text);
  return code;
}

int fail_io(std::string_view what, int error, std::string_view hint = {}) {
  return fail(EXIT_IO, std::string(what) + ": " + std::strerror(error), hint);
}

int exit_status(cipher::ErrorKind kind) {
  switch (kind) {
    case cipher::ErrorKind::WrongKeyOrCorrupted:
      return EXIT_WRONG_KEY;
    case cipher::ErrorKind::NotValidOutput:
      return EXIT_NOT_VALID_OUTPUT;
    case cipher::ErrorKind::InputTooLong:
      return EXIT_TOO_LONG;
    case cipher::ErrorKind::Compression:
    case cipher::ErrorKind::Decompression:
    case cipher::ErrorKind::NotValidText:
      break;
  }
  return EXIT_CODEC;
}

int fail(const cipher::CipherError& error, std::string_view hint = {}) {
  if (hint.empty()) {
    if (error.kind() == cipher::ErrorKind::WrongKeyOrCorrupted)
      hint =
          "the key must be the one the message was made with, exactly: "
          "a space or another form of a letter makes another key.";
    else if (error.kind() == cipher::ErrorKind::NotValidOutput)
      hint = "give the whole message as it was sent, with nothing inside it changed.";
  }
  return fail(exit_status(error.kind()), error.display(), hint);
}

// A crash must not leave the key or the text in a core file, and no other
// process of the user's may read this one's memory.
void keep_secrets_in_memory() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// Reads the key from its source; gives an exit status when it cannot.
std::optional<int> read_key(const Options& o, SecretText& key) {
  switch (o.key_source) {
    case KeySource::New: {
      app::OsRandom random;
      key.text = app::generate_key(random);  // moved in: no copy left behind
      return std::nullopt;                   // generated keys are never empty
    }
    case KeySource::File: {
      const int fd = ::open(o.key_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return fail_io("cannot open key file '" + o.key_file + "'", errno);
      const ReadLine line = read_first_line(fd, MAX_KEY_BYTES, key);
      ::close(fd);
      if (line.error) return fail_io("cannot read key file '" + o.key_file + "'", line.error);
      if (line.over_limit) return fail(EXIT_IO, "the key file's first line is too long.");
      break;
    }
    case KeySource::Fd: {
      const ReadLine line = read_first_line(o.key_fd, MAX_KEY_BYTES, key);
      const std::string what = "cannot read the key from descriptor " + std::to_string(o.key_fd);
      if (line.error) return fail_io(what, line.error);
      if (line.over_limit) return fail(EXIT_IO, "the key's line is too long.");
      break;
    }
    case KeySource::Terminal: {
      const std::string_view other_sources =
          o.command == Command::Encode ? "give it with --key-file FILE, --key-fd N or --new-key."
                                       : "give it with --key-file FILE or --key-fd N.";
      Prompt p = ask("Key: ", MAX_KEY_BYTES, key);
      if (p.error == ENXIO || p.error == ENODEV || p.error == ENOTTY)
        return fail(EXIT_IO, "no terminal to ask for the key on.", other_sources);
      if (p.error == E2BIG) return fail(EXIT_IO, "the key is too long.");
      if (p.error) return fail_io("cannot read the key from the terminal", p.error);
      if (o.command == Command::Encode && !key.text.empty()) {
        SecretText again;
        p = ask("Key again: ", MAX_KEY_BYTES, again);
        if (p.error == E2BIG) return fail(EXIT_IO, "the key is too long.");
        if (p.error) return fail_io("cannot read the key from the terminal", p.error);
        if (again.view() != key.view()) return fail(EXIT_USAGE, "the keys do not match.");
      }
      break;
    }
  }
  if (key.text.empty()) return fail(EXIT_USAGE, app::EMPTY_KEY_MESSAGE);
  if (!utf8::is_valid(key.view()))
    return fail(EXIT_USAGE, "the key is not valid UTF-8.",
                "the window and the page take keys as UTF-8 text; save the key that way.");
  return std::nullopt;
}

int write_result(const Options& o, std::string_view data, unsigned file_mode) {
  if (!o.output) {
    if (int error = write_all(STDOUT_FILENO, data))
      return fail_io("cannot write the output", error);
    return EXIT_OK;
  }
  if (int error = write_file(*o.output, data, file_mode))
    return fail_io("cannot write '" + *o.output + "'", error);
  return EXIT_OK;
}

int encode(const Options& o) {
  SecretText text;
  const ReadAll in = read_all(STDIN_FILENO, MAX_TEXT_BYTES, text);
  if (in.error) return fail_io("cannot read standard input", in.error);
  if (in.over_limit)
    return fail(cipher::CipherError(cipher::ErrorKind::InputTooLong),
                "the text is longer than " + std::to_string(MAX_TEXT_BYTES) + " bytes.");
  if (!utf8::is_valid(text.view())) return fail(EXIT_CODEC, "Input is not valid UTF-8.");
  // The codec's own checks before the key derivation, so an over-long text
  // is refused before anybody is asked for a key.
  auto body = cipher::prepare_body(text.view());
  if (!body) {
    const std::size_t chars = utf8::count_chars(text.view());
    return fail(body.error(), body.error().kind() == cipher::ErrorKind::InputTooLong
                                  ? "the text has " + std::to_string(chars) + " characters."
                                  : std::string());
  }
  cipher::WipedBytes compressed;  // the text, only shorter
  compressed.bytes = std::move(body.value());

  SecretText key;
  if (auto status = read_key(o, key)) return *status;
  auto message = cipher::encode_body(compressed.bytes, key.view());
  if (!message) return fail(message.error());
  if (o.key_source == KeySource::New) {
    SecretText line;
    line.text.reserve(key.text.size() + 6);  // never moves, so the wipe covers it
    line.text.append("key: ").append(key.text).append("\n");
    if (write_all(STDERR_FILENO, line.text))
      return EXIT_IO;  // standard error itself is gone: nothing to tell
  }
  message.value() += '\n';
  return write_result(o, message.value(), 0666);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int decode(const Options& o) {
  SecretText input;
  const ReadAll in = read_all(STDIN_FILENO, MAX_MESSAGE_BYTES, input);
  if (in.error) return fail_io("cannot read standard input", in.error);
  if (in.over_limit)
    return fail(
        cipher::CipherError(cipher::ErrorKind::NotValidOutput),
        "a message is at most " + std::to_string(cipher::MAX_ARMOURED_CHARS) + " characters.");
  std::string_view message = input.view();
  while (!message.empty() && is_blank(message.front())) message.remove_prefix(1);
  while (!message.empty() && is_blank(message.back())) message.remove_suffix(1);
  // Malformed input is refused before anybody is asked for a key.
  auto frame = cipher::text_to_frame(message);
  if (!frame) return fail(frame.error());

  SecretText key;
  if (auto status = read_key(o, key)) return *status;
  auto text = cipher::decode_frame(frame.value(), key.view());
  if (!text) return fail(text.error());
  WipeOnExit wipe_text{text.value()};
  return write_result(o, text.value(), 0600);
}

}  // namespace

int run(int argc, char** argv) {
  keep_secrets_in_memory();
  // A closed reader shows as a failed write (status 6), not a silent death.
  signal(SIGPIPE, SIG_IGN);

  const Parsed parsed = parse(argc, argv);
  if (auto* usage = std::get_if<UsageError>(&parsed))
    return fail(EXIT_USAGE, usage->message, "see 'brindova --help'.");
  if (std::holds_alternative<ShowHelp>(parsed))
    return write_all(STDOUT_FILENO, HELP_TEXT) ? EXIT_IO : EXIT_OK;
  if (std::holds_alternative<ShowVersion>(parsed))
    return write_all(STDOUT_FILENO, "brindova " BRINDOVA_VERSION "\n") ? EXIT_IO : EXIT_OK;

  const Options& o = std::get<Options>(parsed);
  return o.command == Command::Encode ? encode(o) : decode(o);
}

}  // namespace cli
