// Pages mapped in advance: mapped without a byte changing, only the whole
// pages of a buffer, and nothing for small buffers.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Pages.h"

namespace lectorio {
namespace {

class MapPagesForWritingTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kPages = 64;

  void SetUp() override {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    memory_ = static_cast<unsigned char*>(
        ::mmap(nullptr, kPages * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory_, MAP_FAILED);
  }
  void TearDown() override { ::munmap(memory_, kPages * page_); }

  // which of the pages are mapped in
  std::vector<bool> Resident() const {
    std::vector<unsigned char> flags(kPages);
    EXPECT_EQ(::mincore(memory_, kPages * page_, flags.data()), 0);
    std::vector<bool> resident;
    for (unsigned char f : flags) resident.push_back(f & 1);
    return resident;
  }

  std::size_t page_ = 0;
  unsigned char* memory_ = nullptr;
};

TEST_F(MapPagesForWritingTest, MapsTheWholePagesInsideWithoutChangingThem) {
  // a page written before keeps what it holds
  std::memset(memory_ + 10 * page_, 0x5A, page_);
  // from the middle of page 1 to the middle of page 40: pages 2 to 39 are whole
  const bool mapped = MapPagesForWriting(memory_ + page_ + page_ / 2, 39 * page_);
  if (!mapped) GTEST_SKIP() << "this kernel cannot map pages in advance";
  const std::vector<bool> resident = Resident();
  for (std::size_t i = 0; i < kPages; ++i) {
    SCOPED_TRACE(i);
    if (i >= 2 && i <= 39) {
      EXPECT_TRUE(resident[i]);
    } else if (i != 10) {
      EXPECT_FALSE(resident[i]);
    }
  }
  for (std::size_t i = 0; i < page_; ++i) ASSERT_EQ(memory_[10 * page_ + i], 0x5A) << i;
  for (std::size_t i = 2 * page_; i < 40 * page_; ++i) {
    if (i / page_ != 10) {
      ASSERT_EQ(memory_[i], 0) << i;
    }
  }
}

TEST_F(MapPagesForWritingTest, LeavesSmallBuffersAlone) {
  EXPECT_FALSE(MapPagesForWriting(memory_, kPrefaultMinimum - 1));
  EXPECT_FALSE(MapPagesForWriting(memory_, 0));
  EXPECT_FALSE(MapPagesForWriting(nullptr, kPages * page_));
  for (bool r : Resident()) EXPECT_FALSE(r);
}

// Large buffers come aligned to 2 MB and mapped in; small ones as malloc
// gives them. Either way the whole buffer is there to write.
TEST(AllocatePagesTest, LargeBuffersAreAlignedAndMappedSmallOnesPlain) {
  struct Case {
    std::size_t bytes;
    bool aligned;
  };
  for (const Case c : {Case{1000, false}, Case{kLargePagesMinimum - 1, false}, Case{kLargePagesMinimum, true},
                       Case{(12u << 20) + 12345, true}}) {
    SCOPED_TRACE(c.bytes);
    auto* data = static_cast<unsigned char*>(AllocatePages(c.bytes));
    ASSERT_NE(data, nullptr);
    if (c.aligned) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % (2u << 20), 0u);
      // mapped before the first write (where the kernel can map in advance)
      const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> flags((c.bytes + page - 1) / page);
      ASSERT_EQ(::mincore(data, c.bytes, flags.data()), 0);
      if (MapPagesForWriting(data, c.bytes)) {
        std::size_t resident = 0;
        for (unsigned char f : flags) resident += f & 1;
        EXPECT_EQ(resident, flags.size());
      }
    }
    std::memset(data, 0xA5, c.bytes);
    EXPECT_EQ(data[c.bytes - 1], 0xA5);
    std::free(data);
  }
}

}  // namespace
}  // namespace lectorio
