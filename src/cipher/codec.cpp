// The codec pipeline: the cryptography-free steps around PBKDF2-HMAC-SHA256
// and AES-256-GCM from OpenSSL.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "detail.hpp"

namespace cipher {

namespace detail {
namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }  // wipes the key schedule
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

}  // namespace

std::optional<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> plaintext,
                                              const DerivedKey& key, const Nonce& nonce) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1)
    return std::nullopt;

  std::vector<std::uint8_t> frame(NONCE_LEN + plaintext.size() + TAG_LEN);
  std::copy(nonce.begin(), nonce.end(), frame.begin());
  int len = 0;
  if (!plaintext.empty() &&
      EVP_EncryptUpdate(ctx.get(), frame.data() + NONCE_LEN, &len, plaintext.data(),
                        static_cast<int>(plaintext.size())) != 1)
    return std::nullopt;
  int tail = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), frame.data() + NONCE_LEN + len, &tail) != 1)
    return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_LEN,
                          frame.data() + NONCE_LEN + plaintext.size()) != 1)
    return std::nullopt;
  return frame;
}

Result<std::string> open_frame(std::span<const std::uint8_t> frame, const DerivedKey& key) {
  const CipherError wrong(ErrorKind::WrongKeyOrCorrupted);
  if (frame.size() < MIN_FRAME_LEN) return CipherError(ErrorKind::NotValidOutput);
  const auto nonce = frame.first(NONCE_LEN);
  const auto body = frame.subspan(NONCE_LEN, frame.size() - MIN_FRAME_LEN);
  const auto tag = frame.last(TAG_LEN);

  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return wrong;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1)
    return wrong;
  WipedBytes plain;
  plain.bytes.resize(body.size());
  int len = 0;
  if (!body.empty() && EVP_DecryptUpdate(ctx.get(), plain.bytes.data(), &len, body.data(),
                                         static_cast<int>(body.size())) != 1)
    return wrong;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_LEN,
                          const_cast<std::uint8_t*>(tag.data())) != 1)
    return wrong;
  int tail = 0;
  // Until the tag verifies, nothing of the decrypted bytes is used.
  if (EVP_DecryptFinal_ex(ctx.get(), plain.bytes.data() + len, &tail) != 1) return wrong;
  return decompress(plain.bytes);
}

// Redrawing costs no security. Each draw is a fresh uniform nonce, so the
// chance that two messages under one key share a nonce grows only with the
// number of draws, about 1.05 per message on average. The accepted text
// remains uniform over the nonces whose text passes the rule, and what
// decides a redraw is the ciphertext an eavesdropper sees anyway, never the
// plaintext beyond it.
Result<std::string> seal_armoured(std::span<const std::uint8_t> body, const DerivedKey& key,
                                  const NonceSource& draw) {
  std::string text;
  for (int i = 0; i < MAX_NONCE_DRAWS; ++i) {
    Nonce nonce;
    if (!draw(nonce)) return CipherError(ErrorKind::WrongKeyOrCorrupted);
    auto frame = seal(body, key, nonce);
    if (!frame) return CipherError(ErrorKind::WrongKeyOrCorrupted);
    text = armour(*frame);
    if (is_markdown_safe(text)) break;
  }
  return text;
}

}  // namespace detail

Result<std::string> encode_body(std::span<const std::uint8_t> body, std::string_view key) {
  detail::DerivedKey derived;
  detail::derive_key(key, derived);
  // A failing random source shares the kind of every other set-up failure.
  return detail::seal_armoured(body, derived, [](detail::Nonce& nonce) {
    return RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) == 1;
  });
}

Result<std::string> encode(std::string_view text, std::string_view key) {
  auto body = prepare_body(text);
  if (!body) return body.error();
  return encode_body(body.value(), key);
}

void warm_up() {
  detail::Nonce nonce;
  RAND_bytes(nonce.data(), static_cast<int>(nonce.size()));
  detail::DerivedKey key;
  std::uint8_t one = 0;
  detail::pbkdf2_hmac_sha256({&one, 1}, {&one, 1}, 1, key.bytes);
  auto body = detail::compress("warm up");
  if (!body) return;
  if (auto frame = detail::seal(body.value(), key, nonce)) (void)detail::open_frame(*frame, key);
}

Result<std::string> decode_frame(std::span<const std::uint8_t> frame, std::string_view key) {
  detail::DerivedKey derived;
  detail::derive_key(key, derived);
  return detail::open_frame(frame, derived);
}

Result<std::string> decode(std::string_view armoured, std::string_view key) {
  auto frame = text_to_frame(armoured);
  if (!frame) return frame.error();
  return decode_frame(frame.value(), key);
}

}  // namespace cipher
