#include "system.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

extern char** environ;

namespace platform {

bool XdgOpener::open(std::string_view url) {
  std::string address(url);
  char prog[] = "xdg-open";
  char* argv[] = {prog, address.data(), nullptr};
  // The handler's own chatter (no browser found, …) is not ours to print.
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&io, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, prog, &io, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&io);
  if (rc != 0) return false;
  // The handler may run for as long as the browser does; wait for it on a
  // thread of its own so the frame goes on and no zombie is left.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace platform
