#include "terminal.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "io.hpp"

namespace cli {
namespace {

// The signals that end or stop a program waiting at a prompt.
constexpr std::array ENDING = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM};
constexpr std::array STOPPING = {SIGTSTP, SIGTTIN, SIGTTOU};

// Shared with the handler: set before it is installed, read only by it.
volatile sig_atomic_t g_fd = -1;
termios g_echo;    // the terminal as it was
termios g_silent;  // the same without echo
std::string_view g_prompt;

// Only a foreground process may set the terminal: from the background the
// call would raise SIGTTOU, which lands back in this handler.
bool in_foreground() {
  return tcgetpgrp(g_fd) == getpgrp();
}

extern "C" void restore_and_resend(int sig) {
  const int saved_errno = errno;
  if (in_foreground()) {
    tcsetattr(g_fd, TCSAFLUSH, &g_echo);
    // The line the user was typing ends here; the shell's prompt goes below.
    (void)!::write(g_fd, "\n", 1);
  }

  struct sigaction own {};
  sigaction(sig, nullptr, &own);
  signal(sig, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  raise(sig);  // pending until unblocked just below
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  // Only a stopping signal comes back here, once the program is continued.
  sigaction(sig, &own, nullptr);
  // Continued in the background, the read stops the program again (SIGTTIN)
  // until it is brought to the foreground and comes back here.
  if (in_foreground()) {
    tcsetattr(g_fd, TCSAFLUSH, &g_silent);
    // The shell has written over the line since: ask again.
    (void)!::write(g_fd, g_prompt.data(), g_prompt.size());
  }
  errno = saved_errno;
}

class SilentTerminal {
 public:
  SilentTerminal(int fd, std::string_view prompt) {
    g_fd = fd;
    g_prompt = prompt;
    struct sigaction on {};
    on.sa_handler = restore_and_resend;
    sigemptyset(&on.sa_mask);
    on.sa_flags = SA_RESTART;  // the read goes on after a stop and continue
    for (std::size_t i = 0; i < ENDING.size(); ++i) sigaction(ENDING[i], &on, &ending_[i]);
    for (std::size_t i = 0; i < STOPPING.size(); ++i) sigaction(STOPPING[i], &on, &stopping_[i]);
    tcsetattr(fd, TCSAFLUSH, &g_silent);
  }
  ~SilentTerminal() {
    tcsetattr(g_fd, TCSAFLUSH, &g_echo);
    for (std::size_t i = 0; i < ENDING.size(); ++i) sigaction(ENDING[i], &ending_[i], nullptr);
    for (std::size_t i = 0; i < STOPPING.size(); ++i)
      sigaction(STOPPING[i], &stopping_[i], nullptr);
    g_fd = -1;
  }
  SilentTerminal(const SilentTerminal&) = delete;
  SilentTerminal& operator=(const SilentTerminal&) = delete;

 private:
  std::array<struct sigaction, ENDING.size()> ending_{};
  std::array<struct sigaction, STOPPING.size()> stopping_{};
};

}  // namespace

Prompt ask(std::string_view prompt, std::size_t limit, SecretText& out) {
  Prompt result;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  if (tcgetattr(fd, &g_echo) != 0) {
    result.error = errno;
    ::close(fd);
    return result;
  }
  g_silent = g_echo;
  g_silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
  g_silent.c_lflag |= ECHONL;  // the Enter still moves to the next line
  {
    SilentTerminal silent(fd, prompt);
    if (int error = write_all(fd, prompt)) {
      result.error = error;
    } else {
      const ReadLine line = read_first_line(fd, limit, out);
      result.error = line.error;
      if (line.over_limit) result.error = E2BIG;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace cli
