// For the program: the engine is a module installed beside it, loaded when
// first needed (by the start-up work, once the first frame is on screen).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "engine.hpp"

namespace text {

const EngineApi* find_engine(std::string& error) {
  // Relative to this executable, as built and as installed.
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    error = "cannot find the program's own path";
    return nullptr;
  }
  std::string path(self, static_cast<std::size_t>(n));
  path.erase(path.rfind('/') + 1);
  path += BRINDOVA_ENGINE;
  // Local: its libraries stay out of the search every later symbol lookup
  // makes. Never unloaded: GLib's types cannot be.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    error = dlerror();
    return nullptr;
  }
  using Entry = const EngineApi* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(module, "brindova_text_engine"));
  if (!entry) {
    error = path + ": no engine in it";
    return nullptr;
  }
  return entry();
}

}  // namespace text
