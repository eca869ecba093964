/*
 * Looks a pixmap up by the picture's address, and on a miss decodes it and evicts from the list's
 * back until it fits.
 */
#include "player/PictureCache.h"

#include "platform/PictureImages.h"
#include "screens/InteractiveForm.h"

namespace lectorio::player {

QPixmap PictureCache::PixmapOf(const Picture& picture) {
  if (auto it = index_.find(&picture); it != index_.end()) {
    // Splicing moves the node without invalidating its iterator, so index_ stays correct.
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->pixmap;
  }
  ++decodes_;
  QPixmap pixmap = platform::PixmapOfPicture(picture);
  if (pixmap.isNull()) return pixmap;
  const std::int64_t bytes = std::int64_t(pixmap.width()) * pixmap.height() * ((pixmap.depth() + 7) / 8);
  if (bytes > budget_) return pixmap;  // shown, never kept
  // Both containers and bytes_ must change together here.
  while (bytes_ + bytes > budget_ && !entries_.empty()) {
    bytes_ -= entries_.back().bytes;
    index_.erase(entries_.back().picture);
    entries_.pop_back();
  }
  entries_.push_front({&picture, pixmap, bytes});
  index_[&picture] = entries_.begin();
  bytes_ += bytes;
  return pixmap;
}

}  // namespace lectorio::player
