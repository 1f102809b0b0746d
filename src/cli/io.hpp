// Reading and writing whole descriptors, with limits, for the command line.
// Failures come back as the errno value, for the caller to word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "secret.hpp"

namespace cli {

struct ReadAll {
  int error = 0;            // errno, 0 on success
  bool over_limit = false;  // more than `limit` bytes were there; the rest is unread
};

// Everything from `fd` up to end of file, at most `limit` bytes kept. Stops
// reading at limit + 1, so an endless input costs no more than that.
ReadAll read_all(int fd, std::size_t limit, SecretText& out);

struct ReadLine {
  int error = 0;
  bool over_limit = false;  // the line goes on past `limit` bytes
};

// The first line of `fd` without its line ending ("\n" or "\r\n"), read a
// byte at a time so that nothing after the line is taken from a shared pipe.
ReadLine read_first_line(int fd, std::size_t limit, SecretText& out);

// All of `data` to `fd`; 0 or errno.
int write_all(int fd, std::string_view data);

// `data` to the file at `path`, created or truncated with `mode` (before the
// umask) only now, so a failed run never clobbers it; 0 or errno.
int write_file(const std::string& path, std::string_view data, unsigned mode);

}  // namespace cli
