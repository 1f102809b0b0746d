/*
 * Reads and writes whole descriptors for the command line, handing failures back as errno values.
 * Both readers reserve the SecretText buffer up front so that appending never reallocates it and
 * leaves no stray copy of the secret. read_all reads in chunks up to one byte past the limit to
 * learn whether the input overflows, and read_first_line reads a byte at a time so nothing past
 * the line is consumed. write_file creates the output only when called, and also reports an error
 * that shows only at close.
 */
#include "io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace cli {
namespace {

// read(2) that retries when a signal interrupts it.
ssize_t read_some(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

ReadAll read_all(int fd, std::size_t limit, SecretText& out) {
  out.text.reserve(limit + 1);
  std::array<char, 4096> chunk;
  ReadAll result;
  while (out.text.size() <= limit) {
    // Never asks for more than limit + 1 in total; with limit 1000 and 998 bytes kept, room is
    // min(4096, 3) = 3.
    const std::size_t room = std::min(chunk.size(), limit + 1 - out.text.size());
    const ssize_t n = read_some(fd, chunk.data(), room);
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) break;
    out.text.append(chunk.data(), static_cast<std::size_t>(n));
  }
  // The chunk held part of the input, so it is overwritten before the stack frame goes away.
  cipher::wipe({reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size()});
  if (out.text.size() > limit) {
    result.over_limit = true;
    // Drops only the one probe byte past the limit, so the buffer keeps its reserved size.
    out.text.resize(limit);
  }
  return result;
}

ReadLine read_first_line(int fd, std::size_t limit, SecretText& out) {
  out.text.reserve(limit + 1);
  ReadLine result;
  char c = 0;
  for (;;) {
    const ssize_t n = read_some(fd, &c, 1);
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0 || c == '\n') break;
    // A byte other than a newline that arrives once `limit` bytes are kept means the line goes on,
    // so exactly `limit` bytes followed by a newline still fits.
    if (out.text.size() == limit) {
      result.over_limit = true;
      break;
    }
    out.text.push_back(c);
  }
  if (!out.text.empty() && out.text.back() == '\r') out.text.pop_back();
  return result;
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int write_file(const std::string& path, std::string_view data, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int error = write_all(fd, data);
  // A full disk on a network file system may show only at close.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace cli
