#pragma once
// The decoded pictures of a lesson's picture resources, kept across scenes:
// a picture shown again (the same screen behind several steps, a logo on
// every scene) is decoded once. Keyed by the stored picture, which lives as
// long as the lesson; at most `budgetBytes` of pixels are kept, the least
// recently used going first.
#include <QPixmap>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "base/Picture.h"

namespace lectorio::player {

class PictureCache {
 public:
  explicit PictureCache(std::int64_t budgetBytes) : budget_(budgetBytes) {}

  // The picture's pixmap, decoded now unless kept; none for an empty or
  // damaged picture (not kept: it is as quick to refuse again).
  QPixmap PixmapOf(const Picture& picture);

  std::int64_t BytesKept() const { return bytes_; }
  int Decodes() const { return decodes_; }

 private:
  struct Entry {
    const Picture* picture;
    QPixmap pixmap;
    std::int64_t bytes;
  };
  std::int64_t budget_;
  std::int64_t bytes_ = 0;
  int decodes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<const Picture*, std::list<Entry>::iterator> index_;
};

}  // namespace lectorio::player
