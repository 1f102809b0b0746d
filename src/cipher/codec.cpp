// The codec pipeline: zstd, PBKDF2-HMAC-SHA256, AES-256-GCM, armour.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zstd.h>

#include <memory>

#include "detail.hpp"
#include "utf8.hpp"

namespace cipher {

std::string CipherError::display() const {
  switch (kind_) {
    case ErrorKind::InputTooLong:
      return "Input exceeds 250 characters.";
    case ErrorKind::Compression:
      return "Compression error: " + detail_;
    case ErrorKind::Decompression:
      return "Decompression error: " + detail_;
    case ErrorKind::NotValidOutput:
      return "Not valid Brindova output.";
    case ErrorKind::WrongKeyOrCorrupted:
      return "Wrong key or corrupted data.";
    case ErrorKind::NotValidText:
      return "Decrypted data is not valid text.";
  }
  return {};
}

namespace detail {
namespace {

struct CCtxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }  // wipes the key schedule
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Our own frames declare a 2 MiB window; 8 MiB leaves room for other encoders
// and stops a 9-byte frame from making the decoder reserve gigabytes.
constexpr int WINDOW_LOG_MAX = 23;

CipherError zstd_error(ErrorKind kind, std::size_t code) {
  return CipherError(kind, ZSTD_getErrorName(code));
}

// Plaintext that must not outlive its use.
struct WipedBytes {
  std::vector<std::uint8_t> bytes;
  ~WipedBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

}  // namespace

Result<std::vector<std::uint8_t>> compress(std::string_view text) {
  std::unique_ptr<ZSTD_CCtx, CCtxFree> cctx(ZSTD_createCCtx());
  if (!cctx) return CipherError(ErrorKind::Compression, "out of memory");
  if (std::size_t rc =
          ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, COMPRESSION_LEVEL);
      ZSTD_isError(rc))
    return zstd_error(ErrorKind::Compression, rc);
  if (std::size_t rc = ZSTD_CCtx_loadDictionary(cctx.get(), nullptr, 0); ZSTD_isError(rc))
    return zstd_error(ErrorKind::Compression, rc);

  std::vector<std::uint8_t> out(ZSTD_compressBound(text.size()));
  ZSTD_outBuffer ob{out.data(), out.size(), 0};
  ZSTD_inBuffer ib{text.data(), text.size(), 0};
  while (ib.pos < ib.size) {
    std::size_t rc = ZSTD_compressStream(cctx.get(), &ob, &ib);
    if (ZSTD_isError(rc)) return zstd_error(ErrorKind::Compression, rc);
  }
  for (;;) {
    std::size_t left = ZSTD_endStream(cctx.get(), &ob);
    if (ZSTD_isError(left)) return zstd_error(ErrorKind::Compression, left);
    if (left == 0) break;
    if (ob.pos == ob.size) out.resize(out.size() + left), ob = {out.data(), out.size(), ob.pos};
  }
  out.resize(ob.pos);
  return out;
}

Result<std::string> decompress(std::span<const std::uint8_t> data) {
  const CipherError incomplete(ErrorKind::Decompression, "incomplete frame");
  if (data.empty()) return incomplete;

  std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
  if (!dctx) return CipherError(ErrorKind::Decompression, "out of memory");
  if (std::size_t rc = ZSTD_initDStream(dctx.get()); ZSTD_isError(rc))
    return zstd_error(ErrorKind::Decompression, rc);
  if (std::size_t rc = ZSTD_DCtx_loadDictionary(dctx.get(), nullptr, 0); ZSTD_isError(rc))
    return zstd_error(ErrorKind::Decompression, rc);
  if (std::size_t rc = ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, WINDOW_LOG_MAX);
      ZSTD_isError(rc))
    return zstd_error(ErrorKind::Decompression, rc);

  // Output grows from a fixed-size chunk with a running total, never from a
  // size the frame declares.
  std::vector<std::uint8_t> chunk(ZSTD_DStreamOutSize());
  WipedBytes text;
  ZSTD_inBuffer ib{data.data(), data.size(), 0};
  std::size_t hint;  // 0 once the current frame is complete
  for (;;) {
    ZSTD_outBuffer ob{chunk.data(), chunk.size(), 0};
    const std::size_t consumed = ib.pos;
    hint = ZSTD_decompressStream(dctx.get(), &ob, &ib);
    if (ZSTD_isError(hint)) return zstd_error(ErrorKind::Decompression, hint);
    if (text.bytes.size() + ob.pos > MAX_DECODED_BYTES)
      return CipherError(ErrorKind::Decompression, "text too large (over 1 MiB)");
    text.bytes.insert(text.bytes.end(), chunk.data(), chunk.data() + ob.pos);
    if (hint == 0) {
      if (ib.pos == ib.size) break;
      ZSTD_DCtx_reset(dctx.get(), ZSTD_reset_session_only);
      continue;
    }
    // A full chunk may hold back more output; otherwise the decoder wants
    // input that is not there.
    const bool stalled = ob.pos == 0 && ib.pos == consumed;
    if ((ib.pos == ib.size && ob.pos < ob.size) || stalled) break;
  }
  if (hint != 0) return incomplete;
  std::string_view view(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size());
  if (!utf8::is_valid(view)) return CipherError(ErrorKind::NotValidText);
  return std::string(view);
}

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

Result<std::vector<std::uint8_t>> parse_frame(std::string_view armoured) {
  auto frame = unarmour(armoured);
  if (!frame || frame->size() < MIN_FRAME_LEN) return CipherError(ErrorKind::NotValidOutput);
  return std::move(*frame);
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

Result<std::string> encode(std::string_view text, std::string_view key) {
  if (utf8::count_chars(text) > MAX_INPUT_CHARS) return CipherError(ErrorKind::InputTooLong);
  auto body = detail::compress(text);
  if (!body) return body.error();
  detail::DerivedKey derived;
  detail::derive_key(key, derived);
  // A failing random source shares the kind of every other set-up failure.
  return detail::seal_armoured(body.value(), derived, [](detail::Nonce& nonce) {
    return RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) == 1;
  });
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

bool is_well_formed(std::string_view text) {
  return detail::parse_frame(text).has_value();
}

Result<std::string> decode(std::string_view armoured, std::string_view key) {
  auto frame = detail::parse_frame(armoured);
  if (!frame) return frame.error();
  detail::DerivedKey derived;
  detail::derive_key(key, derived);
  return detail::open_frame(frame.value(), derived);
}

}  // namespace cipher
