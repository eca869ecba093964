#include "base/Pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace lectorio {

bool MapPagesForWriting(void* data, std::size_t bytes) {
  if (!data || bytes < kPrefaultMinimum) return false;
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // only the pages wholly inside: the two at the edges are shared with the
  // memory around, mapped already more often than not
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + bytes) & ~(page - 1);
  if (last <= first) return false;
  return ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
}

void* AllocatePages(std::size_t bytes) {
  if (bytes < kLargePagesMinimum) {
    void* data = std::malloc(bytes);
    MapPagesForWriting(data, bytes);
    return data;
  }
  constexpr std::size_t kLargePage = 2u << 20;
  const std::size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
  void* data = std::aligned_alloc(kLargePage, rounded);
  if (!data) return nullptr;
  // only a hint: where the kernel has no large pages to give, small ones
  ::madvise(data, rounded, MADV_HUGEPAGE);
  MapPagesForWriting(data, rounded);
  return data;
}

}  // namespace lectorio
