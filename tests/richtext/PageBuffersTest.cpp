// The page memory pool: memory a page lets go of serves the next page of
// about the same size, never two live pages at once, within its bounds.
#include <gtest/gtest.h>

#include <QImage>

#include "richtext/PageBuffers.h"
#include "richtext/QtRenderHost.h"
#include "richtext/QzMiniHtml2.h"

namespace lectorio {
namespace {

constexpr std::size_t kMB = 1u << 20;

TEST(PageBuffers, MemoryLetGoOfServesTheNextPageOfTheSameSize) {
  auto pool = PageBuffers::Create(64 * kMB, 4);
  const uchar* first = nullptr;
  {
    QImage a = pool->Image(600, 2000, QImage::Format_RGB32);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), QSize(600, 2000));
    EXPECT_EQ(a.format(), QImage::Format_RGB32);
    a.fill(Qt::red);
    first = a.constBits();
    EXPECT_EQ(pool->KeptBlocks(), 0u);
  }
  EXPECT_EQ(pool->KeptBlocks(), 1u);
  EXPECT_EQ(pool->KeptBytes(), 600u * 2000u * 4u);
  QImage b = pool->Image(600, 2000, QImage::Format_ARGB32);
  EXPECT_EQ(b.constBits(), first);
  EXPECT_EQ(pool->Reused(), 1u);
  EXPECT_EQ(pool->KeptBlocks(), 0u);
  // A second page alive at the same time gets memory of its own.
  QImage c = pool->Image(600, 2000, QImage::Format_RGB32);
  EXPECT_NE(c.constBits(), b.constBits());
  b.fill(Qt::blue);
  c.fill(Qt::green);
  EXPECT_EQ(b.pixel(10, 10), QColor(Qt::blue).rgb());
  EXPECT_EQ(c.pixel(10, 10), QColor(Qt::green).rgb());
}

TEST(PageBuffers, ACopyKeepsTheMemoryUntilTheLastOneGoes) {
  auto pool = PageBuffers::Create(64 * kMB, 4);
  QImage copy;
  {
    QImage a = pool->Image(512, 512, QImage::Format_RGB32);
    a.fill(Qt::red);
    copy = a;
  }
  EXPECT_EQ(pool->KeptBlocks(), 0u) << "the copy still shows the pixels";
  EXPECT_EQ(copy.pixel(1, 1), QColor(Qt::red).rgb());
  copy = QImage();
  EXPECT_EQ(pool->KeptBlocks(), 1u);
}

struct FitCase {
  const char* label;
  int keptW, keptH;  // the block let go of
  int askW, askH;    // the next request
  bool reused;
};

class PageBuffersFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PageBuffersFit, AKeptBlockServesOnlyARequestItFitsWithoutMuchWaste) {
  const FitCase& c = GetParam();
  auto pool = PageBuffers::Create(64 * kMB, 4);
  { QImage kept = pool->Image(c.keptW, c.keptH, QImage::Format_RGB32); }
  QImage asked = pool->Image(c.askW, c.askH, QImage::Format_RGB32);
  ASSERT_FALSE(asked.isNull());
  EXPECT_EQ(asked.size(), QSize(c.askW, c.askH));
  EXPECT_EQ(pool->Reused(), c.reused ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PageBuffersFit,
    ::testing::Values(FitCase{"same", 600, 1000, 600, 1000, true},
                      FitCase{"smaller_by_a_third", 600, 1500, 600, 1000, true},
                      FitCase{"other_width_same_bytes", 600, 1000, 1000, 600, true},
                      FitCase{"larger", 600, 1000, 600, 1001, false},
                      FitCase{"less_than_half", 600, 2000, 600, 900, false},
                      FitCase{"too_small_to_keep", 100, 100, 100, 100, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PageBuffers, KeepsNoMoreThanItsBounds) {
  auto pool = PageBuffers::Create(10 * kMB, 2);
  {
    QImage a = pool->Image(1024, 1024, QImage::Format_RGB32);  // 4 MB each
    QImage b = pool->Image(1024, 1024, QImage::Format_RGB32);
    QImage c = pool->Image(1024, 1024, QImage::Format_RGB32);
  }
  EXPECT_EQ(pool->KeptBlocks(), 2u);
  EXPECT_EQ(pool->KeptBytes(), 8 * kMB);
  {
    QImage big = pool->Image(2048, 2048, QImage::Format_RGB32);  // 16 MB: more than may be kept
  }
  EXPECT_LE(pool->KeptBytes(), 10 * kMB);
  pool->Trim();
  EXPECT_EQ(pool->KeptBytes(), 0u);
  EXPECT_EQ(pool->KeptBlocks(), 0u);
}

TEST(PageBuffers, RefusesSizesAndFormatsItCannotServe) {
  auto pool = PageBuffers::Create(64 * kMB, 4);
  EXPECT_TRUE(pool->Image(0, 100, QImage::Format_RGB32).isNull());
  EXPECT_TRUE(pool->Image(100, -1, QImage::Format_RGB32).isNull());
  EXPECT_TRUE(pool->Image(1000, 1000, QImage::Format_RGB16).isNull());
  EXPECT_TRUE(pool->Image(1000000, 1000000, QImage::Format_RGB32).isNull()) << "4 TB";
  EXPECT_TRUE(pool->Image(20000, 20000, QImage::Format_RGB32).isNull()) << "1.6 GB, more than any page";
  EXPECT_EQ(pool->KeptBlocks(), 0u);
}

TEST(PageBuffers, AnImageMayOutliveItsPool) {
  QImage survivor;
  {
    auto pool = PageBuffers::Create(64 * kMB, 4);
    survivor = pool->Image(800, 800, QImage::Format_RGB32);
  }
  survivor.fill(Qt::white);  // the memory is still the image's
  EXPECT_EQ(survivor.pixel(799, 799), QColor(Qt::white).rgb());
}

// The renderer's pages take their memory from the host: a second page of the
// same size after the first went reuses it.
TEST(PageBuffers, PagesOfTheHostReuseTheirMemory) {
  QtRenderHost host;
  const std::size_t before = host.Buffers().Reused();
  {
    QtPage page(host);
    page.Resize(600, 3000);
    page.Clear(clWhite);
  }
  QtPage again(host);
  again.Resize(600, 3000);
  again.Clear(clWhite);
  EXPECT_EQ(host.Buffers().Reused(), before + 1);
  EXPECT_EQ(again.Image().pixel(0, 2999), QColor(Qt::white).rgb());
}

}  // namespace
}  // namespace lectorio

namespace lectorio {
namespace {

// The masked copy a widget draws from: key-coloured pixels transparent, the
// others opaque, in every row asked for, also after the page changed or
// another band was asked for.
TEST(PageMask, EveryBandAskedForIsMaskedFromThePageAsItIsNow) {
  QtRenderHost host;
  QtPage page(host);
  page.Resize(20, 400);
  page.Clear(kKeyColour);
  page.Rectangle(TRect{0, 300, 20, 310}, clNone, clRed);
  const QImage& low = page.Masked(kKeyColour, 295, 20);
  EXPECT_EQ(qAlpha(low.pixel(5, 299)), 0);
  EXPECT_EQ(low.pixel(5, 305), QColor(Qt::red).rgba());
  // Another band: masked now, not left from before.
  const QImage& high = page.Masked(kKeyColour, 0, 50);
  EXPECT_EQ(qAlpha(high.pixel(5, 10)), 0);
  // The page changes: the band is masked again.
  page.Rectangle(TRect{0, 10, 20, 20}, clNone, clBlue);
  const QImage& changed = page.Masked(kKeyColour, 0, 50);
  EXPECT_EQ(changed.pixel(5, 15), QColor(Qt::blue).rgba());
  EXPECT_EQ(page.Masked(kKeyColour, 300, 10).pixel(5, 305), QColor(Qt::red).rgba());
  // Rows past the page are clipped, not read.
  EXPECT_FALSE(page.Masked(kKeyColour, 390, 500).isNull());
}

}  // namespace
}  // namespace lectorio
