// Answers other programs' requests for the clipboard (ICCCM section 2):
// the text targets, the secret hint, MULTIPLE, and incremental transfers for
// texts larger than one request.
#include <X11/Xatom.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <climits>

#include "x11_owner.hpp"

namespace platform::x11 {
namespace {

// The text as Latin-1, or nothing when it has a character beyond U+00FF or is
// not valid UTF-8. It may be a secret: the working copy is wiped, the result
// is wiped when let go.
std::optional<Bytes> to_latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());  // never moves, so one wipe covers it
  const auto done = [&out](std::optional<Bytes> result) {
    explicit_bzero(out.data(), out.size());
    return result;
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      out.push_back(static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F)));
    } else {
      return done(std::nullopt);
    }
  }
  return done(make_bytes(out));
}

}  // namespace

void Owner::answer(const XSelectionRequestEvent& r) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d_;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  // Obsolete requestors name no property: the target stands in for it.
  Atom property = r.property == None ? r.target : r.property;
  const bool ours = owned_ && r.selection == atoms_[CLIPBOARD] && r.owner == w_ &&
                    (r.time == CurrentTime || r.time >= owned_since_);
  bool done = false;
  if (ours) {
    done = r.target == atoms_[MULTIPLE]
               ? r.property != None && convert_multiple(r.requestor, property)
               : convert(r.requestor, r.target, property);
  }
  reply.xselection.property = done ? property : None;
  XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
}

bool Owner::convert(Window requestor, Atom target, Atom property) {
  const Offer& offer = *owned_;
  if (target == atoms_[TARGETS]) {
    std::vector<Atom> targets = {atoms_[TARGETS],     atoms_[MULTIPLE],        atoms_[TIMESTAMP],
                                 atoms_[UTF8_STRING], atoms_[TEXT_PLAIN_UTF8], atoms_[TEXT]};
    if (to_latin1(*offer.text)) targets.push_back(XA_STRING);
    if (offer.secret) targets.push_back(atoms_[PASSWORD_HINT]);
    XChangeProperty(d_, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
    return true;
  }
  if (target == atoms_[TIMESTAMP]) {
    const long t = static_cast<long>(owned_since_);
    XChangeProperty(d_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&t), 1);
    return true;
  }
  if (target == atoms_[UTF8_STRING] || target == atoms_[TEXT]) {
    send(requestor, property, atoms_[UTF8_STRING], offer.text);
    return true;
  }
  if (target == atoms_[TEXT_PLAIN_UTF8]) {
    send(requestor, property, target, offer.text);
    return true;
  }
  if (target == XA_STRING) {
    auto latin1 = to_latin1(*offer.text);
    if (!latin1) return false;
    send(requestor, property, XA_STRING, std::move(*latin1));
    return true;
  }
  if (target == atoms_[PASSWORD_HINT] && offer.secret) {
    static constexpr char HINT[] = "secret";
    XChangeProperty(d_, requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(HINT), sizeof HINT - 1);
    return true;
  }
  return false;
}

// MULTIPLE names (target, property) pairs in the requestor's property; a pair
// that cannot be converted has its target replaced by None.
bool Owner::convert_multiple(Window requestor, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d_, requestor, property, 0, LONG_MAX / 4, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success ||
      !data || format != 32) {
    if (data) XFree(data);
    return false;
  }
  std::vector<Atom> pairs(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
  XFree(data);
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == atoms_[MULTIPLE] || pairs[i + 1] == None ||
        !convert(requestor, pairs[i], pairs[i + 1]))
      pairs[i] = None;
  }
  XChangeProperty(d_, requestor, property, atoms_[ATOM_PAIR], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()),
                  static_cast<int>(pairs.size()));
  return true;
}

// Whole when it fits in one request, otherwise incrementally: the requestor
// deletes the property for each next chunk, and an empty chunk ends it.
void Owner::send(Window requestor, Atom property, Atom type, const Bytes& text) {
  if (text->size() <= chunk_) {
    XChangeProperty(d_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text->data()),
                    static_cast<int>(text->size()));
    return;
  }
  if (requestor != w_) XSelectInput(d_, requestor, PropertyChangeMask);
  const long size = static_cast<long>(text->size());
  XChangeProperty(d_, requestor, property, atoms_[INCR], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  std::erase_if(transfers_, [&](const Transfer& t) {
    return t.requestor == requestor && t.property == property;
  });
  transfers_.push_back({requestor, property, type, text, 0, Clock::now() + TRANSFER_PATIENCE});
}

void Owner::next_chunk(Window requestor, Atom property) {
  auto t = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& o) {
    return o.requestor == requestor && o.property == property;
  });
  if (t == transfers_.end()) return;
  const std::size_t n = std::min(chunk_, t->text->size() - t->sent);
  XChangeProperty(d_, requestor, property, t->type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t->text->data() + t->sent),
                  static_cast<int>(n));
  t->sent += n;
  t->deadline = Clock::now() + TRANSFER_PATIENCE;
  if (n > 0) return;
  transfers_.erase(t);
  const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                [&](const Transfer& o) { return o.requestor == requestor; });
  if (!more && requestor != w_) XSelectInput(d_, requestor, NoEventMask);
}

}  // namespace platform::x11
