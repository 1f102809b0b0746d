// Reads another owner's text for the GUI thread, within the read limit,
// whole or in the chunks of an incremental transfer.
#include <climits>

#include "app_services.hpp"
#include "x11_owner.hpp"

namespace platform::x11 {

void Owner::start_read(std::uint64_t id) {
  if (read_) XDeleteProperty(d_, w_, atoms_[READ_PROPERTY]);
  read_ = Read{id, Clock::now() + app::CLIPBOARD_READ_LIMIT, false, {}};
  XConvertSelection(d_, atoms_[CLIPBOARD], atoms_[UTF8_STRING], atoms_[READ_PROPERTY], w_,
                    CurrentTime);
}

// Takes the read property (deleting it, which asks an incremental sender for
// its next chunk); `first` is the answer's own property, later ones are chunks.
void Owner::continue_read(bool first) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d_, w_, atoms_[READ_PROPERTY], 0, LONG_MAX / 4, True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success) {
    finish_read(std::nullopt);
    return;
  }
  const bool incremental = first && type == atoms_[INCR];
  const bool text = format == 8 && type != None && !incremental;
  if (text) read_->text.append(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (incremental) {
    read_->incremental = true;
  } else if (!text) {
    finish_read(std::nullopt);
  } else if (first || count == 0) {
    finish_read(std::move(read_->text));
  }
}

void Owner::finish_read(std::optional<std::string> text) {
  {
    std::lock_guard lock(shared_.mutex);
    if (shared_.read_asked == read_->id) {
      shared_.read_text = std::move(text);
      shared_.read_answered = read_->id;
    }
  }
  shared_.answered.notify_all();
  read_.reset();
}

}  // namespace platform::x11
