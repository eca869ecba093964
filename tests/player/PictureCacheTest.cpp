// The lesson window's decoded pictures: each picture decoded once while it
// is kept, the least recently used let go when the budget is reached.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>

#include "base/Picture.h"
#include "player/PictureCache.h"

namespace lectorio::player {
namespace {

const std::uint8_t kStartOfScan[] = {0xFF, 0xDA};

Picture Plain(std::uint8_t red, int side = 64) {
  return Picture::FromImageAsJpeg(RgbaImage::Filled(side, side, red, 10, 200), 90);
}

constexpr std::int64_t kOnePicture = 64 * 64 * 4;  // a 64 x 64 pixmap of 32 bits

TEST(PictureCache, EachPictureIsDecodedOnceWhileKept) {
  const Picture a = Plain(10), b = Plain(200);
  PictureCache cache(10 * kOnePicture);
  const QPixmap first = cache.PixmapOf(a);
  EXPECT_EQ(cache.PixmapOf(a).cacheKey(), first.cacheKey()) << "the same pixmap, not decoded again";
  cache.PixmapOf(b);
  EXPECT_EQ(cache.Decodes(), 2);
  EXPECT_EQ(cache.BytesKept(), 2 * kOnePicture);
  // and what it gives is the picture
  EXPECT_EQ(first.toImage().pixelColor(5, 5).red(), Plain(10).Decode().PixelAt(5, 5)[0]);
  EXPECT_NE(cache.PixmapOf(b).toImage().pixelColor(5, 5), first.toImage().pixelColor(5, 5));
}

TEST(PictureCache, TheLeastRecentlyUsedGoesWhenTheBudgetIsReached) {
  const Picture a = Plain(1), b = Plain(2), c = Plain(3);
  PictureCache cache(2 * kOnePicture);
  cache.PixmapOf(a);
  cache.PixmapOf(b);
  cache.PixmapOf(a);  // a is now the most recently used
  cache.PixmapOf(c);  // b goes
  EXPECT_EQ(cache.Decodes(), 3);
  EXPECT_LE(cache.BytesKept(), 2 * kOnePicture);
  cache.PixmapOf(a);
  cache.PixmapOf(c);
  EXPECT_EQ(cache.Decodes(), 3) << "a and c were kept";
  cache.PixmapOf(b);
  EXPECT_EQ(cache.Decodes(), 4) << "b was let go";
}

TEST(PictureCache, WhatCannotBeKeptIsStillShown) {
  PictureCache cache(kOnePicture);
  // larger than the whole budget: shown, never kept, nothing else let go
  const Picture small = Plain(5), large = Plain(6, 128);
  cache.PixmapOf(small);
  EXPECT_EQ(cache.PixmapOf(large).size(), QSize(128, 128));
  EXPECT_EQ(cache.BytesKept(), kOnePicture);
  cache.PixmapOf(small);
  EXPECT_EQ(cache.Decodes(), 2);

  // empty and damaged pictures give no pixmap and are asked again
  Bytes bytes = Plain(7).FileBytes();
  const auto scan = std::search(bytes.begin(), bytes.end(), kStartOfScan, kStartOfScan + 2);
  ASSERT_NE(scan, bytes.end());
  bytes.erase(scan + 16, bytes.end());
  const Picture damaged = Picture::FromFileBytes(bytes);
  for (const Picture* p : {&damaged, &damaged}) EXPECT_TRUE(cache.PixmapOf(*p).isNull());
  EXPECT_TRUE(cache.PixmapOf(Picture()).isNull());
  EXPECT_EQ(cache.BytesKept(), kOnePicture);
}

}  // namespace
}  // namespace lectorio::player
