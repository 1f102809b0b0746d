// Faces for the output box: loading (files mapped once), coverage and the
// choice of face per grapheme cluster.
#include "font_set.hpp"

#include <fcntl.h>
#include <ft2build.h>
#include <hb-ot.h>
#include <hb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace text {

// A font file mapped read-only for the life of the set: HarfBuzz and
// FreeType read the same pages, and only those a text touches are loaded.
struct FontSet::Mapping {
  void* addr = MAP_FAILED;
  std::size_t size = 0;
  ~Mapping() {
    if (addr != MAP_FAILED) munmap(addr, size);
  }
};

namespace {

bool ignorable(char32_t c) {
  // Joiners and variation selectors: the shaper hides them, no face needs them.
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xE0020 && c <= 0xE007F);
}

// A cluster that asks for a colour picture: a pictograph above Latin-1, a
// flag, or anything with the emoji variation selector.
bool wants_color(std::span<const CodePoint> cluster) {
  const char32_t base = cluster.front().value;
  if (base >= 0x1F1E6 && base <= 0x1F1FF) return true;
  for (const CodePoint& cp : cluster)
    if (cp.value == 0xFE0F) return true;
  if (cluster.size() > 1 && cluster[1].value == 0xFE0E) return false;
  return base > 0xFF && is_pictographic(base);
}

std::int16_t read_i16(hb_blob_t* blob, unsigned offset) {
  unsigned len = 0;
  const char* d = hb_blob_get_data(blob, &len);
  if (offset + 2 > len) return 0;
  return static_cast<std::int16_t>((static_cast<unsigned char>(d[offset]) << 8) |
                                   static_cast<unsigned char>(d[offset + 1]));
}

}  // namespace

FontSet::FontSet(std::span<const std::uint8_t> primary, FaceFinder finder)
    : finder_(std::move(finder)) {
  add_face(primary, 0, "primary");
  if (faces_.empty()) return;
  // The toolkit's size is ascent minus descent from the horizontal header.
  hb_face_t* face = hb_font_get_face(faces_[0]->hb);
  hb_blob_t* hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
  ascent_units_ = read_i16(hhea, 4);
  descent_units_ = read_i16(hhea, 6);
  hb_blob_destroy(hhea);
  const float span = ascent_units_ - descent_units_;
  if (span > 0) em_per_size_ = static_cast<float>(faces_[0]->upem) / span;
}

FontSet::~FontSet() {
  for (auto& f : faces_) {
    hb_font_destroy(f->hb);
    if (f->ft) FT_Done_Face(f->ft);
  }
  if (ft_lib_) FT_Done_FreeType(ft_lib_);
}

float FontSet::baseline_px(float size_px) const {
  const float span = ascent_units_ - descent_units_;
  if (span <= 0) return size_px;
  // As the toolkit's atlas builder: floor(ascent × scale + 1), then rounded.
  return std::round(std::floor(ascent_units_ * size_px / span + 1));
}

std::optional<FaceId> FontSet::add_face(std::span<const std::uint8_t> data, unsigned index,
                                        std::string key) {
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hb_face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(hb_face) == 0) {  // not a font, or no such face in the file
    hb_face_destroy(hb_face);
    return std::nullopt;
  }
  auto f = std::make_unique<Face>();
  f->hb = hb_font_create(hb_face);
  f->upem = hb_face_get_upem(hb_face);
  // Colour bitmaps (CBDT, sbix) are drawn from their strike, not from outlines.
  f->color = hb_ot_color_has_png(hb_face);
  hb_face_destroy(hb_face);
  // Font units throughout: the layout scales to pixels itself, so one shaping
  // result serves every size.
  hb_font_set_scale(f->hb, static_cast<int>(f->upem), static_cast<int>(f->upem));
  f->key = std::move(key);
  f->data = data;
  f->index = index;
  faces_.push_back(std::move(f));
  return static_cast<FaceId>(faces_.size() - 1);
}

FT_FaceRec_* FontSet::rasteriser(FaceId id) const {
  Face& f = *faces_[id];
  if (f.ft) return f.ft;
  if (!ft_lib_ && FT_Init_FreeType(&ft_lib_) != 0) {
    ft_lib_ = nullptr;
    return nullptr;
  }
  if (FT_New_Memory_Face(ft_lib_, f.data.data(), static_cast<FT_Long>(f.data.size()),
                         static_cast<FT_Long>(f.index), &f.ft) != 0) {
    f.ft = nullptr;
    return nullptr;
  }
  if (f.color && FT_HAS_FIXED_SIZES(f.ft)) {
    int best = 0;
    for (int i = 0; i < f.ft->num_fixed_sizes; ++i)
      if (f.ft->available_sizes[i].y_ppem > f.ft->available_sizes[best].y_ppem) best = i;
    FT_Select_Size(f.ft, best);
    f.strike_ppem = static_cast<float>(f.ft->available_sizes[best].y_ppem) / 64.0f;
  }
  return f.ft;
}

std::optional<FaceId> FontSet::load(const FaceFile& file) {
  const std::string key = file.path + "#" + std::to_string(file.index);
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i]->key == key) return static_cast<FaceId>(i);
  if (faces_.size() >= 64) return std::nullopt;  // a bound on open files and memory
  if (!file.data.empty()) return add_face(file.data, file.index, key);
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  auto m = std::make_unique<Mapping>();
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    m->size = static_cast<std::size_t>(st.st_size);
    m->addr = mmap(nullptr, m->size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  if (m->addr == MAP_FAILED) return std::nullopt;
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(m->addr), m->size);
  files_.push_back(std::move(m));
  return add_face(bytes, file.index, key);
}

bool FontSet::covers(FaceId id, char32_t c) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(faces_[id]->hb, c, &g) && g != 0;
}

bool FontSet::covers_all(FaceId id, std::span<const CodePoint> cluster) const {
  return std::all_of(cluster.begin(), cluster.end(), [&](const CodePoint& cp) {
    return ignorable(cp.value) || covers(id, cp.value);
  });
}

FaceId FontSet::face_for(std::span<const CodePoint> cluster) {
  if (faces_.empty() || cluster.empty()) return 0;
  const char32_t base = cluster.front().value;
  const bool color = wants_color(cluster);
  const auto count = static_cast<FaceId>(faces_.size());
  if (color)
    for (FaceId i = 0; i < count; ++i)
      if (faces_[i]->color && covers(i, base)) return i;
  if (!color || base < 0x80)
    for (FaceId i = 0; i < count; ++i)
      if (covers_all(i, cluster)) return i;
  if (finder_ && std::find(asked_.begin(), asked_.end(), base) == asked_.end()) {
    if (auto file = finder_(base, color)) {
      if (auto id = load(*file); id && covers(*id, base)) return *id;
    }
    asked_.push_back(base);
  }
  for (FaceId i = 0; i < count; ++i)
    if (covers(i, base)) return i;
  return 0;
}

}  // namespace text
