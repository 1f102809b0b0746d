/*
 * Runs key derivations on one worker thread that is started lazily by the first `start` and joined
 * by the destructor. `start` records the wanted key, `take` blocks until the worker publishes its
 * derivation, and `clear` drops everything. All of this state is shared under one mutex and
 * signalled through `changed_`.
 */
#include "key_deriver.hpp"

#include <openssl/crypto.h>

namespace app {
namespace {

void wipe(std::string& s) {
  OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

}  // namespace

KeyDeriver::~KeyDeriver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  wipe(wanted_);
}

void KeyDeriver::start(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    // The same key, already being derived or done, keeps its work instead of starting over.
    if (wanted_set_ && wanted_ == key && (busy_ || derived_)) return;
    wipe(wanted_);
    wanted_.assign(key);
    wanted_set_ = true;
    derived_.reset();
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  changed_.notify_all();
}

std::shared_ptr<const cipher::PreparedKey> KeyDeriver::take(std::string_view key) {
  std::unique_lock lock(mutex_);
  if (!wanted_set_ || wanted_ != key) return nullptr;
  // When stopping, `derived_` may still be null, and then null is returned.
  changed_.wait(lock, [&] { return derived_ != nullptr || stopping_; });
  wipe(wanted_);
  wanted_set_ = false;
  return std::move(derived_);
}

void KeyDeriver::clear() {
  std::lock_guard lock(mutex_);
  wipe(wanted_);
  wanted_set_ = false;
  derived_.reset();
}

void KeyDeriver::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || (wanted_set_ && !derived_ && !busy_); });
    if (stopping_) return;
    std::string key = wanted_;
    busy_ = true;
    // Unlocked while deriving, so `start`, `take` and `clear` never wait behind a derivation.
    lock.unlock();
    auto derived = std::make_shared<const cipher::PreparedKey>(key);
    lock.lock();
    busy_ = false;
    // Kept only if nobody asked for another key meanwhile.
    if (wanted_set_ && wanted_ == key) derived_ = std::move(derived);
    wipe(key);
    changed_.notify_all();
  }
}

}  // namespace app
