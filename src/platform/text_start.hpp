// The text engine's start-up, off the frame thread: the engine loaded, the
// built-in face made known to fontconfig as an application font, then
// fontconfig's first use and the common fallback faces paid on a worker while
// the splash shows.
#pragma once

#include <future>
#include <span>
#include <thread>

namespace platform {

class TextStart {
 public:
  // `font` must live as long as the program. The engine waits for start()
  // before its first layout.
  explicit TextStart(std::span<const unsigned char> font);
  // After the first frame, so the work does not compete with it; `scale` is
  // the display's, so the faces warmed are at the boxes' sizes. Once only.
  void start(float scale);
  ~TextStart();  // waits for the worker
  TextStart(const TextStart&) = delete;
  TextStart& operator=(const TextStart&) = delete;

 private:
  std::span<const unsigned char> font_;
  std::promise<void> done_;
  int fd_ = -1;  // the face's memory file, open while fontconfig may read it
  std::thread worker_;
};

}  // namespace platform
