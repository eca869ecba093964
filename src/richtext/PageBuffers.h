#pragma once
// Memory for page images, kept when a page lets go of it and handed to the
// next page that needs about as much. A page as tall as a long text is tens
// of megabytes; memory fresh from the system is mapped in on first touch, one
// fault per 4 KB, and on virtual machines those faults cost more than
// clearing and painting the page. Shown scene after scene, the labels' pages
// come and go with much the same sizes, so what one scene let go of serves
// the next.
#include <QImage>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace lectorio {

class PageBuffers : public std::enable_shared_from_this<PageBuffers> {
 public:
  // Blocks smaller than this come from and go back to malloc as they are.
  static constexpr std::size_t kSmallestKept = 256 * 1024;
  // No page is larger than this: a request beyond is refused, not tried.
  static constexpr std::size_t kLargestPage = std::size_t(1) << 30;
  // A kept block serves a request of at least this fraction of its size.
  static constexpr std::size_t kMostWasteDivisor = 2;

  // keptBytes: how much let-go memory is kept at most; maxBlocks: in how
  // many blocks.
  static std::shared_ptr<PageBuffers> Create(std::size_t keptBytes, std::size_t maxBlocks);

  // A w x h image of a 32-bit format (RGB32, ARGB32, ARGB32_Premultiplied)
  // whose pixels are not cleared; its memory comes back here when the last
  // copy of the image goes. A null image for an empty size or a format of
  // another depth, beyond kLargestPage, or when the memory cannot be had.
  QImage Image(int w, int h, QImage::Format format);

  std::size_t KeptBytes() const;
  std::size_t KeptBlocks() const;
  // How many requests were served from kept memory (for tests and benches).
  std::size_t Reused() const;
  // Gives every kept block back to the system.
  void Trim();

  ~PageBuffers();

 private:
  PageBuffers(std::size_t keptBytes, std::size_t maxBlocks) : keptLimit_(keptBytes), maxBlocks_(maxBlocks) {}
  struct Block {
    void* data = nullptr;
    std::size_t size = 0;
  };
  struct Loan;
  static void GiveBack(void* info);
  void Keep(Block block);

  mutable std::mutex mutex_;
  std::vector<Block> kept_;  // oldest first
  std::size_t keptBytes_ = 0;
  std::size_t reused_ = 0;
  const std::size_t keptLimit_;
  const std::size_t maxBlocks_;
};

}  // namespace lectorio
