#include "richtext/PageBuffers.h"

#include "base/Pages.h"

#include <cstdlib>
#include <limits>

namespace lectorio {

// What an image on lent memory carries to its cleanup: the block, and the
// pool it goes back to (kept alive by the loan, so that an image outliving
// its host still frees its memory).
struct PageBuffers::Loan {
  std::shared_ptr<PageBuffers> owner;
  Block block;
};

std::shared_ptr<PageBuffers> PageBuffers::Create(std::size_t keptBytes, std::size_t maxBlocks) {
  return std::shared_ptr<PageBuffers>(new PageBuffers(keptBytes, maxBlocks));
}

PageBuffers::~PageBuffers() { Trim(); }

QImage PageBuffers::Image(int w, int h, QImage::Format format) {
  if (w <= 0 || h <= 0) return QImage();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return QImage();
  const std::size_t line = static_cast<std::size_t>(w) * 4;
  if (static_cast<std::size_t>(h) > std::numeric_limits<std::size_t>::max() / line) return QImage();
  const std::size_t bytes = line * static_cast<std::size_t>(h);
  if (bytes > kLargestPage) return QImage();
  if (bytes < kSmallestKept) return QImage(w, h, format);

  Block block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The smallest kept block that is large enough and not wastefully so.
    std::size_t best = kept_.size();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      const std::size_t size = kept_[i].size;
      if (size < bytes || size / kMostWasteDivisor > bytes) continue;
      if (best == kept_.size() || size < kept_[best].size) best = i;
    }
    if (best != kept_.size()) {
      block = kept_[best];
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
      keptBytes_ -= block.size;
      ++reused_;
    }
  }
  if (!block.data) {
    // a page is written whole before it is read: its memory is mapped at
    // once, in large pages where it is large
    block.data = AllocatePages(bytes);
    block.size = bytes;
    if (!block.data) return QImage();
  }
  auto* loan = new Loan{shared_from_this(), block};
  QImage image(static_cast<uchar*>(block.data), w, h, static_cast<qsizetype>(line), format, &PageBuffers::GiveBack,
               loan);
  if (image.isNull()) {  // Qt refused the size: the cleanup did not run
    GiveBack(loan);
    return QImage();
  }
  return image;
}

void PageBuffers::GiveBack(void* info) {
  std::unique_ptr<Loan> loan(static_cast<Loan*>(info));
  loan->owner->Keep(loan->block);
}

void PageBuffers::Keep(Block block) {
  std::vector<void*> freed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (block.size > keptLimit_ || maxBlocks_ == 0) {
      freed.push_back(block.data);
    } else {
      kept_.push_back(block);
      keptBytes_ += block.size;
      while (keptBytes_ > keptLimit_ || kept_.size() > maxBlocks_) {
        freed.push_back(kept_.front().data);
        keptBytes_ -= kept_.front().size;
        kept_.erase(kept_.begin());
      }
    }
  }
  for (void* p : freed) std::free(p);
}

void PageBuffers::Trim() {
  std::vector<Block> blocks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks.swap(kept_);
    keptBytes_ = 0;
  }
  for (const Block& b : blocks) std::free(b.data);
}

std::size_t PageBuffers::KeptBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return keptBytes_;
}

std::size_t PageBuffers::KeptBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_.size();
}

std::size_t PageBuffers::Reused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reused_;
}

}  // namespace lectorio
