// Key derivations on a worker thread. A run lasts at least half a second and
// a derivation tens of milliseconds, so the derivation for the key of the
// press is done long before the frame that completes the run, which then
// spends microseconds instead of a visible hitch.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "cipher.hpp"

namespace app {

class KeyDeriver {
 public:
  KeyDeriver() = default;
  ~KeyDeriver();  // waits for a derivation under way, at most one
  KeyDeriver(const KeyDeriver&) = delete;
  KeyDeriver& operator=(const KeyDeriver&) = delete;

  // Starts deriving `key` unless it is already being derived or waiting.
  // A derivation asked for earlier and not yet begun is dropped.
  void start(std::string_view key);

  // The derivation of `key`, waiting for it if it is under way, and given up
  // by the deriver; null when `key` was not the last one asked for.
  std::shared_ptr<const cipher::PreparedKey> take(std::string_view key);

  // Forgets every key, derived or asked for.
  void clear();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
  bool stopping_ = false;
  // The last key asked for, and its derivation once there is one.
  std::string wanted_;
  bool wanted_set_ = false;
  bool busy_ = false;  // the worker is deriving `wanted_`
  std::shared_ptr<const cipher::PreparedKey> derived_;
};

}  // namespace app
