// The format's steps that need no cryptography: the error texts, the limit,
// zstd in both directions, the frame's text form and the UTF-8 check.
#include "format.hpp"

#include <zstd.h>

#include <memory>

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

void wipe(std::span<std::uint8_t> bytes) {
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

namespace {

struct CCtxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// Our own frames declare a 2 MiB window; 8 MiB leaves room for other encoders
// and stops a 9-byte frame from making the decoder reserve gigabytes.
constexpr int WINDOW_LOG_MAX = 23;

CipherError zstd_error(ErrorKind kind, std::size_t code) {
  return CipherError(kind, ZSTD_getErrorName(code));
}

}  // namespace

namespace detail {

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

}  // namespace detail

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

Result<std::vector<std::uint8_t>> prepare_body(std::string_view text) {
  // First, so an over-long text costs neither compression nor key derivation.
  if (utf8::count_chars(text) > MAX_INPUT_CHARS) return CipherError(ErrorKind::InputTooLong);
  return detail::compress(text);
}

Result<std::vector<std::uint8_t>> text_to_frame(std::string_view armoured) {
  auto frame = unarmour(armoured);
  if (!frame || frame->size() < MIN_FRAME_LEN) return CipherError(ErrorKind::NotValidOutput);
  return std::move(*frame);
}

bool is_well_formed(std::string_view text) {
  return text_to_frame(text).has_value();
}

bool is_whole_message(std::string_view text) {
  return text.size() <= MAX_ARMOURED_CHARS && is_well_formed(text);
}

std::optional<std::size_t> input_cut(std::string_view text) {
  if (utf8::count_chars(text) <= MAX_INPUT_CHARS || is_whole_message(text)) return std::nullopt;
  return utf8::prefix_bytes(text, MAX_INPUT_CHARS);
}

}  // namespace cipher
