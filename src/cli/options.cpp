/*
 * Turns the argument vector into one of four outcomes: options to run, help, the version, or a
 * usage error worded for the user. The first argument chooses the command or asks for help or the
 * version. Each later argument is an option whose value comes after '=' or in the next argument.
 * Duplicate or conflicting choices are refused, and so are stray words, since a key or text given
 * there would be visible to other users. HELP_TEXT's exit-status table matches the statuses that
 * cli.cpp returns.
 */
#include "options.hpp"

#include <charconv>
#include <vector>

namespace cli {

const std::string_view HELP_TEXT =
    R"(Usage: brindova                                    open the window
       brindova encode [KEY SOURCE] [--output FILE]
       brindova decode [KEY SOURCE] [--output FILE]
       brindova --help | --version

encode reads a text of at most 250 characters (UTF-8) from standard input,
exactly as given, and writes the message and one newline.
decode reads one message from standard input (spaces, tabs and line breaks
around it are ignored) and writes the text exactly, with no newline added.
Nothing is written before a decode has succeeded.

Key sources (the key is never an argument: other users can read those):
  (none)           ask on the terminal with echo off; encode asks twice
  --key-file FILE  the first line of FILE, without its line ending
  --key-fd N       the first line read from open descriptor N
  --new-key        encode only: a new random key, written to standard error
                   as "key: ..." before the message
Output:
  --output FILE    write to FILE ("-": standard output) instead of standard
                   output; a decoded text is created readable by its owner only

Exit status:
  0  success
  1  Wrong key or corrupted data.
  2  usage error, an empty key, or keys that do not match
  3  Not valid Brindova output.
  4  Input exceeds 250 characters.
  5  any other codec error: decompression, text that is not valid UTF-8
  6  input or output error: an unreadable key file, no terminal, a failed write
)";

namespace {

// Accepts only a whole non-negative decimal: "3x" leaves characters unread, "-1" parses but is
// below zero, and a number too big for int sets ec, so each of these gives nullopt.
std::optional<int> parse_fd(std::string_view s) {
  int n = -1;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || n < 0) return std::nullopt;
  return n;
}

}  // namespace

Parsed parse(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError{"no command given"};
  // Help and version are checked before the command; help is also taken later, but version only
  // here.
  if (args[0] == "--help" || args[0] == "-h") return ShowHelp{};
  if (args[0] == "--version") return ShowVersion{};

  Options o;
  if (args[0] == "encode")
    o.command = Command::Encode;
  else if (args[0] == "decode")
    o.command = Command::Decode;
  else
    return UsageError{"unknown command '" + std::string(args[0]) + "'"};

  bool have_key_source = false;
  bool have_output = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> value;  // from --name=value
    // Splits at the first '=' and only for "--" options, so "--output=a=b" gives the value "a=b".
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Help wins over any argument after it, but not over an error already returned for an earlier
    // one.
    if (arg == "--help" || arg == "-h") return ShowHelp{};

    const bool takes_value = arg == "--key-file" || arg == "--key-fd" || arg == "--output";
    if (!takes_value && value)
      return UsageError{"option '" + std::string(arg) + "' takes no value"};
    // The next argument is taken as the value even if it starts with "-", so "--output --new-key"
    // names a file.
    if (takes_value && !value) {
      if (i + 1 == args.size())
        return UsageError{"option '" + std::string(arg) + "' needs a value"};
      value = args[++i];
    }

    // These three options all count as the one key source, so any two of them together are
    // refused.
    if (arg == "--key-file" || arg == "--key-fd" || arg == "--new-key") {
      if (have_key_source) return UsageError{"give one key source only"};
      have_key_source = true;
    }
    if (arg == "--key-file") {
      if (value->empty()) return UsageError{"option '--key-file' needs a file name"};
      o.key_source = KeySource::File;
      o.key_file = std::string(*value);
    } else if (arg == "--key-fd") {
      auto fd = parse_fd(*value);
      if (!fd) return UsageError{"'" + std::string(*value) + "' is not a descriptor number"};
      // Descriptor 0 is refused because the text or message is read from standard input.
      if (*fd == 0) return UsageError{"descriptor 0 is standard input, which carries the text"};
      o.key_source = KeySource::Fd;
      o.key_fd = *fd;
    } else if (arg == "--new-key") {
      if (o.command == Command::Decode) return UsageError{"'--new-key' is for encode only"};
      o.key_source = KeySource::New;
    } else if (arg == "--output") {
      if (have_output) return UsageError{"give '--output' once"};
      have_output = true;
      if (value->empty()) return UsageError{"option '--output' needs a file name"};
      // "-" still counts as the one --output, but leaves output absent so standard output is used.
      if (*value != "-") o.output = std::string(*value);
    } else if (arg.starts_with("-")) {
      return UsageError{"unknown option '" + std::string(arg) + "'"};
    } else {
      // The likeliest mistake of all: the key or the text as an argument.
      return UsageError{"unexpected argument; the " +
                        std::string(o.command == Command::Encode ? "text" : "message") +
                        " comes on standard input and the key never on the command line"};
    }
  }
  // With no key option given, key_source stays Terminal, so the key is asked for on the terminal.
  return o;
}

}  // namespace cli
