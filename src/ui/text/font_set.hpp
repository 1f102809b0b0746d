// The faces the output box shapes and draws with: the program's own font
// first, then fallback faces loaded as the text needs them. Each face is held
// once, by HarfBuzz for shaping and by FreeType for rasterising.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "segment.hpp"

struct hb_font_t;
struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace text {

// A face in a font file on disk (a .ttc holds several).
struct FaceFile {
  std::string path;
  unsigned index = 0;
  // The file's bytes when the caller has it mapped already (and keeps it
  // mapped while the set lives); otherwise the set maps `path` itself.
  std::span<const std::uint8_t> data = {};
};

// Where fallback faces come from: the face to use for a code point that no
// loaded face covers, or for an emoji that should be drawn in colour.
using FaceFinder = std::function<std::optional<FaceFile>(char32_t c, bool want_color)>;

using FaceId = std::uint16_t;

struct Face {
  hb_font_t* hb = nullptr;  // scaled to font units
  unsigned upem = 1000;
  bool color = false;  // colour bitmaps (emoji)
  std::string key;     // path and index, to load each face once
  std::span<const std::uint8_t> data;
  unsigned index = 0;
  // The rasteriser's side, opened on first use (see FontSet::rasteriser).
  FT_FaceRec_* ft = nullptr;
  float strike_ppem = 0;  // the colour strike's size, for bitmap-only faces
};

class FontSet {
 public:
  // `primary` must outlive the set (the program's embedded font).
  FontSet(std::span<const std::uint8_t> primary, FaceFinder finder);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // The face for one grapheme cluster: one that covers all of it if any, the
  // colour face for emoji, else the first that covers its first character;
  // the primary face (which draws its "missing" box) if none does.
  FaceId face_for(std::span<const CodePoint> cluster);
  const Face& face(FaceId id) const { return *faces_[id]; }
  bool has_glyph(FaceId id, char32_t c) const { return covers(id, c); }
  std::size_t size() const { return faces_.size(); }

  // The toolkit sizes a font so that ascent minus descent spans `size_px`;
  // every face is drawn at the primary face's em for that size, so that
  // fallback text matches the primary font's x-height and advance.
  float em_px(float size_px) const { return size_px * em_per_size_; }
  // Distance from a line's top to its baseline, rounded as the toolkit does.
  float baseline_px(float size_px) const;

  // FreeType's view of a face for rasterising, opened on first use: shaping
  // and coverage need only HarfBuzz, so a text that never draws a fallback
  // glyph (and the program's start) never loads FreeType. Null on failure.
  FT_FaceRec_* rasteriser(FaceId id) const;

 private:
  struct Mapping;
  std::optional<FaceId> load(const FaceFile& file);
  std::optional<FaceId> add_face(std::span<const std::uint8_t> data, unsigned index,
                                 std::string key);
  bool covers(FaceId id, char32_t c) const;
  bool covers_all(FaceId id, std::span<const CodePoint> cluster) const;

  mutable FT_LibraryRec_* ft_lib_ = nullptr;
  FaceFinder finder_;
  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<std::unique_ptr<Mapping>> files_;
  std::vector<char32_t> asked_;  // code points the finder had no new face for
  float em_per_size_ = 1;
  float ascent_units_ = 0, descent_units_ = 0;
};

}  // namespace text
