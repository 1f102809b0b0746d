// The command line's arguments: what to do, where the key comes from and
// where the result goes. No option carries the key itself: every user of the
// machine can read a process's arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cli {

enum class Command { Encode, Decode };

enum class KeySource {
  Terminal,  // ask on /dev/tty with echo off
  File,      // the first line of key_file
  Fd,        // the first line read from key_fd
  New,       // a fresh key from the generator (encode only)
};

struct Options {
  Command command = Command::Encode;
  KeySource key_source = KeySource::Terminal;
  std::string key_file;
  int key_fd = -1;
  std::optional<std::string> output;  // absent: standard output
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;  // without the "brindova: " prefix
};

using Parsed = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// argv[1] onwards.
Parsed parse(int argc, char** argv);

extern const std::string_view HELP_TEXT;

}  // namespace cli
